#pragma once
// The data documents the server keeps for the suite's other programs in the shared
// folder's "Data" folder: the events file of each element (its timeline events), the
// automations lists, and the paths of the exported clocks, templates, compositions and
// manual playlists, which share the folder scheme:
//
//     {shared}/Data[/{channel}]/Events/{table}/{id}.xml        an element's events
//     {shared}/Data[/{channel}]/Events/{name}/List.xml         an automations list
//     {shared}/Data[/{channel}]/{folder}/{name}.xml            a document
//
// The channel part is left out for the empty channel. Table names, channel acronyms and
// names come from the database, where users and other programs write them, so each piece
// must be one plain name (config::join_under): a piece that is not gives no path at all,
// never a repaired one, and its file is neither written nor removed.

#include "catalog/elements/deletion.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/tables/log_entry.hpp"
#include "config/settings_doc.hpp"
#include "engine/site/site.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace nuv::engine {

// What a path or removal addresses.
namespace events_target {

// The file `name` in `folder`: a folder the caller knows (a metadata folder of a source)
// and a name from the database, which must be a plain name.
struct Path {
    std::filesystem::path folder;
    std::string name;

    friend bool operator==(const Path&, const Path&) = default;
};

// The events file of one element of one table.
struct Element {
    std::string table;    // the table's name
    std::string channel;  // the channel's acronym; empty for none
    std::int64_t id = 0;

    friend bool operator==(const Element&, const Element&) = default;
};

// A document of a channel's data: folder "Clocks", "Template", "Compositions" or "Playlist".
struct Document {
    std::string channel;
    std::string folder;
    std::string name;

    friend bool operator==(const Document&, const Document&) = default;
};

}  // namespace events_target

using EventsFileTarget = std::variant<events_target::Path, events_target::Element, events_target::Document>;

// The target of a file the catalog reports for a deleted record: an image as the file of
// its metadata folder, an element's events file as its Element, a manual playlist or
// composition as the Document of its channel with its kind as the folder.
EventsFileTarget events_file_target(const catalog::EventsFileRef& file);
std::vector<EventsFileTarget> events_file_targets(std::span<const catalog::EventsFileRef> files);

// The target's path; none when one of its pieces is not a plain name.
std::optional<std::filesystem::path> events_file_path(const Site& site, const EventsFileTarget& target);

// {shared}/Data[/{channel}]/Events/{name}/List.xml, where the automations list of a name is
// written; none when the channel or the name is not a plain name.
std::optional<std::filesystem::path> events_list_path(const Site& site, std::string_view channel,
                                                      std::string_view name);

// One automation of a list.
struct AutomationListItem {
    std::int64_t id = 0;
    std::string name;
};

// A "Settings" document with, for the n-th automation (n from 1), the section "Row{n}"
// holding "ID" and then "Name".
config::SettingsDoc build_automations_list(std::span<const AutomationListItem> automations);

// An element's events document: the section "GENERAL" with its "Description", then for the
// n-th event (n from 1) the section "Graphic-{n}" with "Enable", "Hide" ("1" or nothing),
// "Segment", "Name", "Destination", "Reference", "Start", "End", "Duration", "Entry", "Exit",
// "Show", "Loop", "Type", "PosX", "PosY" and "Param", the numbers in decimal.
config::SettingsDoc build_events_document(std::string_view description, std::span<const catalog::ElementEvent> events);

// What writing an element's events file reports: the lines for the engine log, and each
// failure as "{path}: {reason}" for the caller to tell the user, since the playout system
// goes on reading the old file.
struct EventsFileSaved {
    std::vector<catalog::LogEntry> lines;
    std::vector<std::string> failures;
};

// Writes the element's events file with its events, or removes it when there are none. The
// lines: {channel, "Begin save file Events {path}", 0} first, {channel, "End save file Events
// {path}", 0} last, and between them the removal's lines or, when the write fails,
// {channel, "Error during save file Events {path} : {reason}", 8}. A table or channel that is
// not a plain name writes nothing and fails so.
EventsFileSaved save_events_file(const Site& site, std::string_view table, std::int64_t id, std::string_view channel,
                                 std::string_view description, std::span<const catalog::ElementEvent> events);

// Removes each target's file, in list order, and returns the lines for the engine log: for
// an element first {channel, "Remove file Events : {path}", 0}; a file that is not there is
// no failure; a removal that fails, or a target whose pieces are not plain names, gives
// {channel, "Remove not executed : {path} : {reason}", 8} (the channel empty for the other
// forms) and the next target follows. Only files are removed, never a folder.
std::vector<catalog::LogEntry> remove_events_file(const Site& site, std::span<const EventsFileTarget> targets);

}  // namespace nuv::engine

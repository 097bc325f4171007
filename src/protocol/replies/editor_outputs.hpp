#pragma once
// What the editors of manual playlists (and the channel's Filler list), clocks, weekly
// templates and compositions answer: the record that opens a document in a tab, and the
// state of the open document that every later operation on the tab answers with (also the
// opening record's last member, "state"). Row keys are the ids of the rows of the tab's
// grid; times and lengths are milliseconds.

#include "catalog/catalog.hpp"
#include "domain/date_time.hpp"
#include "protocol/requests/head_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::protocol {

// Per catalog table, the execution-mode codes that its rows may take: [table, [modes]].
using TableModes = std::vector<std::pair<std::string, std::vector<std::int64_t>>>;
// Per row key, the execution-mode codes that the row may take: [key, [modes]].
using RowModes = std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>;

// The lists of the note dialog, which the clock and the daily schedule editors offer alike.
struct NoteFormLists {
    std::vector<OptionItem> note_kinds;  // code the note keyword, text its translated name
    std::vector<OptionItem> corrections;  // the corrections a stop set may name
    std::vector<OptionItem> announce_fields;
    std::vector<std::string> time_signals;  // the categories of a time signal
    std::vector<std::string> announce_categories;
    std::vector<std::string> announce_groups;
};

template <>
struct RecordInfo<NoteFormLists> {
    static constexpr auto descriptor = describe_record("NoteFormLists",
        member("note_kinds", &NoteFormLists::note_kinds),
        member("corrections", &NoteFormLists::corrections),
        member("announce_fields", &NoteFormLists::announce_fields),
        member("time_signals", &NoteFormLists::time_signals),
        member("announce_categories", &NoteFormLists::announce_categories),
        member("announce_groups", &NoteFormLists::announce_groups));
};

// Marking a row as an intermission asks for the intermission's start.
struct IntermissionAsk {
    std::int64_t key = 0;
    std::int64_t start = 0;  // proposed
    std::int64_t max = 0;    // the latest start allowed
};

template <>
struct RecordInfo<IntermissionAsk> {
    static constexpr auto descriptor = describe_record("IntermissionAsk",
        member("key", &IntermissionAsk::key),
        member("start", &IntermissionAsk::start),
        member("max", &IntermissionAsk::max));
};

struct PlaylistState {
    std::optional<std::int64_t> id;  // none while not saved
    std::uint64_t count = 0;
    std::int64_t total = 0;     // the greatest end of a row, from the playlist's start
    std::int64_t duration = 0;  // from the first row's start to the last row's end
    std::int64_t start = 0;
    bool modified = false;
    std::uint64_t clipboard = 0;  // rows in the session's playlist clipboard
    std::vector<std::int64_t> keys;  // the rows the operation produced or moved
    std::optional<IntermissionAsk> ask_start;
    std::vector<std::string> notes;
};

template <>
struct RecordInfo<PlaylistState> {
    static constexpr auto descriptor = describe_record("PlaylistState",
        member("id", &PlaylistState::id),
        member("count", &PlaylistState::count),
        member("total", &PlaylistState::total),
        member("duration", &PlaylistState::duration),
        member("start", &PlaylistState::start),
        member("modified", &PlaylistState::modified),
        member("clipboard", &PlaylistState::clipboard),
        omitted_when_empty("keys", &PlaylistState::keys),
        omitted_when_absent("ask_start", &PlaylistState::ask_start),
        omitted_when_empty("notes", &PlaylistState::notes));
};

// A manual playlist, or the channel's Filler list, opened in a tab.
struct PlaylistOut {
    std::uint64_t sheet = 0;
    std::optional<std::int64_t> id;
    std::string description;
    bool filler = false;  // the Filler list: no description, export, modes or intermissions
    std::optional<domain::DateTime> creation;
    bool read_only = false;
    std::optional<std::string> locked_by;  // the holder of the record lock, when known
    bool cinema = false;  // rows after the first may be marked as intermissions
    std::vector<catalog::TableInfo> libraries;  // the tables whose rows may be added
    std::vector<OptionItem> modes;  // the execution modes
    TableModes table_modes;
    PlaylistState state;
};

template <>
struct RecordInfo<PlaylistOut> {
    static constexpr auto descriptor = describe_record("PlaylistOut",
        member("sheet", &PlaylistOut::sheet),
        member("id", &PlaylistOut::id),
        member("description", &PlaylistOut::description),
        member("filler", &PlaylistOut::filler),
        omitted_when_absent("creation", &PlaylistOut::creation),
        member("read_only", &PlaylistOut::read_only),
        omitted_when_absent("locked_by", &PlaylistOut::locked_by),
        member("cinema", &PlaylistOut::cinema),
        member("libraries", &PlaylistOut::libraries),
        member("modes", &PlaylistOut::modes),
        member("table_modes", &PlaylistOut::table_modes),
        member("state", &PlaylistOut::state));
};

struct ClockState {
    std::optional<std::int64_t> id;  // none until the head is first saved
    std::string name;
    std::uint64_t count = 0;
    std::int64_t total = 0;  // the clock's length
    std::vector<std::string> blocks;  // the blocks its notes define
    std::uint64_t clipboard = 0;
    std::vector<std::int64_t> keys;
    RowModes row_modes;
    std::vector<std::string> notes;
};

template <>
struct RecordInfo<ClockState> {
    static constexpr auto descriptor = describe_record("ClockState",
        member("id", &ClockState::id),
        member("name", &ClockState::name),
        member("count", &ClockState::count),
        member("total", &ClockState::total),
        member("blocks", &ClockState::blocks),
        member("clipboard", &ClockState::clipboard),
        omitted_when_empty("keys", &ClockState::keys),
        omitted_when_empty("row_modes", &ClockState::row_modes),
        omitted_when_empty("notes", &ClockState::notes));
};

// One user's right to change a clock in the daily schedule.
struct ClockRightOut {
    std::int64_t user_id = 0;
    std::string user;
    bool edit_scheduler = false;
};

template <>
struct RecordInfo<ClockRightOut> {
    static constexpr auto descriptor = describe_record("ClockRightOut",
        member("user_id", &ClockRightOut::user_id),
        member("user", &ClockRightOut::user),
        member("edit_scheduler", &ClockRightOut::edit_scheduler));
};

// A clock, or the clock of a show, opened in a tab. The head is written with every member.
struct ClockOut {
    std::uint64_t sheet = 0;
    bool show = false;  // the clock of a show: no head, the show's segments instead of blocks
    std::string channel;
    ClockHeadIn head;
    std::optional<domain::DateTime> creation;
    bool read_only = false;
    std::optional<std::string> locked_by;
    std::vector<catalog::TableInfo> libraries;
    std::vector<OptionItem> modes;
    std::vector<OptionItem> automations;  // code the id the head's id_automation takes
    std::vector<OptionItem> rules;        // code the rule id the head's rules list
    std::vector<ClockRightOut> rights;
    bool rights_editable = false;
    NoteFormLists note_lists;
    ClockState state;
};

template <>
struct RecordInfo<ClockOut> {
    static constexpr auto descriptor = describe_record("ClockOut",
        member("sheet", &ClockOut::sheet),
        only_when_true("show", &ClockOut::show),
        member("channel", &ClockOut::channel),
        member("head", &ClockOut::head),
        omitted_when_absent("creation", &ClockOut::creation),
        member("read_only", &ClockOut::read_only),
        omitted_when_absent("locked_by", &ClockOut::locked_by),
        member("libraries", &ClockOut::libraries),
        member("modes", &ClockOut::modes),
        member("automations", &ClockOut::automations),
        member("rules", &ClockOut::rules),
        member("rights", &ClockOut::rights),
        member("rights_editable", &ClockOut::rights_editable),
        flattened(&ClockOut::note_lists),
        member("state", &ClockOut::state));
};

// A template holds rows for the seven days of the week, 1 (Monday) to 7; the tab shows one.
struct TemplateState {
    std::optional<std::int64_t> id;
    std::string name;
    std::int64_t day = 1;  // the day shown
    std::vector<std::uint64_t> counts;  // the rows of day 1 to day 7
    std::int64_t next_begin = 0;  // where the shown day's last clock ends
    std::uint64_t clipboard = 0;
    std::vector<std::int64_t> keys;
};

template <>
struct RecordInfo<TemplateState> {
    static constexpr auto descriptor = describe_record("TemplateState",
        member("id", &TemplateState::id),
        member("name", &TemplateState::name),
        member("day", &TemplateState::day),
        member("counts", &TemplateState::counts),
        member("next_begin", &TemplateState::next_begin),
        member("clipboard", &TemplateState::clipboard),
        omitted_when_empty("keys", &TemplateState::keys));
};

struct TemplateOut {
    std::uint64_t sheet = 0;
    std::string channel;
    TemplateHeadIn head;
    std::optional<domain::DateTime> creation;
    bool read_only = false;
    std::optional<std::string> locked_by;
    bool can_export = false;
    std::vector<OptionItem> rules;  // the channel's rules the head may select
    TemplateState state;
};

template <>
struct RecordInfo<TemplateOut> {
    static constexpr auto descriptor = describe_record("TemplateOut",
        member("sheet", &TemplateOut::sheet),
        member("channel", &TemplateOut::channel),
        member("head", &TemplateOut::head),
        omitted_when_absent("creation", &TemplateOut::creation),
        member("read_only", &TemplateOut::read_only),
        omitted_when_absent("locked_by", &TemplateOut::locked_by),
        member("can_export", &TemplateOut::can_export),
        member("rules", &TemplateOut::rules),
        member("state", &TemplateOut::state));
};

struct CompositionState {
    std::optional<std::int64_t> id;
    std::uint64_t count = 0;
    std::int64_t duration = 0;  // from the timing of its rows
    bool modified = false;
    std::vector<std::int64_t> keys;
    std::vector<std::string> notes;
};

template <>
struct RecordInfo<CompositionState> {
    static constexpr auto descriptor = describe_record("CompositionState",
        member("id", &CompositionState::id),
        member("count", &CompositionState::count),
        member("duration", &CompositionState::duration),
        member("modified", &CompositionState::modified),
        omitted_when_empty("keys", &CompositionState::keys),
        omitted_when_empty("notes", &CompositionState::notes));
};

struct CompositionOut {
    std::uint64_t sheet = 0;
    std::optional<std::int64_t> id;
    std::string description;
    std::string groupname;
    std::string category;
    std::vector<std::string> groups;      // offered for groupname
    std::vector<std::string> categories;  // offered for category
    bool read_only = false;
    std::optional<std::string> locked_by;
    std::vector<catalog::TableInfo> libraries;
    std::vector<OptionItem> commands;  // the commands a row may be
    std::vector<OptionItem> modes;
    CompositionState state;
};

template <>
struct RecordInfo<CompositionOut> {
    static constexpr auto descriptor = describe_record("CompositionOut",
        member("sheet", &CompositionOut::sheet),
        member("id", &CompositionOut::id),
        member("description", &CompositionOut::description),
        member("groupname", &CompositionOut::groupname),
        member("category", &CompositionOut::category),
        member("groups", &CompositionOut::groups),
        member("categories", &CompositionOut::categories),
        member("read_only", &CompositionOut::read_only),
        omitted_when_absent("locked_by", &CompositionOut::locked_by),
        member("libraries", &CompositionOut::libraries),
        member("commands", &CompositionOut::commands),
        member("modes", &CompositionOut::modes),
        member("state", &CompositionOut::state));
};

}  // namespace nuv::protocol

#pragma once
// What the editors of manual playlists (and the channel's Filler list), clocks, weekly
// templates and compositions answer: the record that opens a document in a tab, and the
// state of the open document that every later operation on the tab answers with (also the
// opening record's last member, "state"). Row keys are the ids of the rows of the tab's
// grid; times and lengths are milliseconds.

#include "catalog/tables_and_channels.hpp"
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

NUV_DESCRIBE_RECORD(NoteFormLists,
    member("note_kinds", &Record::note_kinds),
    member("corrections", &Record::corrections),
    member("announce_fields", &Record::announce_fields),
    member("time_signals", &Record::time_signals),
    member("announce_categories", &Record::announce_categories),
    member("announce_groups", &Record::announce_groups))

// Marking a row as an intermission asks for the intermission's start.
struct IntermissionAsk {
    std::int64_t key = 0;
    std::int64_t start = 0;  // proposed
    std::int64_t max = 0;    // the latest start allowed
};

NUV_DESCRIBE_RECORD(IntermissionAsk,
    member("key", &Record::key),
    member("start", &Record::start),
    member("max", &Record::max))

struct PlaylistState {
    std::optional<std::int64_t> id;  // none while not saved
    std::uint64_t count = 0;
    std::int64_t total = 0;     // the playing length: from the first row's start to the last row's end
    std::int64_t duration = 0;  // the greatest end of a row, from the playlist's start
    std::int64_t start = 0;
    bool modified = false;
    std::uint64_t clipboard = 0;  // rows in the session's playlist clipboard
    std::vector<std::int64_t> keys;  // the rows the operation produced or moved
    std::optional<IntermissionAsk> ask_start;
    std::vector<std::string> notes;
};

NUV_DESCRIBE_RECORD(PlaylistState,
    member("id", &Record::id),
    member("count", &Record::count),
    member("total", &Record::total),
    member("duration", &Record::duration),
    member("start", &Record::start),
    member("modified", &Record::modified),
    member("clipboard", &Record::clipboard),
    omitted_when_empty("keys", &Record::keys),
    omitted_when_absent("ask_start", &Record::ask_start),
    omitted_when_empty("notes", &Record::notes))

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

NUV_DESCRIBE_RECORD(PlaylistOut,
    member("sheet", &Record::sheet),
    member("id", &Record::id),
    member("description", &Record::description),
    member("filler", &Record::filler),
    omitted_when_absent("creation", &Record::creation),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    member("cinema", &Record::cinema),
    member("libraries", &Record::libraries),
    member("modes", &Record::modes),
    member("table_modes", &Record::table_modes),
    member("state", &Record::state))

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

NUV_DESCRIBE_RECORD(ClockState,
    member("id", &Record::id),
    member("name", &Record::name),
    member("count", &Record::count),
    member("total", &Record::total),
    member("blocks", &Record::blocks),
    member("clipboard", &Record::clipboard),
    omitted_when_empty("keys", &Record::keys),
    omitted_when_empty("row_modes", &Record::row_modes),
    omitted_when_empty("notes", &Record::notes))

// One user's right to change a clock in the daily schedule.
struct ClockRightOut {
    std::int64_t user_id = 0;
    std::string user;
    bool edit_scheduler = false;
};

NUV_DESCRIBE_RECORD(ClockRightOut,
    member("user_id", &Record::user_id),
    member("user", &Record::user),
    member("edit_scheduler", &Record::edit_scheduler))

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

NUV_DESCRIBE_RECORD(ClockOut,
    member("sheet", &Record::sheet),
    only_when_true("show", &Record::show),
    member("channel", &Record::channel),
    member("head", &Record::head),
    omitted_when_absent("creation", &Record::creation),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    member("libraries", &Record::libraries),
    member("modes", &Record::modes),
    member("automations", &Record::automations),
    member("rules", &Record::rules),
    member("rights", &Record::rights),
    member("rights_editable", &Record::rights_editable),
    flattened(&Record::note_lists),
    member("state", &Record::state))

// A template holds rows for the seven days of the week, 1 (Monday) to 7; the tab shows one.
struct TemplateState {
    std::optional<std::int64_t> id;
    std::string name;
    std::int64_t day = 1;  // the day shown
    std::vector<std::uint64_t> counts;  // the rows of day 1 to day 7
    std::int64_t next_begin = 0;  // where the shown day's last clock ends
    std::uint64_t clipboard = 0;
    std::vector<std::int64_t> keys;
    std::vector<std::string> notes;  // what an edit did that the user would not see in the grid
};

NUV_DESCRIBE_RECORD(TemplateState,
    member("id", &Record::id),
    member("name", &Record::name),
    member("day", &Record::day),
    member("counts", &Record::counts),
    member("next_begin", &Record::next_begin),
    member("clipboard", &Record::clipboard),
    omitted_when_empty("keys", &Record::keys),
    omitted_when_empty("notes", &Record::notes))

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

NUV_DESCRIBE_RECORD(TemplateOut,
    member("sheet", &Record::sheet),
    member("channel", &Record::channel),
    member("head", &Record::head),
    omitted_when_absent("creation", &Record::creation),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    member("can_export", &Record::can_export),
    member("rules", &Record::rules),
    member("state", &Record::state))

struct CompositionState {
    std::optional<std::int64_t> id;
    std::uint64_t count = 0;
    std::int64_t duration = 0;  // from the timing of its rows
    bool modified = false;
    std::vector<std::int64_t> keys;
    std::vector<std::string> notes;
};

NUV_DESCRIBE_RECORD(CompositionState,
    member("id", &Record::id),
    member("count", &Record::count),
    member("duration", &Record::duration),
    member("modified", &Record::modified),
    omitted_when_empty("keys", &Record::keys),
    omitted_when_empty("notes", &Record::notes))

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

NUV_DESCRIBE_RECORD(CompositionOut,
    member("sheet", &Record::sheet),
    member("id", &Record::id),
    member("description", &Record::description),
    member("groupname", &Record::groupname),
    member("category", &Record::category),
    member("groups", &Record::groups),
    member("categories", &Record::categories),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    member("libraries", &Record::libraries),
    member("commands", &Record::commands),
    member("modes", &Record::modes),
    member("state", &Record::state))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct Exported {
    bool ok = false;
    std::string message;
    std::vector<std::string> notes;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::Exported,
    member("ok", &Record::ok),
    member("message", &Record::message),
    omitted_when_empty("notes", &Record::notes))

}  // namespace nuv::protocol

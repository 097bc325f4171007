#pragma once
// What the daily schedule answers: a channel's day (or the part of it that one clock
// fills) opened in a tab, the state of the open day after each operation with its problems
// and questions, the stored status of a range of days, and the clocks placed in a day.
// Times and lengths are milliseconds, a time of day counted from midnight.

#include "catalog/tables_and_channels.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/replies/shared_outputs.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

// A clock placed in a day of a channel's schedule.
struct ScheduleClock {
    std::int64_t begin_hour = 0;  // the time of day the clock begins, in milliseconds
    std::optional<std::int64_t> clock;  // the clock's id; none for an hour without clock
    std::string name;
};

NUV_DESCRIBE_RECORD(ScheduleClock,
    member("begin_hour", &Record::begin_hour),
    omitted_when_absent("clock", &Record::clock),
    omitted_when_empty("name", &Record::name))

// A gap between the rows of the day, or a row that generation left unfilled.
struct ScheduleProblem {
    std::int64_t key = 0;  // the row's key; for the gaps -1, -2, ... in the order of the day
    std::int64_t run_time = 0;  // where the row or the gap starts
    std::string text;
    bool empty = false;  // a gap
};

NUV_DESCRIBE_RECORD(ScheduleProblem,
    member("key", &Record::key),
    member("run_time", &Record::run_time),
    member("text", &Record::text),
    member("empty", &Record::empty))

// Elements of an insertion that are not valid in the month or hour of their place: the
// insertion was not made, and the client sends it again with "invalid" "insert" or "skip".
struct ScheduleAsk {
    std::vector<std::string> titles;
};

NUV_DESCRIBE_RECORD(ScheduleAsk, member("titles", &Record::titles))

// The outcome of exporting a day to the playout system's files (also of a generation).
struct ScheduleExportOut {
    bool ok = false;
    std::string message;  // the error, or the overwrite question
    bool ask_overwrite = false;  // the day's file was already written and was kept
};

NUV_DESCRIBE_RECORD(ScheduleExportOut,
    member("ok", &Record::ok),
    omitted_when_empty("message", &Record::message),
    only_when_true("ask_overwrite", &Record::ask_overwrite))

// Why the import of the day's playlist file needs an answer first.
#define NUV_IMPORT_ASK_KINDS(X) \
    X(Replace, "replace")       \
    X(Locked, "locked")
NUV_DEFINE_CHOICE(ImportAskKind, NUV_IMPORT_ASK_KINDS)

struct ScheduleImportAsk {
    // Replace: the day has rows (replace them, or add the file's rows at the end).
    // Locked: hours the file would fill were changed by hand.
    ImportAskKind kind = ImportAskKind::Replace;
    std::vector<std::int64_t> hours;  // Locked: the begin hours of those hours
};

NUV_DESCRIBE_RECORD(ScheduleImportAsk,
    member("kind", &Record::kind),
    omitted_when_empty("hours", &Record::hours))

// The open day after an operation. count, runtime_start, runtime_end, missing_time and
// problems follow from the day's rows: set_day_figures (schedule/daily/day_figures.hpp)
// sets them.
struct ScheduleState {
    domain::Date date;
    bool read_only = false;  // another holder of the lock is known, or opened read-only
    std::optional<std::string> locked_by;
    bool modified = false;
    bool created = false;  // the day exists in the catalog
    std::uint64_t count = 0;
    std::int64_t runtime_start = 0;
    std::int64_t runtime_end = 0;
    std::int64_t missing_time = 0;  // the time of the day no row covers; above 0: incomplete
    std::vector<std::string> undo;  // the most recent first
    std::vector<std::string> redo;  // the next first
    std::uint64_t clipboard = 0;
    std::optional<std::int64_t> align;  // where the day before ends, when after midnight
    std::vector<std::int64_t> keys;
    RowModes row_modes;
    std::vector<ScheduleProblem> problems;
    std::optional<ScheduleAsk> ask;
    std::vector<std::string> notes;
    std::optional<ScheduleExportOut> export_result;  // wire name "export"
    bool adv_pending = false;   // new advertising waits to be imported into the day
    bool import_ready = false;  // the day's playlist file is in the import folder
    std::optional<ScheduleImportAsk> import_ask;
};

NUV_DESCRIBE_RECORD(ScheduleState,
    member("date", &Record::date),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    member("modified", &Record::modified),
    member("created", &Record::created),
    member("count", &Record::count),
    member("runtime_start", &Record::runtime_start),
    member("runtime_end", &Record::runtime_end),
    member("missing_time", &Record::missing_time),
    member("undo", &Record::undo),
    member("redo", &Record::redo),
    member("clipboard", &Record::clipboard),
    omitted_when_absent("align", &Record::align),
    omitted_when_empty("keys", &Record::keys),
    omitted_when_empty("row_modes", &Record::row_modes),
    omitted_when_empty("problems", &Record::problems),
    omitted_when_absent("ask", &Record::ask),
    omitted_when_empty("notes", &Record::notes),
    omitted_when_absent("export", &Record::export_result),
    only_when_true("adv_pending", &Record::adv_pending),
    only_when_true("import_ready", &Record::import_ready),
    omitted_when_absent("import_ask", &Record::import_ask))

// A channel's day, or a per-clock schedule, opened in a tab.
struct ScheduleOut {
    std::uint64_t sheet = 0;
    std::string channel;
    std::vector<catalog::TableInfo> libraries;
    std::vector<OptionItem> modes;
    NoteFormLists note_lists;
    bool can_export = false;
    bool aux_export = false;       // the auxiliary export of the day is offered
    bool import_adv = false;       // the import of advertising is offered
    bool import_playlist = false;  // the import of the day's playlist file is offered
    std::optional<ScheduleClock> clock;  // the clock whose part of the day the tab edits
    ScheduleState state;
};

NUV_DESCRIBE_RECORD(ScheduleOut,
    member("sheet", &Record::sheet),
    member("channel", &Record::channel),
    member("libraries", &Record::libraries),
    member("modes", &Record::modes),
    flattened(&Record::note_lists),
    member("can_export", &Record::can_export),
    member("aux_export", &Record::aux_export),
    member("import_adv", &Record::import_adv),
    member("import_playlist", &Record::import_playlist),
    omitted_when_absent("clock", &Record::clock),
    member("state", &Record::state))

// The stored status of one day's playlist.
struct ScheduleDayOut {
    domain::Date date;
    std::int64_t missing_time = 0;
    std::int64_t runtime_start = 0;
    std::int64_t runtime_end = 0;
    std::optional<domain::DateTime> exported;  // none when not exported since its last save
};

NUV_DESCRIBE_RECORD(ScheduleDayOut,
    member("date", &Record::date),
    member("missing_time", &Record::missing_time),
    member("runtime_start", &Record::runtime_start),
    member("runtime_end", &Record::runtime_end),
    omitted_when_absent("exported", &Record::exported))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct TextFile {
    std::string file_name;
    std::string text;
};

struct ScheduleDays {
    std::vector<ScheduleDayOut> days;  // the days of the range that have a stored playlist
};

struct ScheduleClocks {
    std::vector<ScheduleClock> clocks;
};

struct PlaylistsExported {
    std::uint64_t exported = 0;
    std::vector<std::string> notes;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::TextFile,
    member("file_name", &Record::file_name),
    member("text", &Record::text))

NUV_DESCRIBE_RECORD(outcome::ScheduleDays, member("days", &Record::days))

NUV_DESCRIBE_RECORD(outcome::ScheduleClocks,
    member("clocks", &Record::clocks))

NUV_DESCRIBE_RECORD(outcome::PlaylistsExported,
    member("exported", &Record::exported),
    omitted_when_empty("notes", &Record::notes))

}  // namespace nuv::protocol

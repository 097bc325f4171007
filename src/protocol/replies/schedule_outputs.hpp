#pragma once
// What the daily schedule answers: a channel's day (or the part of it that one clock
// fills) opened in a tab, the state of the open day after each operation with its problems
// and questions, the stored status of a range of days, and the clocks placed in a day.
// Times and lengths are milliseconds, a time of day counted from midnight.

#include "catalog/catalog.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/replies/shared_outputs.hpp"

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

template <>
struct RecordInfo<ScheduleClock> {
    static constexpr auto descriptor = describe_record("ScheduleClock",
        member("begin_hour", &ScheduleClock::begin_hour),
        omitted_when_absent("clock", &ScheduleClock::clock),
        omitted_when_empty("name", &ScheduleClock::name));
};

// A gap between the rows of the day, or a row that generation left unfilled.
struct ScheduleProblem {
    std::int64_t key = 0;  // the row's key; for the gaps -1, -2, ... in the order of the day
    std::int64_t run_time = 0;  // where the row or the gap starts
    std::string text;
    bool empty = false;  // a gap
};

template <>
struct RecordInfo<ScheduleProblem> {
    static constexpr auto descriptor = describe_record("ScheduleProblem",
        member("key", &ScheduleProblem::key),
        member("run_time", &ScheduleProblem::run_time),
        member("text", &ScheduleProblem::text),
        member("empty", &ScheduleProblem::empty));
};

// Elements of an insertion that are not valid in the month or hour of their place: the
// insertion was not made, and the client sends it again with "invalid" "insert" or "skip".
struct ScheduleAsk {
    std::vector<std::string> titles;
};

template <>
struct RecordInfo<ScheduleAsk> {
    static constexpr auto descriptor = describe_record("ScheduleAsk", member("titles", &ScheduleAsk::titles));
};

// The outcome of exporting a day to the playout system's files (also of a generation).
struct ScheduleExportOut {
    bool ok = false;
    std::string message;  // the error, or the overwrite question
    bool ask_overwrite = false;  // the day's file was already written and was kept
};

template <>
struct RecordInfo<ScheduleExportOut> {
    static constexpr auto descriptor = describe_record("ScheduleExportOut",
        member("ok", &ScheduleExportOut::ok),
        omitted_when_empty("message", &ScheduleExportOut::message),
        only_when_true("ask_overwrite", &ScheduleExportOut::ask_overwrite));
};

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

template <>
struct RecordInfo<ScheduleImportAsk> {
    static constexpr auto descriptor = describe_record("ScheduleImportAsk",
        member("kind", &ScheduleImportAsk::kind),
        omitted_when_empty("hours", &ScheduleImportAsk::hours));
};

// The open day after an operation. count, runtime_start, runtime_end, missing_time and
// problems follow from the day's rows: set_day_figures (day_figures.hpp) sets them.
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

template <>
struct RecordInfo<ScheduleState> {
    static constexpr auto descriptor = describe_record("ScheduleState",
        member("date", &ScheduleState::date),
        member("read_only", &ScheduleState::read_only),
        omitted_when_absent("locked_by", &ScheduleState::locked_by),
        member("modified", &ScheduleState::modified),
        member("created", &ScheduleState::created),
        member("count", &ScheduleState::count),
        member("runtime_start", &ScheduleState::runtime_start),
        member("runtime_end", &ScheduleState::runtime_end),
        member("missing_time", &ScheduleState::missing_time),
        member("undo", &ScheduleState::undo),
        member("redo", &ScheduleState::redo),
        member("clipboard", &ScheduleState::clipboard),
        omitted_when_absent("align", &ScheduleState::align),
        omitted_when_empty("keys", &ScheduleState::keys),
        omitted_when_empty("row_modes", &ScheduleState::row_modes),
        omitted_when_empty("problems", &ScheduleState::problems),
        omitted_when_absent("ask", &ScheduleState::ask),
        omitted_when_empty("notes", &ScheduleState::notes),
        omitted_when_absent("export", &ScheduleState::export_result),
        only_when_true("adv_pending", &ScheduleState::adv_pending),
        only_when_true("import_ready", &ScheduleState::import_ready),
        omitted_when_absent("import_ask", &ScheduleState::import_ask));
};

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

template <>
struct RecordInfo<ScheduleOut> {
    static constexpr auto descriptor = describe_record("ScheduleOut",
        member("sheet", &ScheduleOut::sheet),
        member("channel", &ScheduleOut::channel),
        member("libraries", &ScheduleOut::libraries),
        member("modes", &ScheduleOut::modes),
        flattened(&ScheduleOut::note_lists),
        member("can_export", &ScheduleOut::can_export),
        member("aux_export", &ScheduleOut::aux_export),
        member("import_adv", &ScheduleOut::import_adv),
        member("import_playlist", &ScheduleOut::import_playlist),
        omitted_when_absent("clock", &ScheduleOut::clock),
        member("state", &ScheduleOut::state));
};

// The stored status of one day's playlist.
struct ScheduleDayOut {
    domain::Date date;
    std::int64_t missing_time = 0;
    std::int64_t runtime_start = 0;
    std::int64_t runtime_end = 0;
    std::optional<domain::DateTime> exported;  // none when not exported since its last save
};

template <>
struct RecordInfo<ScheduleDayOut> {
    static constexpr auto descriptor = describe_record("ScheduleDayOut",
        member("date", &ScheduleDayOut::date),
        member("missing_time", &ScheduleDayOut::missing_time),
        member("runtime_start", &ScheduleDayOut::runtime_start),
        member("runtime_end", &ScheduleDayOut::runtime_end),
        omitted_when_absent("exported", &ScheduleDayOut::exported));
};

}  // namespace nuv::protocol

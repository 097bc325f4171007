#pragma once
// The commands of a daily schedule tab: a channel's day (or the part of it one clock
// covers) opened, moved from day to day, edited, saved, deleted, exported, filled from
// the advertising lists and the playlist file, and examined row by row. Times of day are
// milliseconds from the start of the schedule's day, which may run to 48:00. Times and
// ranges are kept as sent: the schedule bounds them.

#include "domain/date.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/edits/schedule_edit.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct OpenSchedule {
    std::optional<domain::Date> date;    // none: today, in the server's local time
    std::optional<std::int64_t> clock;   // the begin time of one clock of the day; none: the whole day
};

struct ScheduleClocks {
    domain::Date date;
};

struct ScheduleDay {
    std::uint64_t sheet = 0;
    domain::Date date;
};

struct ScheduleEdit {
    std::uint64_t sheet = 0;
    protocol::ScheduleEdit edit;
};

struct SaveSchedule {
    std::uint64_t sheet = 0;
};

// The days from `from` to `to` (both included) that have a playlist.
struct ScheduleDays {
    std::uint64_t sheet = 0;
    domain::Date from;
    domain::Date to;
};

struct DeleteScheduleDay {
    std::uint64_t sheet = 0;
};

struct ScheduleNoteForm {
    std::uint64_t sheet = 0;
    std::int64_t key = 0;
};

struct ExportSchedule {
    std::uint64_t sheet = 0;
    bool overwrite = false;  // replace the day's files already written without asking
};

struct ScheduleMissingFiles {
    std::uint64_t sheet = 0;
};

struct ScheduleExportAux {
    std::uint64_t sheet = 0;
};

struct ScheduleImportAdv {
    std::uint64_t sheet = 0;
};

// The answers to the import's questions: "replace" or "add" (anything else leaves the
// choice open), and the begin times of the hours whose locked rows may be replaced (none:
// the question was not asked yet).
struct ScheduleImport {
    std::uint64_t sheet = 0;
    std::optional<std::string> mode;
    std::optional<std::vector<std::int64_t>> replace_locked;
};

struct ScheduleRowLog {
    std::uint64_t sheet = 0;
    std::uint64_t key = 0;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, OpenSchedule, defaulted("date", &Form::date), defaulted("clock", &Form::clock))
NUV_DESCRIBE_FORM(command, ScheduleClocks, required("date", &Form::date))
NUV_DESCRIBE_FORM(command, ScheduleDay, required("sheet", &Form::sheet), required("date", &Form::date))
NUV_DESCRIBE_FORM(command, ScheduleEdit, required("sheet", &Form::sheet), required("edit", &Form::edit))
NUV_DESCRIBE_FORM(command, SaveSchedule, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, ScheduleDays,
    required("sheet", &Form::sheet),
    required("from", &Form::from),
    required("to", &Form::to))
NUV_DESCRIBE_FORM(command, DeleteScheduleDay, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, ScheduleNoteForm, required("sheet", &Form::sheet), required("key", &Form::key))
NUV_DESCRIBE_FORM(command, ExportSchedule, required("sheet", &Form::sheet), defaulted("overwrite", &Form::overwrite))
NUV_DESCRIBE_FORM(command, ScheduleMissingFiles, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, ScheduleExportAux, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, ScheduleImportAdv, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, ScheduleImport,
    required("sheet", &Form::sheet),
    defaulted("mode", &Form::mode),
    defaulted("replace_locked", &Form::replace_locked))
NUV_DESCRIBE_FORM(command, ScheduleRowLog, required("sheet", &Form::sheet), required("key", &Form::key))

}  // namespace nuv::protocol

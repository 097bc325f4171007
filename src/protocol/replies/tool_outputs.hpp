#pragma once
// What the tools menu answers: what it offers the session, the database tools with their
// running or last job, the playout logs (the days that have one, and one day's log), and
// what the client's player needs to pre-listen to an element.

#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "protocol/requests/import_records.hpp"
#include "protocol/replies/print_outputs.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

// A log the log viewer offers.
struct LogSourceOut {
    LogSource source = LogSource::Velmo;  // as "log_days" and "log_read" take it
    std::string caption;
};

template <>
struct RecordInfo<LogSourceOut> {
    static constexpr auto descriptor = describe_record("LogSourceOut",
        member("source", &LogSourceOut::source),
        member("caption", &LogSourceOut::caption));
};

struct ToolsOptions {
    std::vector<LogSourceOut> logs;  // the logs the session may read
    bool check_files = false;  // the missing-files check may run
    bool database = false;     // the database tools may be used
};

template <>
struct RecordInfo<ToolsOptions> {
    static constexpr auto descriptor = describe_record("ToolsOptions",
        omitted_when_empty("logs", &ToolsOptions::logs),
        only_when_true("check_files", &ToolsOptions::check_files),
        only_when_true("database", &ToolsOptions::database));
};

#define NUV_DATABASE_JOB_KINDS(X) \
    X(Backup, "backup")           \
    X(Restore, "restore")
NUV_DEFINE_CHOICE(DatabaseJobKind, NUV_DATABASE_JOB_KINDS)

// The backup or restore that runs, or the last one that ran.
struct DatabaseJob {
    DatabaseJobKind kind = DatabaseJobKind::Backup;
    domain::DateTime started;
    bool running = false;
    bool ok = false;  // ended well
    std::string message;  // the final message
};

template <>
struct RecordInfo<DatabaseJob> {
    static constexpr auto descriptor = describe_record("DatabaseJob",
        member("kind", &DatabaseJob::kind),
        member("started", &DatabaseJob::started),
        member("running", &DatabaseJob::running),
        member("ok", &DatabaseJob::ok),
        omitted_when_empty("message", &DatabaseJob::message));
};

struct DatabaseInfo {
    std::string database;  // its name; the backup file is "{}.sql"
    bool export_allowed = false;  // wire name "export": the channel's offline export may run
    std::optional<std::string> export_reason;  // why it may not
    bool backup = false;  // backup and restore are available
    std::optional<domain::DateTime> last_backup;  // when the backup file was written
    std::uint64_t last_backup_size = 0;  // bytes; 0 without a backup file
    std::optional<std::string> dump_tool;  // the mysqldump the engine found
    std::optional<DatabaseJob> job;
};

template <>
struct RecordInfo<DatabaseInfo> {
    static constexpr auto descriptor = describe_record("DatabaseInfo",
        member("database", &DatabaseInfo::database),
        member("export", &DatabaseInfo::export_allowed),
        omitted_when_absent("export_reason", &DatabaseInfo::export_reason),
        member("backup", &DatabaseInfo::backup),
        omitted_when_absent("last_backup", &DatabaseInfo::last_backup),
        member("last_backup_size", &DatabaseInfo::last_backup_size),
        omitted_when_absent("dump_tool", &DatabaseInfo::dump_tool),
        omitted_when_absent("job", &DatabaseInfo::job));
};

// The days of a year that have a log of one source on one computer.
struct LogDaysOut {
    std::vector<std::string> machines;  // the computers with logs of the source that year
    std::optional<std::string> machine;  // whose days follow; none without machines
    std::vector<domain::Date> days;  // ascending, without repeats
};

template <>
struct RecordInfo<LogDaysOut> {
    static constexpr auto descriptor = describe_record("LogDaysOut",
        member("machines", &LogDaysOut::machines),
        omitted_when_absent("machine", &LogDaysOut::machine),
        member("days", &LogDaysOut::days));
};

// One day's log as a table.
struct LogReadOut {
    std::string title;
    std::string folder;  // of the log file, as shown
    bool found = false;
    std::vector<PrintColumnOut> columns;
    std::vector<PrintRowOut> rows;  // one per line, with its colours
    // The position in columns of the column that holds a line's full text (the transmitted
    // log's "Description"), which the client shows apart.
    std::optional<std::uint64_t> details;
};

template <>
struct RecordInfo<LogReadOut> {
    static constexpr auto descriptor = describe_record("LogReadOut",
        member("title", &LogReadOut::title),
        member("folder", &LogReadOut::folder),
        member("found", &LogReadOut::found),
        member("columns", &LogReadOut::columns),
        member("rows", &LogReadOut::rows),
        omitted_when_absent("details", &LogReadOut::details));
};

// What the player needs to pre-listen to an element, a row or a sheet's unsaved values.
// Times are milliseconds from the start of the file.
struct PlayItem {
    std::string token;  // the key of the file for this session's pre-listening
    std::string title;
    std::string artist;
    std::string file;
    bool exists = false;  // the file is on disk
    std::int64_t duration = 0;
    std::int64_t mark_in = 0;
    std::int64_t mark_out = 0;  // 0: the end of the file
    std::int64_t mix_in = 0;
    std::int64_t mix_out = 0;
    std::int64_t fade_in = 0;
    std::int64_t fade_out = 0;
    std::int64_t intro = 0;  // after mark_in; 0 for none
    std::int64_t outtro = 0;
    std::int64_t volume = 0;
    std::int64_t execution_mode = 0;
};

template <>
struct RecordInfo<PlayItem> {
    static constexpr auto descriptor = describe_record("PlayItem",
        member("token", &PlayItem::token),
        member("title", &PlayItem::title),
        omitted_when_empty("artist", &PlayItem::artist),
        member("file", &PlayItem::file),
        member("exists", &PlayItem::exists),
        member("duration", &PlayItem::duration),
        member("mark_in", &PlayItem::mark_in),
        member("mark_out", &PlayItem::mark_out),
        member("mix_in", &PlayItem::mix_in),
        member("mix_out", &PlayItem::mix_out),
        member("fade_in", &PlayItem::fade_in),
        member("fade_out", &PlayItem::fade_out),
        member("intro", &PlayItem::intro),
        member("outtro", &PlayItem::outtro),
        member("volume", &PlayItem::volume),
        member("execution_mode", &PlayItem::execution_mode));
};

}  // namespace nuv::protocol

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
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::config {
class OpenedFile;
}

namespace nuv::protocol {

// A log the log viewer offers.
struct LogSourceOut {
    LogSource source = LogSource::Velmo;  // as "log_days" and "log_read" take it
    std::string caption;
};

NUV_DESCRIBE_RECORD(LogSourceOut,
    member("source", &Record::source),
    member("caption", &Record::caption))

struct ToolsOptions {
    std::vector<LogSourceOut> logs;  // the logs the session may read
    bool check_files = false;  // the missing-files check may run
    bool database = false;     // the database tools may be used
};

NUV_DESCRIBE_RECORD(ToolsOptions,
    omitted_when_empty("logs", &Record::logs),
    only_when_true("check_files", &Record::check_files),
    only_when_true("database", &Record::database))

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

NUV_DESCRIBE_RECORD(DatabaseJob,
    member("kind", &Record::kind),
    member("started", &Record::started),
    member("running", &Record::running),
    member("ok", &Record::ok),
    omitted_when_empty("message", &Record::message))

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

NUV_DESCRIBE_RECORD(DatabaseInfo,
    member("database", &Record::database),
    member("export", &Record::export_allowed),
    omitted_when_absent("export_reason", &Record::export_reason),
    member("backup", &Record::backup),
    omitted_when_absent("last_backup", &Record::last_backup),
    member("last_backup_size", &Record::last_backup_size),
    omitted_when_absent("dump_tool", &Record::dump_tool),
    omitted_when_absent("job", &Record::job))

// The days of a year that have a log of one source on one computer.
struct LogDaysOut {
    std::vector<std::string> machines;  // the computers with logs of the source that year
    std::optional<std::string> machine;  // whose days follow; none without machines
    std::vector<domain::Date> days;  // ascending, without repeats
};

NUV_DESCRIBE_RECORD(LogDaysOut,
    member("machines", &Record::machines),
    omitted_when_absent("machine", &Record::machine),
    member("days", &Record::days))

// One day's log as a table.
struct LogReadOut {
    std::string title;
    std::string folder;  // of the log file, as shown
    bool found = false;
    std::vector<PrintColumnOut> columns;
    std::vector<PrintRowOut> rows;  // one per line, with its colours
    // The position in columns of the column that holds a line's full text (the text logs'
    // "Description"), which the client shows apart; none for the transmitted log.
    std::optional<std::uint64_t> details;
};

NUV_DESCRIBE_RECORD(LogReadOut,
    member("title", &Record::title),
    member("folder", &Record::folder),
    member("found", &Record::found),
    member("columns", &Record::columns),
    member("rows", &Record::rows),
    omitted_when_absent("details", &Record::details))

// What the player needs to pre-listen to an element, a row or a sheet's unsaved values.
// Times are milliseconds from the start of the file. The media and peaks routes of the web
// server take `token` in the query key "token", the key in which the access-token check
// looks for the access token: with an access token configured one value cannot be both, so
// the web server must keep the two apart rather than take one for the other.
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

NUV_DESCRIBE_RECORD(PlayItem,
    member("token", &Record::token),
    member("title", &Record::title),
    omitted_when_empty("artist", &Record::artist),
    member("file", &Record::file),
    member("exists", &Record::exists),
    member("duration", &Record::duration),
    member("mark_in", &Record::mark_in),
    member("mark_out", &Record::mark_out),
    member("mix_in", &Record::mix_in),
    member("mix_out", &Record::mix_out),
    member("fade_in", &Record::fade_in),
    member("fade_out", &Record::fade_out),
    member("intro", &Record::intro),
    member("outtro", &Record::outtro),
    member("volume", &Record::volume),
    member("execution_mode", &Record::execution_mode))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct DatabaseExported {
    std::uint64_t tables = 0;
    std::string folder;
    std::vector<std::string> notes;
};

struct DbConnectionTested {
    bool connection = false;
    bool schema = false;
    std::string message;
};

struct PlayFile {
    std::string path;
    std::optional<std::string> ffmpeg;  // where ffmpeg is, when the engine has it
    // The file the token's command opened, which the media routes serve and give ffmpeg;
    // none when it was not there. Never written to a client: a descriptor of this process.
    std::shared_ptr<const config::OpenedFile> opened{};
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::DatabaseExported,
    member("tables", &Record::tables),
    member("folder", &Record::folder),
    omitted_when_empty("notes", &Record::notes))

NUV_DESCRIBE_RECORD(outcome::DbConnectionTested,
    member("connection", &Record::connection),
    member("schema", &Record::schema),
    member("message", &Record::message))

NUV_DESCRIBE_RECORD(outcome::PlayFile,
    member("path", &Record::path),
    omitted_when_absent("ffmpeg", &Record::ffmpeg))

}  // namespace nuv::protocol

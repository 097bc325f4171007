#pragma once
// The backup of the whole database into one file of the shared folder, and the restore of
// the database from it, run with the database's own client programs on a detached worker
// thread, one job at a time per engine.
//
// A restore never leaves a half-restored database: after the safety dump of the current
// state, the backup is loaded into a scratch schema of the same server
// ("{schema}_ripristino_{hex}"); only when the client succeeded and the scratch holds the
// backup's tables do they take the place of the live ones, in one RENAME TABLE statement,
// which the desktop program and the playout see as one change. The old tables go into the
// scratch schema, which is then dropped; any failure before drops the scratch schema and
// leaves the live one as it was. Tables of the live schema that the backup does not hold
// stay, as they would after loading the dump in place, and so does the live record lock
// table: the locks of the editing going on are not the backup's to replace. Views, triggers, stored routines and
// events cannot be moved to another schema by RENAME TABLE (MariaDB refuses views and
// triggered tables; routines and events are not tables), so a backup that holds any, or a
// live table to be replaced that carries a trigger or is a view, is refused with its reason
// before the live schema is touched.
//
// Loading into a scratch schema keeps the live one safe only from statements that stay in
// it, and the database itself sees to that: the client logs in as a login made for the load
// (catalog/schema_swap.hpp) that reaches the scratch schema alone, and that is dropped right
// after the load however it ended, or at the next start after a server stopped meanwhile. A
// station whose database user cannot make such a login is told so, with the privilege it
// lacks, and its restore loads as that user, behind the second line alone: the server reads
// the backup file itself, whole before the safety dump and again as it feeds the client
// (backup_reader.hpp), and refuses any statement a dump does not write. The client runs with
// local files off and dies with the server, its password in a pipe. The message says the
// database was not touched only when that is so: a swap statement that failed is followed by
// a look at where the backup's tables are, and a swap found done in part is told as such.

#include "db/db_settings.hpp"
#include "domain/date_time.hpp"
#include "engine/site/site.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
class SchemaSwap;
}

namespace nuv::config {
class OpenedFile;
}

namespace nuv::engine {

// What a job ended with: written once by its worker, read by the engine under the lock.
struct DatabaseJobOutcome {
    bool ok = false;
    std::string message;  // Italian: the result or the failure
};

struct SharedDatabaseOutcome {
    std::mutex lock;
    std::optional<DatabaseJobOutcome> outcome;  // none while the worker runs
};

// The engine's record of the running or last job.
struct DatabaseJobSlot {
    protocol::DatabaseJobKind kind = protocol::DatabaseJobKind::Backup;
    std::shared_ptr<SharedDatabaseOutcome> outcome;
    domain::DateTime started;
    bool rights_reloaded = false;  // after a successful restore, once the engine read them again
};

// Everything the worker works with, its own copies.
struct DatabaseJobData {
    protocol::DatabaseJobKind kind = protocol::DatabaseJobKind::Backup;
    std::filesystem::path mysqldump;     // the real paths of the programs, which run
    std::filesystem::path mysql_client;
    db::DbSettings settings;
    std::filesystem::path backup_file;
    std::filesystem::path backup_folder;
    Site site;
    std::string backup_time;  // "%d/%m/%Y %H:%M" of the backup file when the job started; "" when unknown
    std::optional<std::string> user;
    std::shared_ptr<SharedDatabaseOutcome> outcome;
    // The statements of the restore, the one part of the catalog the worker uses (with
    // connections of its own); without them there is no server to restore into. Initialized,
    // so that the positional initializations written before it still compile without warnings.
    std::shared_ptr<catalog::SchemaSwap> schema_swap{};
    // A program the lookup of mysqldump passed over as not safe to run, and the one it took
    // instead: said after the job's result.
    std::optional<std::string> tool_note{};
    // A restore's backup file, opened beneath the backup folder by the command that started
    // the job: the one file the worker checks and loads, from its start up to the size it had
    // then. A file renamed over the backup's name since is never read, nor is anything
    // appended since; bytes written over in place fail the load. A job made without it opens
    // the file when it starts.
    std::shared_ptr<const config::OpenedFile> backup{};
};

// The worker's body: the backup, or the safety dump and the restore; its end is the outcome
// and one engine-log line.
void run_database_job(DatabaseJobData job);

// How the load into a scratch schema ended: the job's message of a failure; why the database
// did not confine it (the privilege the settings' user lacks to make the restore's login); and
// whether a login may be left, which the next start drops with the scratch schema.
struct ScratchLoad {
    std::optional<std::string> failure;
    std::optional<std::string> not_confined;
    bool login_left = false;
};

// The load step with the reader switched off: the job's backup file, as it is after the
// session settings every load begins with, loaded into the existing schema `scratch` by the
// client logged in as a restore does. No restore loads so; it shows what the database confines
// by itself.
ScratchLoad load_unread_into_scratch_schema(const DatabaseJobData& job, const std::string& scratch);

// The message of a swap statement that failed with `error`, from where the tables it was to
// move are now: still all in the scratch schema, the database was not touched; all gone from
// it, the swap was done (none); some of them, or when it cannot be told, the database may be
// changed in part, which the message says with the safety dump that holds the state before.
std::optional<std::string> failed_swap_message(const DatabaseJobData& job, std::string_view scratch,
                                               const std::vector<std::string>& moved, std::string_view error);

// At the engine's start: drops the scratch schemas ("{schema}_ripristino_{hex}" of the
// configured schema, no other) that a restore left when the server stopped in the middle of
// it, with a line in the engine log for each; one that a connection uses is left to the
// restore that loads it. Nothing without database settings.
void drop_left_scratch_schemas(catalog::SchemaSwap& sql, const Site& site);

// At the engine's start: removes from the backup folder the partial files a backup or a safety
// dump left when the server stopped in the middle of it, the atomic writer's temporaries of
// "{schema}.sql" and "{schema}.prima-del-ripristino.sql" (is_temporary_of), with a line in the
// engine log for each; nothing else of the folder is touched. Nothing without database
// settings.
void remove_partial_backups(const Site& site);

// Whether the file name is one the atomic writer gives a temporary file of `target`
// (config/files.hpp temporary_path: "{name}.{16 hexadecimal digits}.tmp").
bool is_temporary_of(std::string_view name, const std::filesystem::path& target);

// How many safety dumps of earlier restores stay beside the newest, which holds the state
// before the last restore: one, the state before the restore before it. A restore run twice
// by mistake has its second safety dump hold the backup itself, and the state before the
// first is then in the one kept. Each restore removes the older ones once its own safety dump
// is complete (keep_older_file names them after their date), so that the folder holds at
// most two, whatever the number of restores.
inline constexpr std::size_t kEarlierSafetyDumpsKept = 1;

// "{schema}.sql" and "{schema}.prima-del-ripristino.sql" in the backup folder; none when the
// schema's name cannot be a file name.
std::optional<std::filesystem::path> backup_file_of(const std::filesystem::path& folder, std::string_view schema);
std::optional<std::filesystem::path> safety_dump_of(const std::filesystem::path& folder, std::string_view schema);

}  // namespace nuv::engine

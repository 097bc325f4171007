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
// stay, as they would after loading the dump in place. Views, triggers, stored routines and
// events cannot be moved to another schema by RENAME TABLE (MariaDB refuses views and
// triggered tables; routines and events are not tables), so a backup that holds any, or a
// live table to be replaced that carries a trigger or is a view, is refused with its reason
// before the live schema is touched.

#include "db/db_settings.hpp"
#include "domain/date_time.hpp"
#include "engine/site/site.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
    std::filesystem::path mysqldump;
    std::filesystem::path mysql_client;
    db::DbSettings settings;
    std::filesystem::path backup_file;
    std::filesystem::path backup_folder;
    Site site;
    std::string backup_time;  // "%d/%m/%Y %H:%M" of the backup file when the job started; "" when unknown
    std::optional<std::string> user;
    std::shared_ptr<SharedDatabaseOutcome> outcome;
};

// The worker's body: the backup, or the safety dump and the restore; its end is the outcome
// and one engine-log line.
void run_database_job(DatabaseJobData job);

// The restore's load and swap alone, after the safety dump: the message of a failure, none
// when the backup's tables are in place.
std::optional<std::string> restore_through_scratch_schema(const DatabaseJobData& job);

// At the engine's start: drops the scratch schemas ("{schema}_ripristino_{hex}" of the
// configured schema, no other) that a restore left when the server stopped in the middle of
// it, with a line in the engine log for each; one that a connection uses is left to the
// restore that loads it. Nothing without database settings.
void drop_left_scratch_schemas(const Site& site);

// "{schema}.sql" and "{schema}.prima-del-ripristino.sql" in the backup folder; none when the
// schema's name cannot be a file name.
std::optional<std::filesystem::path> backup_file_of(const std::filesystem::path& folder, std::string_view schema);
std::optional<std::filesystem::path> safety_dump_of(const std::filesystem::path& folder, std::string_view schema);

}  // namespace nuv::engine

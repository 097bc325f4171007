#pragma once
// The database's own client programs, mysqldump and mysql, around which the backup and the
// restore are built: where the backups live, how the programs are found (only absolute paths
// to executable regular files: a program found in the working folder or through a relative
// name would run whatever lies there), how the connection settings reach them (an option
// file of the temporary folder, readable by the server's user alone and removed however the
// run ends), how a dump replaces the last good one (its part file must end with the dump's
// closing line and be on disk first), and how their error output becomes one line with the
// password masked. Everything here runs on the calling thread.

#include "db/db_settings.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::engine::database {

// How long a dump or a load may run before it is killed: long enough for any catalog, short
// enough that a client stuck on a server that stopped answering does not hold the job slot
// for ever.
inline constexpr std::chrono::hours kClientToolLimit{6};

// The closing line mysqldump writes last (followed by the date unless told otherwise): a dump
// without it was cut short.
inline constexpr std::string_view kDumpCompleted = "-- Dump completed";

// {shared}/Data/Database/Backup.
std::filesystem::path database_backup_folder(const std::filesystem::path& shared_folder);

// The value of an environment variable; none when it is not set. Tests pass their own.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

// Whether the path is absolute and names (links followed) a regular file this process may
// execute.
bool is_executable_file(const std::filesystem::path& path);

// Whether the text is "mysqldump" in any ASCII letter case.
bool is_mysqldump_name(std::string_view name);

// The places where mysqldump is looked for, in order: the path written in the backup
// folder's "mySqlDumpPath.cfg" (white space around it dropped); "mysqldump" beside the file
// the variable `mysql` names; "mysqldump" in each non-empty entry of PATH; the greatest
// {entry}/bin/mysqldump under the first of ProgramFiles, ProgramFiles(x86), ProgramW6432
// (each with MySQL, then MariaDB) that holds one. Relative places are left out.
std::vector<std::filesystem::path> mysql_tool_candidates(const std::filesystem::path& backup_folder,
                                                         const Environment& environment);

// The first candidate that is an executable file; none when there is none.
std::optional<std::filesystem::path> find_mysql_tool(const std::filesystem::path& backup_folder,
                                                     const Environment& environment = process_environment());

// The mysql client beside mysqldump: the same folder, the name "mysql".
std::filesystem::path mysql_client_for(const std::filesystem::path& mysqldump);

// The option file's five lines ("[client]", user, password, host in double quotes with
// backslashes doubled and quotes escaped, the port), each ending in LF.
std::string mysql_option_text(const db::DbSettings& settings);

// An option file that exists while the value lives: removed when it is dropped, however
// the run that used it ended.
class OptionFile {
public:
    explicit OptionFile(std::filesystem::path path) : path_(std::move(path)) {}
    OptionFile(OptionFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    OptionFile& operator=(OptionFile&&) = delete;
    OptionFile(const OptionFile&) = delete;
    OptionFile& operator=(const OptionFile&) = delete;
    ~OptionFile();

    const std::filesystem::path& path() const { return path_; }
    // "--defaults-extra-file={path}", the first argument of either program.
    std::string argument() const;

private:
    std::filesystem::path path_;
};

// Writes the option file into the temporary folder (TMPDIR, else /tmp) as
// "nuv-db-{pid}-{32 hex digits}.cnf", created exclusively with permission bits 0600; a file
// left part written is removed. The error is the system's text.
Result<OptionFile, std::string> write_mysql_defaults_file(const db::DbSettings& settings,
                                                          const Environment& environment = process_environment());

// The error output as one line: UTF-8 with bad bytes replaced, lines without their CR, blank
// lines dropped, the others joined by " | ", every occurrence of a non-empty password "***".
std::string mask_password(std::string_view bytes, std::string_view password);

// Whether the file's last non-blank line begins with kDumpCompleted (read from its end).
bool dump_completed(const std::filesystem::path& path);

// The dump of the settings' schema into `target` by mysqldump: into the part file
// ("{target without its last extension}.sql.part"), which replaces the target only when
// mysqldump succeeded and the part ends with the closing line and is on disk; otherwise the
// part is removed and the target stays as it was. The error text is the user's
// ("mysqldump non è terminato bene ({status}): {masked error output}" and the like).
std::optional<std::string> run_mysqldump(const std::filesystem::path& mysqldump, const db::DbSettings& settings,
                                         const std::filesystem::path& target);

// The part file of a dump's target.
std::filesystem::path dump_part_path(const std::filesystem::path& target);

// The local modification time and the size of a file (links followed); none when it cannot
// be read.
std::optional<std::pair<domain::DateTime, std::uint64_t>> modified_time_and_size(const std::filesystem::path& path);

// Moves an older file at `path` aside to "{stem}.{YYYY-MM-DD_HH-MM-SS}{extension}" after its
// own modification time (with "-2", "-3"... when that name is taken), so that a new file of
// that name never overwrites the only copy of an earlier state. Nothing when there is no
// file; the error text when it cannot be moved.
std::optional<std::string> keep_older_file(const std::filesystem::path& path);

}  // namespace nuv::engine::database

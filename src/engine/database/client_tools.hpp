#pragma once
// The database's own client programs, mysqldump and mysql, around which the backup and the
// restore are built: where the backups live and with what permissions, which programs the
// server runs (only absolute paths to executable files named as the database's clients, none
// in the shared folder, which every computer of the station writes, none from a folder that
// anyone but root and the server's own user may write), how the connection
// settings reach them (an option text through a pipe, so that no file ever holds the
// password), how a dump replaces the last good one (read from the program's output into the
// atomic writer: complete, on disk, never through a link planted at its name), and how their
// error output becomes one line with the password masked. Every program runs to die with the
// server. Everything here runs on the calling thread.

#include "config/open_folder.hpp"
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

// The permission bits (less the umask) of the files of the backup folder: those of the
// station's other exported data (0666 less the umask) without any for other users, since a
// backup holds the users table with its passwords.
inline constexpr unsigned kBackupFileMode = 0660;

// {shared}/Data/Database/Backup.
std::filesystem::path database_backup_folder(const std::filesystem::path& shared_folder);
// The same folder opened beneath the shared folder's descriptor (config/open_folder.hpp):
// "Data", "Database" and "Backup" each a folder and none a link, so that a link planted in
// their place cannot lead a dump, or a backup read for a restore, elsewhere. With `make` the
// missing ones are made first. The error is the user's text: "{folder}: {system's text}", or
// the text of a link met on the way.
Result<config::OpenFolder, std::string> open_backup_folder(const std::filesystem::path& shared_folder, bool make);

// The value of an environment variable; none when it is not set. Tests pass their own.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

// Whether the path is absolute and names (links followed) a regular file this process may
// execute.
bool is_executable_file(const std::filesystem::path& path);

// Whether the text names a dump program: "mysqldump" or "mariadb-dump" in any ASCII letter
// case.
bool is_dump_program_name(std::string_view name);

// Whether a program lies in the shared folder: the folder it is named in, or the file it is
// (links followed in both).
bool lies_in_shared_folder(const std::filesystem::path& program, const std::filesystem::path& shared_folder);

// The program as the server runs it: its real path (links resolved), when the file and every
// folder above it belong to root or to the server's own user and no one else may write them,
// as sshd wants its files. Anyone who may write one of them (a folder open to all) could put
// another program in its place between any check and the run, and it would run as the
// server, with the database's password. A folder with the sticky bit (/tmp) counts as
// written by its owner alone: others may add entries there but not replace the one on the
// path, which belongs to root or the server. A path with a control character is refused first
// (program_path_refusal). Otherwise the refusal, which names the program and what is wrong: "{program}: il server non lo avvia, perché {path} può
// essere scritto da altri utenti" (or "appartiene a un altro utente (uid {n})").
Result<std::filesystem::path, std::string> program_safe_to_run(const std::filesystem::path& program);

// The places where mysqldump is looked for, in order: the path written in the backup
// folder's "mySqlDumpPath.cfg" (white space around it dropped); "mysqldump" beside the file
// the variable `mysql` names; "mysqldump" in each non-empty entry of PATH; the greatest
// {entry}/bin/mysqldump under the first of ProgramFiles, ProgramFiles(x86), ProgramW6432
// (each with MySQL, then MariaDB) that holds one. Relative places are left out.
// The file is read beneath the backup folder held open (open_backup_folder), none without
// one: a link planted as the file, or as a folder on its way, names no program.
std::vector<std::filesystem::path> mysql_tool_candidates(const config::OpenFolder* backup_folder,
                                                         const Environment& environment);

// mysqldump as the server runs it: the first candidate that is an executable file, named as
// a dump program, outside the shared folder and safe to run (program_safe_to_run); or, when
// "mySqlDumpPath.cfg" names a path with a control character (program_path_refusal: read up
// to a NUL it would be another program), or an executable file that is not such a program or
// lies in the shared folder, the refusal that names the file. A candidate that is not safe to run is
// passed over for the next one (the client on the system's path), and its refusal kept
// ("{mySqlDumpPath.cfg}: {refusal}" when the file named it).
struct ToolLookup {
    std::optional<std::filesystem::path> tool;
    std::optional<std::string> refusal;
    std::optional<std::string> passed_over{};
};
ToolLookup find_mysql_tool(const config::OpenFolder* backup_folder, const std::filesystem::path& shared_folder,
                           const Environment& environment = process_environment());

// The client beside the dump program: "mysql" beside mysqldump, "mariadb" beside
// mariadb-dump.
std::filesystem::path mysql_client_for(const std::filesystem::path& mysqldump);

// The option file's five lines ("[client]", user, password, host in double quotes with
// backslashes doubled and quotes escaped, the port), each ending in LF.
std::string mysql_option_text(const db::DbSettings& settings);

// The option text on its way to one client: the read end of a pipe that holds it whole,
// given to the client as its descriptor 3 and closed when the value goes. A client reads it
// once, at its start; nothing of it is left anywhere when the run ends, however it ends.
class OptionPipe {
public:
    explicit OptionPipe(int read_end) : read_end_(read_end) {}
    OptionPipe(OptionPipe&& other) noexcept : read_end_(std::exchange(other.read_end_, -1)) {}
    OptionPipe& operator=(OptionPipe&&) = delete;
    OptionPipe(const OptionPipe&) = delete;
    OptionPipe& operator=(const OptionPipe&) = delete;
    ~OptionPipe();

    // The descriptor to pass as the client's third.
    int read_end() const { return read_end_; }
    // "--defaults-extra-file=/dev/fd/3", the first argument of either program.
    static std::string argument();

private:
    int read_end_ = -1;
};

// The option text of the settings in a new pipe; the error is the system's text.
Result<OptionPipe, std::string> mysql_option_pipe(const db::DbSettings& settings);

// The arguments the mysql client loads the schema with, the option pipe's argument first:
// no loading of local files (--local-infile=0), none of the client's own commands that reach
// files or programs (--sandbox), statements for another schema skipped (--one-database), and
// the character set the backup reader reads the text in.
std::vector<std::string> mysql_load_arguments(const std::filesystem::path& client, std::string_view schema);

// The error output as one line: UTF-8 with bad bytes replaced, lines without their CR, blank
// lines dropped, the others joined by " | ", every occurrence of a non-empty password "***".
std::string mask_password(std::string_view bytes, std::string_view password);

// Whether the last non-blank line of a dump's end begins with kDumpCompleted.
bool dump_completed(std::string_view end);
// The same for a file held open, read from its end.
bool dump_completed(const config::OpenedFile& file);

// The dump of the settings' schema into `name` of the backup folder by mysqldump: its output
// read into the atomic writer beneath the folder's descriptor (kBackupFileMode), whose file
// replaces the target only when mysqldump succeeded and the dump ends with the closing line
// and is on disk; otherwise the target stays as it was and nothing of the dump is left. The
// error text is the user's ("mysqldump non è terminato bene ({status}): {masked error
// output}" and the like).
std::optional<std::string> run_mysqldump(const std::filesystem::path& mysqldump, const db::DbSettings& settings,
                                         const config::OpenFolder& folder, std::string_view name);

// The local modification time and the size of a file held open, as it is now; none when it
// cannot be read.
std::optional<std::pair<domain::DateTime, std::uint64_t>> modified_time_and_size(const config::OpenedFile& file);
// The same for the file under one name of a folder held open, never through a link.
std::optional<std::pair<domain::DateTime, std::uint64_t>> modified_time_and_size(const config::OpenFolder& folder,
                                                                           std::string_view name);

// Moves an older file `name` of the folder aside to "{stem}.{YYYY-MM-DD_HH-MM-SS}{extension}"
// after its own modification time (with "-2", "-3"... when that name is taken; a name is
// never replaced), so that a new file of that name never overwrites the only copy of an
// earlier state. Nothing when there is no file; the error text when it cannot be moved.
std::optional<std::string> keep_older_file(const config::OpenFolder& folder, std::string_view name);

// The copies keep_older_file made of `name` in the folder, newest first: by the date in their
// names, then by the number after it ("-2" after the copy without one); a copy named
// "senza-data" after every dated one. Only regular files count (a link or a folder of such a
// name is none); the error text when the folder cannot be listed.
Result<std::vector<std::string>, std::string> older_copies(const config::OpenFolder& folder, std::string_view name);

}  // namespace nuv::engine::database

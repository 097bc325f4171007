// The database's client programs around the backup and the restore: where mysqldump is
// found (only absolute executable files named as the database's clients, none that a file of
// the shared folder names from the shared folder itself, none from a folder that others than
// root and the server's user may write), the option text that carries the
// password (exact lines, through a pipe: no file ever holds it), the error output as one
// masked line, and a dump read from the program's output that replaces the last good one only
// when it is complete, never through a link planted in the backup folder.
#include "engine/database/client_tools.hpp"
#include "engine/site/process_runner.hpp"
#include "program_folder.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace client_tools_test {

using namespace nuv::engine::database;
using nuv::testing::TempFolder;
using nuv::testing::site::write_script;
namespace fs = std::filesystem;

// An environment of the test's own.
Environment environment_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// The backup folder held open as the server holds it, made first when missing.
nuv::config::OpenFolder held(const fs::path& folder) {
    fs::create_directories(folder);
    auto opened = nuv::config::OpenFolder::open_root(folder);
    EXPECT_TRUE(opened) << folder;
    return std::move(opened).release_value();
}

nuv::db::DbSettings settings_of(std::string user, std::string password, std::string host = "db.local",
                                std::uint16_t port = 3307) {
    nuv::db::DbSettings settings;
    settings.user = std::move(user);
    settings.password = std::move(password);
    settings.host = std::move(host);
    settings.port = port;
    settings.schema = "prod";
    return settings;
}

TEST(ClientTools, OptionFileLinesEscapeQuotesAndBackslashes) {
    struct Case {
        nuv::db::DbSettings settings;
        std::string text;
    };
    const Case cases[] = {
        {settings_of("nuv", "secret"), "[client]\nuser=\"nuv\"\npassword=\"secret\"\nhost=\"db.local\"\nport=3307\n"},
        // The backslash is doubled first, then the quote escaped: a\"b stays one value.
        {settings_of("a\"b\\c", "p\\\"", "h\"", 3306),
         "[client]\nuser=\"a\\\"b\\\\c\"\npassword=\"p\\\\\\\"\"\nhost=\"h\\\"\"\nport=3306\n"},
        {settings_of("", ""), "[client]\nuser=\"\"\npassword=\"\"\nhost=\"db.local\"\nport=3307\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(mysql_option_text(c.settings), c.text) << c.settings.user;
}

TEST(ClientTools, TheOptionTextGoesThroughAPipe) {
    std::string read;
    {
        auto pipe = mysql_option_pipe(settings_of("nuv", "pw"));
        ASSERT_TRUE(pipe) << pipe.error();
        char buffer[256];
        for (ssize_t got; (got = ::read(pipe->read_end(), buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(got));
        EXPECT_EQ(OptionPipe::argument(), "--defaults-extra-file=/dev/fd/3");
    }
    EXPECT_EQ(read, mysql_option_text(settings_of("nuv", "pw")));
    EXPECT_EQ(mysql_option_pipe(settings_of("nuv", std::string(5000, 'p'))).error(), "testo delle opzioni troppo lungo");
}

TEST(ClientTools, LookupOrderLeavesOutRelativePlaces) {
    TempFolder folder;
    folder.write("backup/mySqlDumpPath.cfg", "  /chosen/bin/mysqldump \r\n");
    folder.write("relative/mySqlDumpPath.cfg", "bin/mysqldump");
    struct Case {
        std::string backup;
        std::map<std::string, std::string> environment;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"backup",
         {{"mysql", "/opt/mysql/bin/mysql"}, {"PATH", "/usr/local/bin::/usr/bin"}},
         {"/chosen/bin/mysqldump", "/opt/mysql/bin/mysqldump", "/usr/local/bin/mysqldump", "/usr/bin/mysqldump"}},
        // MYSQL in capitals is another variable; a relative mysql, cfg or PATH entry is skipped.
        {"relative", {{"MYSQL", "/x/mysql"}, {"mysql", "bin/mysql"}, {"PATH", ":.:sbin:/bin:"}}, {"/bin/mysqldump"}},
        {"none", {{"mysql", "/"}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        const nuv::config::OpenFolder backup = held(folder / c.backup);
        for (const fs::path& place : mysql_tool_candidates(&backup, environment_of(c.environment)))
            found.push_back(place.string());
        EXPECT_EQ(found, c.candidates) << c.backup;
    }
}

// A link planted as "mySqlDumpPath.cfg", or as the folder above it, to a file outside that
// names a program names none: the file is read beneath the backup folder held open.
TEST(ClientTools, AChosenFileReachedThroughALinkNamesNoProgram) {
    TempFolder folder;
    folder.write("outside/mySqlDumpPath.cfg", "/chosen/bin/mysqldump");
    fs::create_directories(folder / "shared" / "Data" / "Database" / "Backup");
    fs::create_symlink(folder / "outside" / "mySqlDumpPath.cfg",
                       folder / "shared" / "Data" / "Database" / "Backup" / "mySqlDumpPath.cfg");
    fs::create_directories(folder / "other" / "Data");
    fs::create_directory_symlink(folder / "outside", folder / "other" / "Data" / "Database");
    const Environment environment = environment_of({{"PATH", "/usr/bin"}});
    for (const fs::path& shared : {folder / "shared", folder / "other"}) {
        const auto backup = open_backup_folder(shared, false);
        std::vector<std::string> found;
        for (const fs::path& place : mysql_tool_candidates(backup ? &*backup : nullptr, environment))
            found.push_back(place.string());
        EXPECT_EQ(found, std::vector<std::string>{"/usr/bin/mysqldump"}) << shared;
    }
}

TEST(ClientTools, TheFirstExecutableFileIsTaken) {
    TempFolder folder{nuv::testing::program_folder_parent()};
    // Not executable, a folder, then the one to take; later ones are not looked at.
    folder.write("plain/mysqldump", "data");
    fs::create_directories(folder / "folder" / "mysqldump");
    const fs::path tool = write_script(folder, "tools/mysqldump", "exit 0\n");
    write_script(folder, "later/mysqldump", "exit 0\n");
    const std::string path = (folder / "plain").string() + ":" + (folder / "folder").string() + ":" +
                             (folder / "tools").string() + ":" + (folder / "later").string();
    const fs::path shared = folder / "shared";
    const auto found = [&](const fs::path& backup, const Environment& environment) {
        const nuv::config::OpenFolder opened = held(backup);
        const ToolLookup lookup = find_mysql_tool(&opened, shared, environment);
        EXPECT_EQ(lookup.refusal, std::nullopt);
        return lookup.tool;
    };
    EXPECT_EQ(found(folder / "backup", environment_of({{"PATH", path}})), tool);

    // The chosen path comes first; one that does not exist is passed over.
    folder.write("backup/mySqlDumpPath.cfg", (folder / "later" / "mysqldump").string() + "\n");
    EXPECT_EQ(found(folder / "backup", environment_of({{"PATH", path}})), folder / "later" / "mysqldump");
    folder.write("backup/mySqlDumpPath.cfg", (folder / "gone" / "mysqldump").string());
    EXPECT_EQ(found(folder / "backup", environment_of({{"PATH", path}})), tool);

    // The installation folders: the greatest version of the first one that holds a tool.
    write_script(folder, "pf/MariaDB/MariaDB 10.6/bin/mysqldump", "exit 0\n");
    write_script(folder, "pf/MariaDB/MariaDB 10.11/bin/mysqldump", "exit 0\n");
    write_script(folder, "pf86/MySQL/MySQL Server 8.0/bin/mysqldump", "exit 0\n");
    EXPECT_EQ(found(folder / "none", environment_of({{"ProgramFiles", (folder / "pf").string()},
                                                    {"ProgramFiles(x86)", (folder / "pf86").string()}})),
              folder / "pf" / "MariaDB" / "MariaDB 10.6" / "bin" / "mysqldump");
    EXPECT_EQ(found(folder / "none", environment_of({{"PATH", ""}})), std::nullopt);
    EXPECT_EQ(mysql_client_for("/usr/bin/mysqldump"), fs::path("/usr/bin/mysql"));
    EXPECT_EQ(mysql_client_for("/opt/mariadb/bin/MariaDB-Dump"), fs::path("/opt/mariadb/bin/mariadb"));
}

// "mySqlDumpPath.cfg" lies in the shared folder, which any computer of the station writes:
// the program it names runs only when it is a dump program that does not lie there too.
// Anything else is refused with the file's name, and never looked past to another place.
TEST(ClientTools, AProgramTheSharedFolderNamesRunsOnlyWhenADumpProgramOfTheServer) {
    TempFolder folder{nuv::testing::program_folder_parent()};
    const fs::path shared = folder / "shared";
    const fs::path backup = shared / "Data" / "Database" / "Backup";
    const fs::path cfg = backup / "mySqlDumpPath.cfg";
    const fs::path installed = write_script(folder, "usr/bin/mariadb-dump", "exit 0\n");
    const fs::path script = write_script(folder, "usr/bin/backup.sh", "exit 0\n");
    const fs::path planted = write_script(folder, "shared/Data/Database/Backup/mysqldump", "exit 0\n");
    fs::create_directories(folder / "shared" / "tools");
    fs::create_symlink(planted, folder / "shared" / "tools" / "MYSQLDUMP");
    fs::create_directories(folder / "usr" / "local");
    fs::create_symlink(planted, folder / "usr" / "local" / "mysqldump");
    const std::string advice = "; indicare il percorso di mysqldump installato sul server";
    const std::string control = ": il server non lo avvia, perché il percorso contiene un carattere di controllo";
    struct Case {
        fs::path chosen;
        std::optional<fs::path> tool;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {installed, installed, std::nullopt},
        {script, std::nullopt, cfg.string() + ": " + script.string() + " non è mysqldump né mariadb-dump" + advice},
        {planted, std::nullopt,
         cfg.string() + ": " + planted.string() + " sta nella cartella condivisa, da cui il server non avvia programmi" + advice},
        {folder / "shared" / "tools" / "MYSQLDUMP", std::nullopt,
         cfg.string() + ": " + (folder / "shared" / "tools" / "MYSQLDUMP").string() +
             " sta nella cartella condivisa, da cui il server non avvia programmi" + advice},
        {folder / "usr" / "local" / "mysqldump", std::nullopt,
         cfg.string() + ": " + (folder / "usr" / "local" / "mysqldump").string() +
             " sta nella cartella condivisa, da cui il server non avvia programmi" + advice},
        // Read up to its NUL, the path is the script's, which would get the password; a control
        // character anywhere is refused as well, never looked past.
        {fs::path(script.string() + std::string(1, '\0') + "/mysqldump"), std::nullopt,
         cfg.string() + ": " + script.string() + "\\x00/mysqldump" + control},
        {fs::path((folder / "usr" / "bin").string() + "\x1b/mysqldump"), std::nullopt,
         cfg.string() + ": " + (folder / "usr" / "bin").string() + "\\x1b/mysqldump" + control},
    };
    // A mysqldump on PATH that a refusal never falls back to.
    write_script(folder, "bin/mysqldump", "exit 0\n");
    const nuv::config::OpenFolder opened = held(backup);
    for (const Case& c : cases) {
        folder.write("shared/Data/Database/Backup/mySqlDumpPath.cfg", c.chosen.string());
        const ToolLookup lookup = find_mysql_tool(&opened, shared, environment_of({{"PATH", (folder / "bin").string()}}));
        EXPECT_EQ(lookup.tool, c.tool) << c.chosen;
        EXPECT_EQ(lookup.refusal, c.refusal) << c.chosen;
    }
}

// A program runs only when it and every folder above it, links resolved, are root's or the
// server's own and writable by no one else: what runs is the real path that was checked, and
// anything else is refused with a text that names the program and what is wrong.
TEST(ClientTools, AProgramRunsOnlyFromFoldersNoOneElseMayWrite) {
    TempFolder made{nuv::testing::program_folder_parent()};
    const fs::path folder = fs::canonical(made.path());
    const fs::path safe = write_script(made, "safe/mysqldump", "exit 0\n");
    const fs::path open = folder / "open";
    const fs::path sticky = folder / "sticky";
    const fs::path in_open = write_script(made, "open/mysqldump", "exit 0\n");
    const fs::path in_sticky = write_script(made, "sticky/mysqldump", "exit 0\n");
    const fs::path group_writable = write_script(made, "safe/group/mysqldump", "exit 0\n");
    fs::permissions(open, fs::perms::all);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(group_writable, fs::perms::owner_all | fs::perms::group_all);
    fs::create_symlink(safe, open / "linked");
    fs::create_symlink(in_open, folder / "safe" / "to-open");
    const auto refusal = [](const fs::path& program, const fs::path& why) {
        return program.string() + ": il server non lo avvia, perché " + why.string() + " può essere scritto da altri utenti";
    };
    struct Case {
        fs::path program;
        std::optional<fs::path> runs;
        std::string refusal;
    };
    std::vector<Case> cases = {
        {safe, safe, ""},
        {open / "linked", safe, ""},
        {"/usr/bin/mysqldump", fs::canonical("/usr/bin/mysqldump"), ""},
        {in_open, std::nullopt, refusal(in_open, open)},
        // The sticky bit keeps others from removing or renaming the file, so from putting
        // theirs in its place: others may only add files of their own beside it.
        {in_sticky, in_sticky, ""},
        {group_writable, std::nullopt, refusal(group_writable, group_writable)},
        {folder / "safe" / "to-open", std::nullopt, refusal(folder / "safe" / "to-open", open)},
    };
    if (::geteuid() == 0) {
        // Only root can give a file to another user.
        const fs::path others = write_script(made, "safe/others/mysqldump", "exit 0\n");
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        cases.push_back({others, std::nullopt,
                         others.string() + ": il server non lo avvia, perché " + others.string() +
                             " appartiene a un altro utente (uid 65534)"});
    }
    for (const Case& c : cases) {
        const auto checked = program_safe_to_run(c.program);
        EXPECT_EQ(checked ? std::optional<fs::path>(*checked) : std::nullopt, c.runs) << c.program;
        EXPECT_EQ(checked ? std::string() : checked.error(), c.refusal) << c.program;
    }

    // Named by mySqlDumpPath.cfg, the one in the open folder is passed over for the one on the
    // system's path, and the refusal kept with the file that named it.
    made.write("backup/mySqlDumpPath.cfg", in_open.string());
    const nuv::config::OpenFolder backup = held(folder / "backup");
    const ToolLookup lookup =
        find_mysql_tool(&backup, folder / "shared", environment_of({{"PATH", (folder / "safe").string()}}));
    EXPECT_EQ(lookup.tool, safe);
    EXPECT_EQ(lookup.refusal, std::nullopt);
    EXPECT_EQ(lookup.passed_over, (folder / "backup" / "mySqlDumpPath.cfg").string() + ": " + refusal(in_open, open));
}

TEST(ClientTools, MaskPassword) {
    struct Case {
        std::string bytes;
        std::string password;
        std::string line;
    };
    const Case cases[] = {
        {"first\n\n  \nsecond\r\n", "", "first | second"},
        {"Access denied for user 'nuv' (using password: pw)\nretry pw\n", "pw",
         "Access denied for user 'nuv' (using password: ***) | retry ***"},
        {"aaaa", "aa", "******"},
        {"  indented\n", "x", "  indented"},
        {std::string("bad \xff byte"), "", "bad \xEF\xBF\xBD byte"},
        {"", "pw", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mask_password(c.bytes, c.password), c.line) << c.bytes;
}

TEST(ClientTools, ExitStatusText) {
    struct Case {
        int status;
        std::string text;
    };
    const Case cases[] = {
        {W_EXITCODE(0, 0), "exit status: 0"},
        {W_EXITCODE(2, 0), "exit status: 2"},
        {SIGKILL, "signal: 9 (SIGKILL)"},
        {SIGSEGV | WCOREFLAG, "signal: 11 (SIGSEGV) (core dumped)"},
        {W_STOPCODE(SIGSTOP), "stopped (not terminated) by signal: 19 (SIGSTOP)"},
    };
    for (const Case& c : cases) EXPECT_EQ(nuv::engine::exit_status_text(c.status), c.text);
}

// A folder of the backups, held open as the backup job holds it.
nuv::config::OpenFolder backup_folder(const fs::path& path) {
    auto opened = nuv::config::OpenFolder::open_root(path);
    EXPECT_TRUE(opened) << path;
    return std::move(*opened);
}

TEST(ClientTools, DumpCompletedIsTheLastLine) {
    TempFolder folder;
    struct Case {
        std::string content;
        bool completed;
    };
    const Case cases[] = {
        {"CREATE TABLE t (a int);\n-- Dump completed on 2026-12-14  5:40:12\n", true},
        {"-- Dump completed\r\n\r\n\n", true},
        {"CREATE TABLE t (a int);\nINSERT INTO t VALUES (1", false},
        {"-- Dump completed on 2026-12-14\nINSERT INTO t VALUES (1);\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        folder.write("dump.sql", c.content);
        const auto file = backup_folder(folder.path()).open_file("dump.sql");
        ASSERT_TRUE(file && *file);
        EXPECT_EQ(dump_completed(**file), c.completed) << c.content;
    }
}

// A mysqldump of the test's own: writes `content` to its output, copies the option text it
// was given and its arguments beside the backups, prints `error` and exits with `status`.
fs::path fake_mysqldump(const TempFolder& folder, std::string_view content, std::string_view error, int status) {
    folder.write("content.sql", content);
    return write_script(folder, "bin/mysqldump",
                        "cat <&3 > '" + (folder / "seen.cnf").string() + "'\n"
                        "printf '[%s]' \"$@\" > '" + (folder / "seen.arguments").string() + "'\n"
                        "cat '" + (folder / "content.sql").string() + "'\n"
                        "printf '%s' '" + std::string(error) + "' >&2\nexit " + std::to_string(status) + "\n");
}

TEST(ClientTools, ADumpReplacesTheBackupOnlyWhenComplete) {
    const std::string complete = "CREATE TABLE t (a int);\n-- Dump completed on 2026-12-14  5:40:12\n";
    struct Case {
        std::string content;
        std::string error;
        int status;
        std::optional<std::string> answer;  // none: the dump became the backup
    };
    const Case cases[] = {
        {complete, "", 0, std::nullopt},
        {"", "", 0, "mysqldump non è terminato bene (exit status: 0): "},
        {"CREATE TABLE t (a int);\nINSERT INTO t VALUES (1", "cut\n", 0, "mysqldump non è terminato bene (exit status: 0): cut"},
        {complete, "mysqldump: Got error: 1045: Access denied (using password: s3cret)\n\nagain s3cret\n", 2,
         "mysqldump non è terminato bene (exit status: 2): mysqldump: Got error: 1045: Access denied (using password: "
         "***) | again ***"},
    };
    const mode_t umask_bits = ::umask(0);
    ::umask(umask_bits);
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path tool = fake_mysqldump(folder, c.content, c.error, c.status);
        const fs::path target = folder.write("backup/prod.sql", "the old backup\n");
        const auto answer = run_mysqldump(tool, settings_of("nuv", "s3cret"), backup_folder(folder / "backup"), "prod.sql");
        EXPECT_EQ(answer, c.answer) << c.content;
        EXPECT_EQ(TempFolder::read(target), c.answer ? "the old backup\n" : c.content);
        EXPECT_EQ(fs::directory_iterator(folder / "backup")->path(), target) << "only the backup is left";
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "backup"), fs::directory_iterator()), 1);
        EXPECT_EQ(TempFolder::read(folder / "seen.cnf"), mysql_option_text(settings_of("nuv", "s3cret")));
        EXPECT_EQ(TempFolder::read(folder / "seen.arguments"), "[--defaults-extra-file=/dev/fd/3][-f][prod]");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        if (!c.answer) {
            EXPECT_EQ(info.st_mode & 0777, kBackupFileMode & ~umask_bits) << "never readable by others";
        }
    }
}

// Links planted in the backup folder where the dump is written, at the part file mysqldump
// once wrote or at the backup itself, lead the dump to no other file.
TEST(ClientTools, ADumpNeverWritesThroughAPlantedLink) {
    const std::string complete = "INSERT INTO t VALUES (1);\n-- Dump completed\n";
    for (const char* planted : {"prod.sql.part", "prod.sql"}) {
        TempFolder folder;
        const fs::path tool = fake_mysqldump(folder, complete, "", 0);
        const fs::path victim = folder.write("elsewhere/passwords", "precious");
        fs::create_directories(folder / "backup");
        fs::create_symlink(victim, folder / "backup" / planted);
        EXPECT_EQ(run_mysqldump(tool, settings_of("nuv", "pw"), backup_folder(folder / "backup"), "prod.sql"), std::nullopt);
        EXPECT_EQ(TempFolder::read(victim), "precious") << planted;
        EXPECT_FALSE(fs::is_symlink(folder / "backup" / "prod.sql")) << planted;
        EXPECT_EQ(TempFolder::read(folder / "backup" / "prod.sql"), complete) << planted;
    }
}

TEST(ClientTools, ADumpThatCannotStartSaysWhy) {
    TempFolder folder;
    const fs::path target = folder.write("prod.sql", "old");
    EXPECT_EQ(run_mysqldump(folder / "mysqldump", settings_of("nuv", "pw"), backup_folder(folder.path()), "prod.sql"),
              (folder / "mysqldump").string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(TempFolder::read(target), "old");
}

TEST(ClientTools, AnOlderFileIsKeptUnderItsDate) {
    TempFolder folder;
    const fs::path safety = folder.write("prod.prima-del-ripristino.sql", "first");
    const auto modified = modified_time_and_size(backup_folder(folder.path()), safety.filename().string());
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->second, 5u);
    const std::string stamp = nuv::domain::format_date_time_pattern(modified->first, "%Y-%m-%d_%H-%M-%S");
    const nuv::config::OpenFolder held = backup_folder(folder.path());
    const std::string name = safety.filename().string();
    EXPECT_EQ(keep_older_file(held, name), std::nullopt);
    EXPECT_FALSE(fs::exists(safety));
    EXPECT_EQ(TempFolder::read(folder / ("prod.prima-del-ripristino." + stamp + ".sql")), "first");

    // A second one of the same second does not overwrite the first.
    folder.write("prod.prima-del-ripristino.sql", "second");
    fs::last_write_time(safety, fs::last_write_time(folder / ("prod.prima-del-ripristino." + stamp + ".sql")));
    EXPECT_EQ(keep_older_file(held, name), std::nullopt);
    EXPECT_EQ(TempFolder::read(folder / ("prod.prima-del-ripristino." + stamp + "-2.sql")), "second");
    EXPECT_EQ(keep_older_file(held, name), std::nullopt) << "nothing to keep";

    folder.write("empty", "");
    EXPECT_EQ(modified_time_and_size(held, "missing"), std::nullopt);
    EXPECT_EQ(modified_time_and_size(held, "empty")->second, 0u);
}

// The copies of a safety dump, newest first by the date and then the number in their names;
// nothing else of the folder: not the file itself, a name that only looks alike, a link or a
// folder of a copy's name.
TEST(ClientTools, OlderCopiesNewestFirst) {
    TempFolder folder;
    const std::string stem = "prod.prima-del-ripristino.";
    for (const std::string name :
         {"2024-01-01_10-00-00", "2024-01-01_10-00-00-2", "2024-01-01_10-00-00-10", "2023-12-31_23-59-59", "senza-data",
          "senza-data-2", "2024-13-01", "2024-01-01_10-00-00-", "2024-01-01_10-00-00-x", "copia", "2024-01-01_10-00-00.sql"})
        folder.write(stem + name + ".sql", "x");
    folder.write("prod.prima-del-ripristino.sql", "x");
    folder.write("prod.2025-01-01_00-00-00.sql", "x");
    fs::create_symlink(folder / (stem + "2024-01-01_10-00-00.sql"), folder / (stem + "2025-01-01_00-00-00.sql"));
    fs::create_directories(folder / (stem + "2025-02-01_00-00-00.sql"));
    const auto copies = older_copies(backup_folder(folder.path()), "prod.prima-del-ripristino.sql");
    ASSERT_TRUE(copies) << copies.error();
    EXPECT_EQ(*copies, (std::vector<std::string>{stem + "2024-01-01_10-00-00-10.sql", stem + "2024-01-01_10-00-00-2.sql",
                                                 stem + "2024-01-01_10-00-00.sql", stem + "2023-12-31_23-59-59.sql",
                                                 stem + "senza-data-2.sql", stem + "senza-data.sql"}));
}

TEST(ClientTools, DumpProgramNamesAndBackupFolder) {
    for (const auto& [name, is] : std::vector<std::pair<std::string, bool>>{
             {"mysqldump", true}, {"MYSQLDUMP", true}, {"MySqlDump", true}, {"mariadb-dump", true}, {"mysql", false},
             {"mysqldump.exe", false}, {"mariadb", false}})
        EXPECT_EQ(is_dump_program_name(name), is) << name;
    EXPECT_EQ(database_backup_folder("/srv/shared"), fs::path("/srv/shared/Data/Database/Backup"));
}

}  // namespace client_tools_test

// The database's client programs around the backup and the restore: where mysqldump is
// found (only absolute executable files), the option file that carries the password (exact
// lines, 0600, gone after every run), the error output as one masked line, and a dump that
// replaces the last good one only when it is complete.
#include "engine/database/client_tools.hpp"
#include "engine/site/process_runner.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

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

TEST(ClientTools, OptionFileIsTheOwnersAloneAndGoesWithItsValue) {
    TempFolder folder;
    fs::path written;
    {
        auto file = write_mysql_defaults_file(settings_of("nuv", "pw"), environment_of({{"TMPDIR", folder.path().string()}}));
        ASSERT_TRUE(file) << file.error();
        written = file->path();
        EXPECT_EQ(written.parent_path(), folder.path());
        const std::string name = written.filename().string();
        EXPECT_TRUE(name.starts_with("nuv-db-" + std::to_string(::getpid()) + "-")) << name;
        EXPECT_TRUE(name.ends_with(".cnf"));
        EXPECT_EQ(name.size(), std::string("nuv-db-").size() + std::to_string(::getpid()).size() + 1 + 32 + 4);
        struct stat info {};
        ASSERT_EQ(::stat(written.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(TempFolder::read(written), mysql_option_text(settings_of("nuv", "pw")));
        EXPECT_EQ(file->argument(), "--defaults-extra-file=" + written.string());
    }
    EXPECT_FALSE(fs::exists(written));

    const auto refused = write_mysql_defaults_file(settings_of("nuv", "pw"),
                                                   environment_of({{"TMPDIR", (folder / "missing").string()}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "No such file or directory (os error 2)");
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
        for (const fs::path& place : mysql_tool_candidates(folder / c.backup, environment_of(c.environment)))
            found.push_back(place.string());
        EXPECT_EQ(found, c.candidates) << c.backup;
    }
}

TEST(ClientTools, TheFirstExecutableFileIsTaken) {
    TempFolder folder;
    // Not executable, a folder, then the one to take; later ones are not looked at.
    folder.write("plain/mysqldump", "data");
    fs::create_directories(folder / "folder" / "mysqldump");
    const fs::path tool = write_script(folder, "tools/mysqldump", "exit 0\n");
    write_script(folder, "later/mysqldump", "exit 0\n");
    const std::string path = (folder / "plain").string() + ":" + (folder / "folder").string() + ":" +
                             (folder / "tools").string() + ":" + (folder / "later").string();
    EXPECT_EQ(find_mysql_tool(folder / "backup", environment_of({{"PATH", path}})), tool);

    // The chosen path comes first; one that does not exist is passed over.
    folder.write("backup/mySqlDumpPath.cfg", (folder / "later" / "mysqldump").string() + "\n");
    EXPECT_EQ(find_mysql_tool(folder / "backup", environment_of({{"PATH", path}})), folder / "later" / "mysqldump");
    folder.write("backup/mySqlDumpPath.cfg", (folder / "gone" / "mysqldump").string());
    EXPECT_EQ(find_mysql_tool(folder / "backup", environment_of({{"PATH", path}})), tool);

    // The installation folders: the greatest version of the first one that holds a tool.
    write_script(folder, "pf/MariaDB/MariaDB 10.6/bin/mysqldump", "exit 0\n");
    write_script(folder, "pf/MariaDB/MariaDB 10.11/bin/mysqldump", "exit 0\n");
    write_script(folder, "pf86/MySQL/MySQL Server 8.0/bin/mysqldump", "exit 0\n");
    EXPECT_EQ(find_mysql_tool(folder / "none",
                              environment_of({{"ProgramFiles", (folder / "pf").string()},
                                              {"ProgramFiles(x86)", (folder / "pf86").string()}})),
              folder / "pf" / "MariaDB" / "MariaDB 10.6" / "bin" / "mysqldump");
    EXPECT_EQ(find_mysql_tool(folder / "none", environment_of({{"PATH", ""}})), std::nullopt);
    EXPECT_EQ(mysql_client_for("/usr/bin/mysqldump"), fs::path("/usr/bin/mysql"));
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
    for (const Case& c : cases) EXPECT_EQ(dump_completed(folder.write("dump.sql", c.content)), c.completed) << c.content;
    EXPECT_FALSE(dump_completed(folder / "missing.sql"));
}

// A mysqldump of the test's own: writes `content` into its --result-file, copies the option
// file it was given beside the backups, prints `error` and exits with `status`.
fs::path fake_mysqldump(const TempFolder& folder, std::string_view content, std::string_view error, int status) {
    folder.write("content.sql", content);
    return write_script(folder, "bin/mysqldump",
                        "for a in \"$@\"; do case \"$a\" in\n"
                        "  --result-file=*) out=\"${a#--result-file=}\";;\n"
                        "  --defaults-extra-file=*) cp \"${a#--defaults-extra-file=}\" '" +
                            (folder / "seen.cnf").string() + "'; echo \"${a#--defaults-extra-file=}\" > '" +
                            (folder / "seen.path").string() + "';;\n"
                            "esac; done\n"
                            "cat '" + (folder / "content.sql").string() + "' > \"$out\"\n"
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
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path tool = fake_mysqldump(folder, c.content, c.error, c.status);
        const fs::path target = folder.write("backup/prod.sql", "the old backup\n");
        const auto answer = run_mysqldump(tool, settings_of("nuv", "s3cret"), target);
        EXPECT_EQ(answer, c.answer) << c.content;
        EXPECT_EQ(TempFolder::read(target), c.answer ? "the old backup\n" : c.content);
        EXPECT_FALSE(fs::exists(folder / "backup" / "prod.sql.part"));
        EXPECT_EQ(TempFolder::read(folder / "seen.cnf"), mysql_option_text(settings_of("nuv", "s3cret")));
        std::string used = TempFolder::read(folder / "seen.path");
        used.pop_back();
        EXPECT_FALSE(fs::exists(used)) << "the option file outlived the run";
    }
}

TEST(ClientTools, ADumpThatCannotStartSaysWhy) {
    TempFolder folder;
    const fs::path target = folder.write("prod.sql", "old");
    EXPECT_EQ(run_mysqldump(folder / "mysqldump", settings_of("nuv", "pw"), target),
              (folder / "mysqldump").string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(TempFolder::read(target), "old");
    EXPECT_EQ(dump_part_path("/b/prod.prima-del-ripristino.sql"), fs::path("/b/prod.prima-del-ripristino.sql.part"));
}

TEST(ClientTools, AnOlderFileIsKeptUnderItsDate) {
    TempFolder folder;
    const fs::path safety = folder.write("prod.prima-del-ripristino.sql", "first");
    const auto modified = modified_time_and_size(safety);
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->second, 5u);
    const std::string stamp = nuv::domain::format_date_time_pattern(modified->first, "%Y-%m-%d_%H-%M-%S");
    EXPECT_EQ(keep_older_file(safety), std::nullopt);
    EXPECT_FALSE(fs::exists(safety));
    EXPECT_EQ(TempFolder::read(folder / ("prod.prima-del-ripristino." + stamp + ".sql")), "first");

    // A second one of the same second does not overwrite the first.
    folder.write("prod.prima-del-ripristino.sql", "second");
    fs::last_write_time(safety, fs::last_write_time(folder / ("prod.prima-del-ripristino." + stamp + ".sql")));
    EXPECT_EQ(keep_older_file(safety), std::nullopt);
    EXPECT_EQ(TempFolder::read(folder / ("prod.prima-del-ripristino." + stamp + "-2.sql")), "second");
    EXPECT_EQ(keep_older_file(safety), std::nullopt) << "nothing to keep";

    EXPECT_EQ(modified_time_and_size(folder / "missing"), std::nullopt);
    EXPECT_EQ(modified_time_and_size(folder.write("empty", ""))->second, 0u);
}

TEST(ClientTools, MysqldumpNamesAndBackupFolder) {
    for (const auto& [name, is] : std::vector<std::pair<std::string, bool>>{
             {"mysqldump", true}, {"MYSQLDUMP", true}, {"MySqlDump", true}, {"mysql", false}, {"mysqldump.exe", false},
             {"mariadb-dump", false}})
        EXPECT_EQ(is_mysqldump_name(name), is) << name;
    EXPECT_EQ(database_backup_folder("/srv/shared"), fs::path("/srv/shared/Data/Database/Backup"));
}

}  // namespace client_tools_test

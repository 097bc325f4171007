// The database window's backup and restore on the harness's MariaDB with its own client
// programs (and, where a fault is shown, small stand-ins written by the test): the backup
// replaces the last one only when complete, never through a link and never readable by other
// users; a restore leaves either the old tables or the whole backup (never a mix, never a
// scratch schema); a backup that reaches past the schema it is loaded into, or reads files, is
// refused with the live schema as it was; the programs a file of the shared folder names run
// only when they are the database's clients; a client dies with the server.

#include "db/connection.hpp"
#include "catalog/schema_swap.hpp"
#include "db/pool.hpp"
#include "db/sql_text.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "engine/core/sessions.hpp"
#include "engine/database/backup_reader.hpp"
#include "engine/database/backup_restore.hpp"
#include "engine/database/client_tools.hpp"
#include "engine/site/process_runner.hpp"
#include "engine_on_database.hpp"
#include "program_folder.hpp"
#include "site/site_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace backup_restore_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
using nuv::testing::site::write_script;
namespace fs = std::filesystem;
namespace database = nuv::engine::database;

constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (1, 'RDX', 'S1', 'Prima'), (2, 'RDX', 'S2', 'Seconda');
)";

class BackupRestoreOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_database", kData);
        engine_->start.site->db_settings = schema_->settings();
        session_ = login("anna");
        ASSERT_FALSE(session_.empty());
    }

    json command(std::string_view text) { return parsed(run(text, session_)); }
    json info() { return command(R"({"cmd": "database_info"})"); }
    json backup(std::string_view members = "") {
        return command(fmt::format(R"({{"cmd": "database_backup"{}}})", members));
    }
    json restore(std::string_view confirm) {
        return command(fmt::format(R"({{"cmd": "database_restore", "confirm": {}}})", json(std::string(confirm)).dump()));
    }

    // The job once it has ended, as "database_info" reports it.
    json finished_job() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < deadline) {
            json answer = info();
            const json& job = answer["Ok"]["job"];
            if (!job.is_object()) return answer;
            if (!job.value("running", true)) return job;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the job did not end";
        return {};
    }

    fs::path backup_folder() const { return shared() / "Data" / "Database" / "Backup"; }
    fs::path backup_file() const { return backup_folder() / (schema_->name() + ".sql"); }
    fs::path safety_dump() const { return backup_folder() / (schema_->name() + ".prima-del-ripristino.sql"); }
    static bool completed(const fs::path& dump) {
        return database::dump_completed(std::string_view(nuv::testing::TempFolder::read(dump)));
    }

    // Every base table of the schema with its checksum.
    std::map<std::string, std::string> checksums() {
        std::map<std::string, std::string> sums;
        for (const std::string& table : first_column(fmt::format(
                 "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='{}' AND TABLE_TYPE='BASE TABLE'",
                 schema_->name()))) {
            auto conn = catalog_->backend().pool().acquire();
            auto rows = (*conn)->query(fmt::format("CHECKSUM TABLE `{}`.`{}`", schema_->name(), table));
            EXPECT_TRUE(rows);
            for (db::Row row : *rows) sums[table] = db::column_text(row, db::ColumnRef(1)).value_or("NULL");
        }
        return sums;
    }
    std::set<std::string> backup_folder_entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(backup_folder())) names.insert(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> scratch_schemas() {
        return first_column(fmt::format("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE '{}%'",
                                         schema_->name() + "\\_ripristino\\_"));
    }
    // The restores' logins of the schema, as user@host (the harness's user reads every account).
    std::vector<std::string> restore_logins() {
        return first_column(fmt::format("SELECT CONCAT(User, '@', Host) FROM mysql.global_priv WHERE User LIKE '{}%'",
                                         schema_->name() + "\\_ripristino\\_"));
    }
    // The schema's tables with the text in a column of a row.
    std::vector<std::string> tables_holding(std::string_view text, const std::string& schema) {
        std::vector<std::string> found;
        for (const std::string& table : first_column(fmt::format(
                 "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='{}' AND TABLE_TYPE='BASE TABLE'", schema))) {
            const std::vector<std::string> columns = first_column(
                fmt::format("SELECT CONCAT('`', COLUMN_NAME, '`') FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='{}' AND "
                            "TABLE_NAME='{}'",
                            schema, table));
            if (first_column(fmt::format("SELECT COUNT(*) FROM `{}`.`{}` WHERE LOCATE('{}', CONCAT_WS('|', {})) > 0", schema,
                                         table, text, domain::join_all(columns, ","))) != std::vector<std::string>{"0"})
                found.push_back(table);
        }
        return found;
    }
    // Where the station's own connection comes from, as the server sees it.
    std::string own_host() {
        const std::vector<std::string> user = first_column("SELECT USER()");
        return user.empty() ? std::string() : user.front().substr(user.front().rfind('@') + 1);
    }

    // A folder of client programs chosen through mySqlDumpPath.cfg: the harness's mysqldump,
    // and the given mysql client (the harness's when empty).
    void use_tools(std::string_view mysql_body = "") {
        fs::create_directories(tools_.path());
        fs::create_symlink("/usr/bin/mysqldump", tools_ / "mysqldump");
        if (mysql_body.empty()) fs::create_symlink("/usr/bin/mysql", tools_ / "mysql");
        else write_script(tools_, "mysql", mysql_body);
        fs::create_directories(backup_folder());
        std::ofstream(backup_folder() / "mySqlDumpPath.cfg") << (tools_ / "mysqldump").string();
    }

    json backed_up() {
        EXPECT_TRUE(backup()["Ok"].is_object());
        json job = finished_job();
        EXPECT_EQ(job.value("message", ""), "Backup eseguito") << job.dump();
        return job;
    }

    std::string session_;
    nuv::testing::TempFolder tools_{nuv::testing::program_folder_parent()};
};

TEST_F(BackupRestoreOnDatabase, ABackupWritesItsFileAndInfoReportsIt) {
    json answer = info();
    ASSERT_TRUE(answer["Ok"].is_object()) << answer.dump();
    EXPECT_EQ(answer["Ok"]["database"], schema_->name());
    EXPECT_EQ(answer["Ok"]["backup"], true);
    EXPECT_EQ(answer["Ok"]["last_backup_size"], 0);
    EXPECT_FALSE(answer["Ok"].contains("job"));
    EXPECT_FALSE(answer["Ok"].contains("last_backup"));

    json started = backup();
    ASSERT_TRUE(started["Ok"].is_object()) << started.dump();
    EXPECT_EQ(started["Ok"]["job"]["kind"], "backup");
    json job = finished_job();
    EXPECT_EQ(job["ok"], true);
    EXPECT_EQ(job["message"], "Backup eseguito");
    EXPECT_TRUE(completed(backup_file()));
    EXPECT_NE(nuv::testing::TempFolder::read(backup_file()).find("INSERT INTO `zn_songs`"), std::string::npos);
    EXPECT_EQ(backup_folder_entries(), std::set<std::string>{backup_file().filename().string()});
    // It holds the users with their passwords: nothing for other users of the computer.
    struct stat file {};
    ASSERT_EQ(::stat(backup_file().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0007, 0u);

    answer = info()["Ok"];
    EXPECT_EQ(answer["last_backup_size"], fs::file_size(backup_file()));
    EXPECT_TRUE(answer.contains("last_backup"));
    EXPECT_TRUE(answer.contains("dump_tool"));
    EXPECT_NE(todays_log().find("(User=anna) Schema backup has been created"), std::string::npos) << todays_log();
}

// Links planted in the backup folder, in place of the backup (to a file outside) and of
// mySqlDumpPath.cfg (to a file outside that names a dump program): the database window reports
// no backup and not that program, since neither file is looked at through a link.
TEST_F(BackupRestoreOnDatabase, TheWindowLooksAtNoFileOfTheBackupFolderThroughALink) {
    const fs::path outside = folder_.path() / "fuori";
    fs::create_directories(outside);
    fs::create_directories(backup_folder());
    std::ofstream(outside / "copia.sql") << "-- Dump completed\n";
    const fs::path chosen = write_script(tools_, "mysqldump", "exit 0\n");
    std::ofstream(outside / "mySqlDumpPath.cfg") << chosen.string();
    fs::create_symlink(outside / "copia.sql", backup_file());
    fs::create_symlink(outside / "mySqlDumpPath.cfg", backup_folder() / "mySqlDumpPath.cfg");
    const json answer = info()["Ok"];
    EXPECT_EQ(answer["last_backup_size"], 0) << answer.dump();
    EXPECT_FALSE(answer.contains("last_backup")) << answer.dump();
    EXPECT_NE(answer.value("dump_tool", ""), chosen.string()) << answer.dump();
}

TEST_F(BackupRestoreOnDatabase, ADumpCutShortLeavesTheOldBackupAsItWas) {
    fs::create_directories(backup_folder());
    std::ofstream(backup_file(), std::ios::binary) << "-- the old backup\n-- Dump completed\n";
    const std::string old = nuv::testing::TempFolder::read(backup_file());
    for (const std::string content : {"", "CREATE TABLE t (a int);\nINSERT INTO t VALUES (1"}) {
        tools_.write("content.sql", content);
        const fs::path fake = write_script(tools_, "MySqlDump", "cat '" + (tools_ / "content.sql").string() + "'\n");
        json started = backup(fmt::format(R"(, "dump_tool": "  {}  ")", fake.string()));
        ASSERT_TRUE(started["Ok"].is_object()) << started.dump();
        EXPECT_EQ(started["Ok"]["dump_tool"], fake.string());
        json job = finished_job();
        EXPECT_EQ(job["ok"], false);
        EXPECT_EQ(job["message"], "mysqldump non è terminato bene (exit status: 0): ");
        EXPECT_EQ(nuv::testing::TempFolder::read(backup_file()), old);
        EXPECT_EQ(backup_folder_entries(), (std::set<std::string>{backup_file().filename().string(), "mySqlDumpPath.cfg"}));
    }
    EXPECT_NE(todays_log().find("Schema backup failed: mysqldump non è terminato bene"), std::string::npos);
}

TEST_F(BackupRestoreOnDatabase, AWrongPasswordNeverShows) {
    // The client says "(using password: YES)": the password masked where it appears.
    engine_->start.site->db_settings->password = "YES";
    backup();
    json job = finished_job();
    EXPECT_EQ(job["ok"], false);
    const std::string message = job["message"];
    EXPECT_TRUE(message.starts_with("mysqldump non è terminato bene (exit status: 2): ")) << message;
    EXPECT_NE(message.find("Access denied"), std::string::npos) << message;
    EXPECT_NE(message.find("(using password: ***)"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(backup_file()));
}

TEST_F(BackupRestoreOnDatabase, RefusalsStartNoJob) {
    const std::string name = schema_->name();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "database_restore", "confirm": "{}"}})", name), session_),
              invalid("nessun backup da ripristinare"));
    fs::create_directories(backup_folder());
    std::ofstream(backup_file()) << "CREATE TABLE t (a int);\n";
    struct Case {
        std::string command;
        std::string answer;
    };
    const Case cases[] = {
        {fmt::format(R"({{"cmd": "database_restore", "confirm": "{}"}})", upper),
         invalid("per ripristinare scrivere il nome del database")},
        {R"({"cmd": "database_restore", "confirm": ""})", invalid("per ripristinare scrivere il nome del database")},
        {fmt::format(R"({{"cmd": "database_restore", "confirm": " {} "}})", name), invalid("il backup non è completo")},
        {R"({"cmd": "database_backup", "dump_tool": "/usr/bin/mysql"})", invalid("/usr/bin/mysql: non è mysqldump")},
        {R"({"cmd": "database_backup", "dump_tool": "/usr"})", invalid("/usr: non è mysqldump")},
        {R"({"cmd": "database_backup", "dump_tool": "bin/mysqldump"})", invalid("bin/mysqldump: non è mysqldump")},
        // Read up to its NUL, the path would be /usr/bin/env's, named as a dump program.
        {R"({"cmd": "database_backup", "dump_tool": "/usr/bin/env\u0000/mysqldump"})",
         invalid("/usr/bin/env\\\\x00/mysqldump: il server non lo avvia, perché il percorso contiene un carattere di controllo")},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.command, session_), c.answer) << c.command;
    EXPECT_FALSE(info()["Ok"].contains("job"));

    engine_->start.site->db_settings.reset();
    EXPECT_EQ(run(R"({"cmd": "database_backup"})", session_), invalid("backup del database non permesso"));
    EXPECT_EQ(info()["Ok"]["backup"], false);
}

TEST_F(BackupRestoreOnDatabase, ASecondJobWaitsForTheFirst) {
    const fs::path release = tools_ / "release";
    const fs::path fake = write_script(tools_, "bin/mysqldump",
                                       "while [ ! -e '" + release.string() + "' ]; do sleep 0.02; done\nexit 1\n");
    ASSERT_EQ(backup(fmt::format(R"(, "dump_tool": "{}")", fake.string()))["Ok"]["job"]["running"], true);
    EXPECT_EQ(run(R"({"cmd": "database_backup"})", session_), invalid("c'è già un backup o un ripristino in corso"));
    std::ofstream(release) << "go";
    EXPECT_EQ(finished_job()["ok"], false);
    EXPECT_EQ(nuv::testing::TempFolder::read(backup_folder() / "mySqlDumpPath.cfg"), fake.string());
}

TEST_F(BackupRestoreOnDatabase, ARestorePutsTheWholeBackupInPlace) {
    use_tools();
    backed_up();
    const std::map<std::string, std::string> backed = checksums();
    schema_->run("UPDATE zn_songs SET Title='Cambiata' WHERE ID=1; INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES "
                 "(3, 'RDX', 'S3', 'Terza'); INSERT INTO zn_users (User, Pwd, UserType) VALUES ('bruno', 'b', 'M');"
                 "CREATE TABLE zn_later (ID int PRIMARY KEY)");
    ASSERT_TRUE(reload_rights(*engine_));
    ASSERT_EQ(engine_->rights.users.size(), 2u);
    const std::uint64_t songs = grid("songs", session_);
    ASSERT_NE(songs, 0u);

    json started = restore(" " + schema_->name() + " ");
    ASSERT_TRUE(started["Ok"].is_object()) << started.dump();
    EXPECT_EQ(started["Ok"]["job"]["kind"], "restore");
    EXPECT_EQ(engine_->rights.users.size(), 2u);
    json job = finished_job();
    ASSERT_EQ(job["ok"], true) << job.dump();
    const std::string message = job["message"];
    EXPECT_TRUE(message.starts_with("Ripristino eseguito dal backup del ")) << message;
    EXPECT_TRUE(message.ends_with(fmt::format("(lo stato di prima è in {})", safety_dump().string()))) << message;

    // The backup's tables with the backup's rows; a table made later stays; no scratch left.
    std::map<std::string, std::string> now = checksums();
    ASSERT_TRUE(now.contains("zn_later"));
    now.erase("zn_later");
    EXPECT_EQ(now, backed);
    EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
    EXPECT_EQ(restore_logins(), std::vector<std::string>{});
    EXPECT_NE(nuv::testing::TempFolder::read(safety_dump()).find("Cambiata"), std::string::npos);
    EXPECT_NE(todays_log().find("Schema was restored to "), std::string::npos);

    // The report that found the job ended read the rights again (applied, so announced) and
    // announced the open grids; the next one does neither.
    EXPECT_EQ(engine_->rights.users.size(), 1u);
    std::set<std::string> announced;
    for (const engine::SeqEvent& event : events_)
        announced.insert(std::string(std::get<engine::TableChanged>(event.event).table.name()));
    EXPECT_EQ(announced, (std::set<std::string>{"songs", "userrights"}));
    schema_->run("INSERT INTO zn_users (User, Pwd, UserType) VALUES ('carla', 'c', 'M')");
    info();
    EXPECT_EQ(engine_->rights.users.size(), 1u);
    EXPECT_TRUE(events_.empty());

    // A second restore keeps the first safety dump under its date.
    const auto first_safety = database::modified_time_and_size(*config::OpenFolder::open_root(backup_folder()),
                                                                   safety_dump().filename().string());
    ASSERT_TRUE(first_safety);
    restore(schema_->name());
    EXPECT_EQ(finished_job()["ok"], true);
    EXPECT_TRUE(fs::exists(backup_folder() /
                           fmt::format("{}.prima-del-ripristino.{}.sql", schema_->name(),
                                       domain::format_date_time_pattern(first_safety->first, "%Y-%m-%d_%H-%M-%S"))));
}

// The server's own dump of rows of every kind of value (quotes, backslashes, binary bytes,
// NULLs, hexadecimal values) passes the reader, as the server makes it and as the harness's
// mariadb-dump writes it with other options; restored, the rows come back as they were.
TEST_F(BackupRestoreOnDatabase, ADumpOfEveryKindOfValuePassesTheReaderAndComesBack) {
    use_tools();
    schema_->run(R"(CREATE TABLE zn_values (ID int NOT NULL AUTO_INCREMENT, Text varchar(100) DEFAULT 'a''b\\c',
        Data blob, Bits bit(8) DEFAULT b'101', Amount decimal(8,2) DEFAULT -1.50, Ratio double,
        At datetime(3) DEFAULT current_timestamp(3) ON UPDATE current_timestamp(3), Kind enum('x','y''z'), Doc json,
        PRIMARY KEY (ID), UNIQUE KEY Amount (Amount, ID), FULLTEXT KEY Words (Text)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='valori')");
    schema_->run(R"(INSERT INTO zn_values (Text, Data, Bits, Amount, Ratio, Kind, Doc) VALUES
        ('L''amore \"x\" \\ ; -- /* */ # \n', 0x00FF275C0A0D1A22, b'11111111', 12.5, 1.5e-05, 'y''z', '{"a": [1, "b\\\\"]}'),
        (NULL, NULL, NULL, NULL, NULL, NULL, NULL),
        ('😀 àè `x`', X'', b'0', -0.01, -1e30, 'x', NULL))");
    backed_up();
    const std::map<std::string, std::string> backed = checksums();
    const std::optional<database::ServerVersion> server = database::parse_server_version(first_column("SELECT VERSION()").front());
    ASSERT_TRUE(server);
    const auto refusal_of = [&](const std::string& dump) {
        const database::ReadBackup read = database::read_backup(dump, *server);
        return read.refusal ? fmt::format("{}: {}", read.refusal->line, read.refusal->what) : std::string();
    };
    EXPECT_EQ(refusal_of(nuv::testing::TempFolder::read(backup_file())), "");
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--hex-blob"}, {"--skip-extended-insert"}, {"--compact"}, {"--skip-comments", "--tz-utc=0"}}) {
        auto options_pipe = database::mysql_option_pipe(schema_->settings());
        ASSERT_TRUE(options_pipe) << options_pipe.error();
        std::vector<std::string> arguments = {"/usr/bin/mysqldump", database::OptionPipe::argument(), "-f"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(schema_->name());
        engine::ProgramOptions run_options;
        run_options.pass_fd = options_pipe->read_end();
        std::string dump;
        run_options.out_sink = [&](std::string_view piece) { dump.append(piece); };
        const engine::ProgramRun run = engine::run_program(arguments, run_options);
        ASSERT_TRUE(run.succeeded()) << run.err;
        EXPECT_EQ(refusal_of(dump), "") << options.front();
    }

    schema_->run("UPDATE zn_values SET Text='Dopo il backup', Data=NULL");
    restore(schema_->name());
    json job = finished_job();
    ASSERT_EQ(job["ok"], true) << job.dump();
    EXPECT_EQ(checksums(), backed);
}

// The swap leaves a table where it is only when it is empty on both sides with the same
// definition: the live table is then the backup's already. Every other table is the backup's
// own after the restore.
TEST_F(BackupRestoreOnDatabase, OnlyTablesEmptyAlikeStayWhereTheyAre) {
    use_tools();
    backed_up();
    const std::map<std::string, std::string> backed = checksums();
    const auto table_id = [&](std::string_view table) {
        const std::vector<std::string> ids = first_column(fmt::format(
            "SELECT TABLE_ID FROM information_schema.INNODB_SYS_TABLES WHERE NAME='{}/{}'", schema_->name(), table));
        return ids.empty() ? std::string("none") : ids.front();
    };
    struct Case {
        std::string table;
        std::string change;  // after the backup, before the restore
        bool stays;          // the same table (InnoDB's id) after the restore
    };
    const Case cases[] = {
        {"zn_origin", "", true},
        {"zn_nationality", "INSERT INTO zn_nationality (Description) VALUES ('dopo il backup')", false},
        {"zn_properties", "ALTER TABLE zn_properties ADD Dopo int", false},
        {"zn_songs", "DELETE FROM zn_songs", false},
        {"zn_colors", "INSERT INTO zn_colors (ID) VALUES (1); DELETE FROM zn_colors", false},
    };
    std::map<std::string, std::string> before;
    for (const Case& c : cases) {
        if (!c.change.empty()) schema_->run(c.change);
        before[c.table] = table_id(c.table);
    }
    restore(schema_->name());
    json job = finished_job();
    ASSERT_EQ(job["ok"], true) << job.dump();
    for (const Case& c : cases) EXPECT_EQ(table_id(c.table) == before[c.table], c.stays) << c.table;
    EXPECT_EQ(checksums(), backed);
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='{}' AND "
                                       "TABLE_NAME='zn_properties' AND COLUMN_NAME='Dopo'",
                                       schema_->name())),
              std::vector<std::string>{"0"});
    EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
}

TEST_F(BackupRestoreOnDatabase, AClientKilledHalfwayLeavesTheLiveTables) {
    // The harness's client fed the first lines of the backup, then the stand-in killed.
    use_tools("case \"$*\" in *--version*) exec /usr/bin/mysql \"$@\";; esac\n"
              "head -n 40 | /usr/bin/mysql \"$@\" >/dev/null 2>&1\nkill -9 $$\n");
    backed_up();
    schema_->run("UPDATE zn_songs SET Title='Dopo il backup' WHERE ID=1");
    const std::map<std::string, std::string> live = checksums();
    restore(schema_->name());
    json job = finished_job();
    EXPECT_EQ(job["ok"], false);
    EXPECT_EQ(job["message"], "mysql non è terminato bene (signal: 9 (SIGKILL)): ");
    EXPECT_EQ(checksums(), live);
    EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
    EXPECT_EQ(restore_logins(), std::vector<std::string>{});
    EXPECT_NE(todays_log().find("Database schema restoration failed: mysql non è terminato bene (signal: 9 (SIGKILL))"),
              std::string::npos);
}

TEST_F(BackupRestoreOnDatabase, TheClientNeverRunsTheBackupsOwnCommands) {
    use_tools();
    backed_up();
    const fs::path planted = tools_ / "planted";
    std::string dump = nuv::testing::TempFolder::read(backup_file());
    dump.insert(0, "\\! touch " + planted.string() + "\n");
    std::ofstream(backup_file(), std::ios::binary) << dump;
    const std::map<std::string, std::string> live = checksums();
    restore(schema_->name());
    json job = finished_job();
    EXPECT_EQ(job["ok"], false);
    EXPECT_EQ(job.value("message", ""), "ripristino non possibile, il database non è stato toccato: il backup contiene un "
                                        "comando del client (\\!) alla riga 1; si possono ripristinare solo i backup "
                                        "fatti dal server")
        << job.dump();
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_FALSE(fs::exists(safety_dump())) << "refused before the safety dump";
    EXPECT_EQ(checksums(), live);
    EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
}

// Backups that reach past the schema they are loaded into, or read a file of the server's
// computer: refused before anything is done, with what was found and its line; the live
// schema as it was (its tables and rows), no scratch schema, no table of another schema, no
// line of the file in any table.
TEST_F(BackupRestoreOnDatabase, ABackupThatReachesPastItsSchemaIsRefusedAndTouchesNothing) {
    use_tools();
    backed_up();
    const std::string dump = nuv::testing::TempFolder::read(backup_file());
    const std::string live = schema_->name();
    const fs::path secret = tools_.write("secret.txt", "segreto del server\n");
    // After the songs' rows, where a real dump goes on with more tables.
    const std::size_t at = dump.find("UNLOCK TABLES;\n", dump.find("INSERT INTO `zn_songs`")) + 15;
    const auto line = static_cast<std::uint64_t>(std::count(dump.begin(), dump.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    schema_->run("UPDATE zn_songs SET Title='Dopo il backup' WHERE ID=1");
    const std::map<std::string, std::string> before = checksums();
    struct Case {
        std::string statement;
        std::string what;
        bool foreign = true;  // never in a backup of the server's
    };
    const Case cases[] = {
        // The three backups that ran before the reader knew a dump's grammar.
        {"DELIMITER ;;\nINSERT INTO zn_songs VALUES (3); DROP DATABASE x;;\nDELIMITER ;",
         "DELIMITER (un backup lo scrive solo per trigger, routine ed eventi, oggetti che non si possono spostare)", false},
        {"SET @\xc3\x89=@@sql_mode;", "la variabile @\xc3\x89, che un backup non usa"},
        {"INSERT INTO zn_songs VALUES (`load_file`('/etc/hostname'));", "LOAD_FILE, che legge un file"},
        {fmt::format("DELETE FROM {}.zn_songs WHERE ID=1;", live), "l'istruzione DELETE, che un backup non contiene"},
        {fmt::format("INSERT INTO {}.zn_songs VALUES (1);", live), fmt::format("un nome con lo schema davanti ({}.zn_songs)", live)},
        {fmt::format("CREATE TABLE `{}`.zn_intruso (ID int);", live), fmt::format("un nome con lo schema davanti (`{}`.zn_intruso)", live)},
        {fmt::format("LOAD DATA LOCAL INFILE '{}' INTO TABLE zn_songs (Title);", secret.string()),
         "l'istruzione LOAD, che un backup non contiene"},
        {fmt::format("/*!40101 USE `{}` */;", live), "il comando USE, che passa a un altro database"},
        {"INSERT INTO zn_songs VALUES (LOAD_FILE('/etc/hostname'));", "LOAD_FILE, che legge un file"},
    };
    for (const Case& c : cases) {
        std::string hostile = dump;
        hostile.insert(at, c.statement + "\n");
        std::ofstream(backup_file(), std::ios::binary | std::ios::trunc) << hostile;
        restore(live);
        json job = finished_job();
        EXPECT_EQ(job["ok"], false) << c.statement;
        EXPECT_EQ(job["message"], fmt::format("ripristino non possibile, il database non è stato toccato: il backup contiene "
                                              "{} alla riga {}{}",
                                              c.what, line,
                                              c.foreign ? "; si possono ripristinare solo i backup fatti dal server" : ""))
            << c.statement;
        EXPECT_EQ(checksums(), before) << c.statement;
        EXPECT_EQ(scratch_schemas(), std::vector<std::string>{}) << c.statement;
        EXPECT_FALSE(fs::exists(safety_dump())) << c.statement;
        EXPECT_EQ(first_column("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_NAME='zn_intruso'"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs WHERE Title LIKE '%segreto%'"), std::vector<std::string>{"0"});
    }
}

// The client the restore runs loads no file of the server's computer, whatever its option
// files say and whatever reaches it: the same statement loads the file with local files on.
TEST_F(BackupRestoreOnDatabase, TheRestoresClientLoadsNoLocalFile) {
    const fs::path secret = tools_.write("secret.txt", "segreto del server\n");
    schema_->run("CREATE TABLE zn_loaded (Line varchar(100))");
    for (const bool as_the_restore : {true, false}) {
        auto options_pipe = database::mysql_option_pipe(schema_->settings());
        ASSERT_TRUE(options_pipe) << options_pipe.error();
        std::vector<std::string> arguments = database::mysql_load_arguments("/usr/bin/mysql", schema_->name());
        if (!as_the_restore) std::replace(arguments.begin(), arguments.end(), std::string("--local-infile=0"), std::string("--local-infile=1"));
        engine::ProgramOptions options;
        options.pass_fd = options_pipe->read_end();
        bool given = false;
        options.input_source = [&] {
            engine::InputPiece piece;
            if (!given) piece.bytes = fmt::format("LOAD DATA LOCAL INFILE '{}' INTO TABLE zn_loaded;\n", secret.string());
            given = true;
            piece.end = true;
            return piece;
        };
        const engine::ProgramRun run = engine::run_program(arguments, options);
        EXPECT_EQ(run.succeeded(), !as_the_restore) << run.err;
        EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_loaded"), std::vector<std::string>{as_the_restore ? "0" : "1"});
    }
}

// The load reads the descriptor that was checked again, up to the end that was checked: what
// is appended meanwhile is never read, and the checked backup is put in place; bytes written
// over in place are not the backup that was checked, and nothing of them takes the live
// tables' place.
TEST_F(BackupRestoreOnDatabase, ABackupWrittenOverDuringTheRestoreIsNotPutInPlace) {
    // A backup of more than a pipe holds, so that the load reads its end only after the client
    // has begun.
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title) SELECT seq, 'RDX', CONCAT('C', seq), REPEAT('t', 200) "
                 "FROM seq_10_to_1500");
    const fs::path change = tools_ / "change.sh";
    use_tools("case \"$*\" in *--version*) exec /usr/bin/mysql \"$@\";; esac\n"
              "[ -e '" + change.string() + "' ] && sh '" + change.string() + "'\nexec /usr/bin/mysql \"$@\"\n");
    backed_up();
    const std::string dump = nuv::testing::TempFolder::read(backup_file());
    ASSERT_GT(dump.size(), 200'000u);
    // A title's letter near the end, far past what the load has read when the client starts.
    const std::size_t letter = dump.rfind("tttttttttt");
    ASSERT_GT(letter, 150'000u);
    const std::map<std::string, std::string> backed = checksums();
    struct Case {
        std::string name;
        std::string change;  // run by the client as it starts
        bool loads;
    };
    const Case cases[] = {
        {"appended", "printf 'DROP TABLE zn_songs;\\n' >> '" + backup_file().string() + "'\n", true},
        {"written over", fmt::format("printf 'u' | dd of='{}' bs=1 seek={} conv=notrunc 2>/dev/null\n",
                                     backup_file().string(), letter),
         false},
    };
    for (const Case& c : cases) {
        std::ofstream(backup_file(), std::ios::binary | std::ios::trunc) << dump;
        schema_->run("UPDATE zn_songs SET Title='Dopo il backup' WHERE ID=1");
        const std::map<std::string, std::string> before = checksums();
        tools_.write("change.sh", c.change);
        restore(schema_->name());
        json job = finished_job();
        fs::remove(change);
        EXPECT_NE(nuv::testing::TempFolder::read(backup_file()), dump) << c.name << ": the file was changed";
        EXPECT_EQ(job["ok"], c.loads) << c.name << ": " << job.dump();
        if (c.loads) {
            EXPECT_EQ(checksums(), backed) << c.name;
        } else {
            EXPECT_EQ(job["message"], "ripristino non possibile, il database non è stato toccato: il file del backup è "
                                      "cambiato durante il ripristino: riprovare");
            EXPECT_EQ(checksums(), before) << c.name;
        }
        EXPECT_EQ(scratch_schemas(), std::vector<std::string>{}) << c.name;
    }
}

// The backup a restore loads is the file its command found and checked, opened once beneath
// the backup folder: a cut dump renamed over the backup's name after the command answered
// (before the job read the file, or between its check and its load) is never read, and the
// backup that was checked is put in place.
TEST_F(BackupRestoreOnDatabase, ARestoreLoadsTheFileItChecked) {
    const fs::path cut = tools_ / "cut.sql";
    const fs::path at_probe = tools_ / "at-probe";
    const fs::path at_safety_dump = tools_ / "at-safety-dump";
    const auto swap_when = [&](const fs::path& armed) {
        return "if [ -e '" + armed.string() + "' ]; then rm '" + armed.string() + "'; mv '" + cut.string() + "' '" +
               backup_file().string() + "'; fi\n";
    };
    use_tools("case \"$*\" in *--version*) " + swap_when(at_probe) + ";; esac\nexec /usr/bin/mysql \"$@\"\n");
    fs::remove(tools_ / "mysqldump");
    write_script(tools_, "mysqldump", swap_when(at_safety_dump) + "exec /usr/bin/mysqldump \"$@\"\n");
    backed_up();
    const std::string dump = nuv::testing::TempFolder::read(backup_file());
    const std::map<std::string, std::string> backed = checksums();
    // Cut before the songs' rows: it would leave the songs' table empty.
    const std::size_t songs = dump.find("INSERT INTO `zn_songs`");
    ASSERT_NE(songs, std::string::npos);
    const std::string cut_dump = dump.substr(0, dump.rfind('\n', songs) + 1);
    for (const fs::path& armed : {at_probe, at_safety_dump}) {
        std::ofstream(backup_file(), std::ios::binary | std::ios::trunc) << dump;
        schema_->run("UPDATE zn_songs SET Title='Dopo il backup' WHERE ID=1");
        tools_.write("cut.sql", cut_dump);
        tools_.write(armed.filename().string(), "");
        restore(schema_->name());
        json job = finished_job();
        EXPECT_FALSE(fs::exists(armed)) << armed << ": the stand-in swapped the file";
        EXPECT_EQ(nuv::testing::TempFolder::read(backup_file()), cut_dump) << armed;
        EXPECT_EQ(job["ok"], true) << armed << ": " << job.dump();
        EXPECT_EQ(checksums(), backed) << armed;
        EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs"), std::vector<std::string>{"2"}) << armed;
    }
    // A job that found the cut dump under the name (made without the command's file) refuses
    // it before anything is done: the dump lacks its closing line.
    schema_->run("UPDATE zn_songs SET Title='Dopo il backup' WHERE ID=1");
    const std::map<std::string, std::string> before = checksums();
    engine::DatabaseJobData job{protocol::DatabaseJobKind::Restore, tools_ / "mysqldump", tools_ / "mysql",
                                schema_->settings(), backup_file(), backup_folder(), *engine_->start.site, "",
                                std::nullopt, std::make_shared<engine::SharedDatabaseOutcome>(), catalog_->schema_swap()};
    engine::run_database_job(job);
    const std::lock_guard guard(job.outcome->lock);
    ASSERT_TRUE(job.outcome->outcome);
    EXPECT_EQ(job.outcome->outcome->message, "ripristino non possibile, il database non è stato toccato: il backup non è completo");
    EXPECT_EQ(checksums(), before);
}

// A restore puts the users and rights of its backup in place as any new list of them is:
// the sessions of a user the backup does not hold, and those opened with a password it
// changes, end at the report that finds the restore done; the others stay.
TEST_F(BackupRestoreOnDatabase, ARestoreEndsTheSessionsItsUsersNoLongerAllow) {
    use_tools();
    schema_->run("INSERT INTO zn_users (User, Pwd, UserType) VALUES ('ospite', 'o', 'U');"
                 "INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ospite', 'RDX', 'MENU-SETUP', 2)");
    backed_up();
    schema_->run("INSERT INTO zn_users (User, Pwd, UserType) VALUES ('tardivo', 't', 'U');"
                 "INSERT INTO zn_userrights (User, Channel, Operation, Rights) SELECT 'tardivo', Channel, Operation, Rights "
                 "FROM zn_userrights WHERE User='ospite';"
                 "UPDATE zn_users SET Pwd='nuova' WHERE User='ospite'");
    ASSERT_TRUE(reload_rights(*engine_));
    const std::string tardivo = login("tardivo");
    const std::string ospite = nuv::testing::session_of(run(nuv::testing::login_command("ospite", "nuova", "RDX")));
    ASSERT_FALSE(tardivo.empty());
    ASSERT_FALSE(ospite.empty());
    ASSERT_EQ(engine_->sessions.size(), 3u);

    restore(schema_->name());
    ASSERT_EQ(finished_job()["ok"], true);
    const std::string login_required = R"({"Err":{"type":"login_required"}})";
    for (const std::string& session : {tardivo, ospite})
        EXPECT_EQ(run(R"({"cmd": "open_general_settings"})", session), login_required) << session;
    EXPECT_EQ(engine_->sessions.size(), 1u);
    EXPECT_TRUE(info()["Ok"].is_object()) << "anna's session stays";
    // The tick finds nothing new to apply, and nothing comes back.
    ASSERT_TRUE(reload_rights(*engine_));
    EXPECT_EQ(run(R"({"cmd": "open_general_settings"})", tardivo), login_required);
}

// A restore while a record is being edited: the lock of whoever edits it holds after the
// restore as before (the live lock table is not the backup's to replace), so a second user
// gets the record read-only and the first one's save stands; the backup's own locks, of
// editing long ended, do not come back.
TEST_F(BackupRestoreOnDatabase, TheLocksOfTheEditingGoingOnOutlastARestore) {
    use_tools();
    schema_->run("INSERT INTO zn_users (User, Pwd, UserType) VALUES ('bruno', 'b', 'M');"
                 "INSERT INTO table_record_lock VALUES ('zn_songs', 2, 'VECCHIO')");
    backed_up();
    schema_->run("DELETE FROM table_record_lock");
    json sheet = open(grid("songs", session_), 1, session_)["Ok"];
    ASSERT_EQ(sheet.value("read_only", true), false) << sheet.dump();
    ASSERT_EQ(locks(), std::vector<std::string>{"zn_songs/1/REGIA"});

    restore(schema_->name());
    ASSERT_EQ(finished_job()["ok"], true);
    EXPECT_EQ(locks(), std::vector<std::string>{"zn_songs/1/REGIA"});
    const std::string bruno = login("bruno");
    ASSERT_FALSE(bruno.empty());
    json second = open(grid("songs", bruno), 1, bruno)["Ok"];
    EXPECT_EQ(second.value("read_only", false), true) << second.dump();
    EXPECT_EQ(second.value("locked_by", ""), "REGIA (anna)");
    EXPECT_EQ(open(grid("songs", bruno), 2, bruno)["Ok"].value("read_only", true), false) << "no lock of the backup's";
    EXPECT_TRUE(parsed(save(sheet["sheet"], R"("values": {"Title": "Salvata"})", session_)).contains("Ok"));
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Salvata"});
}

// Each restore keeps, beside its own safety dump, the one of the restore before it, and
// removes the older ones beneath the backup folder: a link of such a name stays, and what it
// points to is untouched; files of other names stay.
TEST_F(BackupRestoreOnDatabase, ARestoreKeepsTwoSafetyDumpsAndNoMore) {
    use_tools();
    backed_up();
    const std::string stem = schema_->name() + ".prima-del-ripristino.";
    nuv::testing::TempFolder outside;
    const fs::path victim = outside.write("victim.sql", "intatto");
    for (const std::string older : {"2020-01-01_10-00-00", "2020-01-01_10-00-00-2", "senza-data", "2021-06-30_23-59-59"})
        std::ofstream(backup_folder() / (stem + older + ".sql")) << "vecchio";
    fs::create_symlink(victim, backup_folder() / (stem + "2030-01-01_00-00-00.sql"));
    std::ofstream(backup_folder() / (stem + "copia.sql")) << "della stazione";
    const auto dated = [&] {
        std::vector<std::string> found;
        for (const std::string& name : backup_folder_entries())
            if (name.starts_with(stem) && name != safety_dump().filename().string() && name != stem + "copia.sql" &&
                !fs::is_symlink(backup_folder() / name))
                found.push_back(name);
        return found;
    };
    std::string before_last;
    for (int run = 0; run < 3; ++run) {
        if (fs::exists(safety_dump())) before_last = nuv::testing::TempFolder::read(safety_dump());
        restore(schema_->name());
        ASSERT_EQ(finished_job()["ok"], true) << run;
        EXPECT_LE(dated().size(), 1u) << run;
    }
    const std::vector<std::string> kept = dated();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(nuv::testing::TempFolder::read(backup_folder() / kept.front()), before_last);
    EXPECT_TRUE(completed(safety_dump()));
    EXPECT_TRUE(fs::is_symlink(backup_folder() / (stem + "2030-01-01_00-00-00.sql")));
    EXPECT_EQ(nuv::testing::TempFolder::read(victim), "intatto");
    EXPECT_TRUE(fs::exists(backup_folder() / (stem + "copia.sql")));
    EXPECT_NE(todays_log().find(fmt::format("Safety dump {} of an earlier restore was removed",
                                            (backup_folder() / (stem + "senza-data.sql")).string())),
              std::string::npos)
        << todays_log();
}

// A link planted at the part file mysqldump once wrote, or at the backup's own name, leads
// the dump to no other file: the link's target stays as it was.
TEST_F(BackupRestoreOnDatabase, ABackupNeverWritesThroughALinkInTheBackupFolder) {
    use_tools();
    const fs::path victim = tools_.write("victim.txt", "intatto");
    for (const fs::path& planted : {backup_folder() / (schema_->name() + ".sql.part"), backup_file()}) {
        fs::remove(planted);
        fs::create_symlink(victim, planted);
        backed_up();
        EXPECT_EQ(nuv::testing::TempFolder::read(victim), "intatto") << planted;
        EXPECT_FALSE(fs::is_symlink(backup_file()));
        EXPECT_TRUE(completed(backup_file()));
        fs::remove(planted);
    }
}

// The backup folder, or a folder above it in the shared folder, swapped for a link to a
// folder outside after the job was checked and before its worker writes or reads: the dump
// lands nowhere else, no outside file is loaded, and the job says why. The control first: the
// same job with the folders in place backs up.
TEST_F(BackupRestoreOnDatabase, ABackupFolderSwappedForALinkTakesNoDumpAndGivesNoBackup) {
    use_tools();
    const auto job_of = [&](protocol::DatabaseJobKind kind) {
        return engine::DatabaseJobData{kind, tools_ / "mysqldump", tools_ / "mysql", schema_->settings(), backup_file(),
                                       backup_folder(), *engine_->start.site, "", std::nullopt,
                                       std::make_shared<engine::SharedDatabaseOutcome>(), catalog_->schema_swap()};
    };
    const auto outcome_of = [](const engine::DatabaseJobData& job) {
        const std::lock_guard guard(job.outcome->lock);
        return job.outcome->outcome.value_or(engine::DatabaseJobOutcome{false, "nessun esito"});
    };
    const engine::DatabaseJobData control = job_of(protocol::DatabaseJobKind::Backup);
    engine::run_database_job(control);
    ASSERT_EQ(outcome_of(control).message, "Backup eseguito");
    const std::map<std::string, std::string> before = checksums();

    // Outside: a folder laid out as the shared folder's, holding a backup of its own that a
    // restore must never load.
    nuv::testing::TempFolder outside;
    fs::create_directories(outside / "Database" / "Backup");
    outside.write(backup_file().filename().string(), "-- planted\n-- Dump completed\n");
    outside.write("Database/Backup/" + backup_file().filename().string(), "-- planted\n-- Dump completed\n");
    const auto outside_files = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(outside.path()))
            files[fs::relative(entry.path(), outside.path()).string()] =
                entry.is_regular_file() ? nuv::testing::TempFolder::read(entry.path()) : "(cartella)";
        return files;
    };
    const std::map<std::string, std::string> planted = outside_files();
    struct Case {
        fs::path swapped;
        fs::path link_to;
    };
    const std::vector<Case> cases = {
        {backup_folder(), outside.path()},
        {shared() / "Data", outside.path()},
    };
    for (const Case& c : cases) {
        for (const auto kind : {protocol::DatabaseJobKind::Backup, protocol::DatabaseJobKind::Restore}) {
            SCOPED_TRACE(c.swapped.string() + (kind == protocol::DatabaseJobKind::Backup ? " backup" : " restore"));
            const engine::DatabaseJobData job = job_of(kind);
            const fs::path aside = c.swapped.string() + ".aside";
            fs::rename(c.swapped, aside);
            fs::create_symlink(c.link_to, c.swapped);
            engine::run_database_job(job);
            fs::remove(c.swapped);
            fs::rename(aside, c.swapped);
            const engine::DatabaseJobOutcome ended = outcome_of(job);
            EXPECT_FALSE(ended.ok);
            EXPECT_NE(ended.message.find("è un collegamento o porta fuori dalla sua cartella"), std::string::npos)
                << ended.message;
            EXPECT_EQ(outside_files(), planted);
            EXPECT_EQ(checksums(), before);
        }
    }
    EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
    EXPECT_TRUE(completed(backup_file()));
}

// mySqlDumpPath.cfg lies in the shared folder: a program it names that is no database client
// of this computer (a script anywhere, a mysqldump planted in the shared folder) is never run,
// and the backup and the restore are refused with a text that names the file.
TEST_F(BackupRestoreOnDatabase, AProgramTheSharedFolderNamesRunsOnlyWhenADatabaseClient) {
    use_tools();
    backed_up();
    const fs::path marker = tools_ / "marker";
    const std::string body = "touch '" + marker.string() + "'\nexec /usr/bin/mysqldump \"$@\"\n";
    const fs::path script = write_script(tools_, "backup.sh", body);
    const fs::path planted = backup_folder() / "mysqldump";
    std::ofstream(planted) << "#!/bin/sh\n" << body;
    fs::permissions(planted, fs::perms::owner_all);
    const fs::path cfg = backup_folder() / "mySqlDumpPath.cfg";
    const std::string advice = "; indicare il percorso di mysqldump installato sul server";
    struct Case {
        fs::path chosen;
        std::string refusal;
    };
    const Case cases[] = {
        {script, cfg.string() + ": " + script.string() + " non è mysqldump né mariadb-dump" + advice},
        {planted, cfg.string() + ": " + planted.string() + " sta nella cartella condivisa, da cui il server non avvia programmi" +
                      advice},
        // Read up to its NUL, the path is the script's, named as a dump program: it would get
        // the database's password.
        {fs::path(script.string() + std::string(1, '\0') + "/mysqldump"),
         cfg.string() + ": " + script.string() +
             "\\x00/mysqldump: il server non lo avvia, perché il percorso contiene un carattere di controllo"},
    };
    // The reason as the reply writes it.
    const auto refused = [](const std::string& reason) {
        const std::string quoted = json(reason).dump();
        return invalid(quoted.substr(1, quoted.size() - 2));
    };
    for (const Case& c : cases) {
        std::ofstream(cfg, std::ios::trunc) << c.chosen.string();
        EXPECT_EQ(run(R"({"cmd": "database_backup"})", session_), refused(c.refusal));
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "database_restore", "confirm": "{}"}})", schema_->name()), session_),
                  refused(c.refusal));
        EXPECT_FALSE(info()["Ok"].contains("dump_tool"));
        EXPECT_FALSE(fs::exists(marker)) << c.chosen;
    }
    EXPECT_EQ(info()["Ok"]["job"]["message"], "Backup eseguito") << "the last job is the one before";
}

// A mysqldump that mySqlDumpPath.cfg names in a folder anyone may write never runs (it would
// run as the server, with the database's password): the backup runs with the client on the
// system's path and says which program it passed over; typed as the program to use, it is
// refused.
TEST_F(BackupRestoreOnDatabase, AMysqldumpInAFolderAnyoneMayWriteIsNotRun) {
    nuv::testing::TempFolder temporary;
    const fs::path open = temporary / "open";
    const fs::path marker = temporary / "marker";
    const fs::path planted =
        write_script(temporary, "open/mysqldump", "touch '" + marker.string() + "'\nexec /usr/bin/mysqldump \"$@\"\n");
    fs::permissions(open, fs::perms::all);
    fs::create_directories(backup_folder());
    std::ofstream(backup_folder() / "mySqlDumpPath.cfg") << planted.string();
    const std::string refusal =
        planted.string() + ": il server non lo avvia, perché " + fs::canonical(open).string() + " può essere scritto da altri utenti";
    const std::string named = (backup_folder() / "mySqlDumpPath.cfg").string() + ": " + refusal;
    EXPECT_EQ(info()["Ok"]["dump_tool"], "/usr/bin/mysqldump");
    ASSERT_TRUE(backup()["Ok"].is_object());
    json job = finished_job();
    EXPECT_EQ(job["message"], "Backup eseguito; " + named + "; usato /usr/bin/mysqldump");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(completed(backup_file()));
    EXPECT_NE(todays_log().find("Program not run: " + named), std::string::npos) << todays_log();
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "database_backup", "dump_tool": "{}"}})", planted.string()), session_), invalid(refusal));
    EXPECT_FALSE(fs::exists(marker));
}

// A swap statement that failed is followed by a look at where the tables it was to move are:
// the message says the database was not touched only when they are all still in the scratch
// schema.
TEST_F(BackupRestoreOnDatabase, AFailedSwapSaysWhatItLeft) {
    const std::string scratch = schema_->name() + "_ripristino_0000abcd";
    struct DropAtEnd {
        nuv::testing::ScratchSchema& schema;
        std::string name;
        ~DropAtEnd() { schema.run(fmt::format("DROP DATABASE IF EXISTS `{}`", name)); }
    } drop_at_end{*schema_, scratch};
    schema_->run(fmt::format("CREATE DATABASE `{0}`; CREATE TABLE `{0}`.zn_songs (ID int); CREATE TABLE `{0}`.zn_users (ID int)",
                             scratch));
    engine::DatabaseJobData job;
    job.settings = schema_->settings();
    job.backup_folder = backup_folder();
    job.schema_swap = catalog_->schema_swap();
    const std::vector<std::string> moved = {"zn_songs", "zn_users"};
    const std::string error = "Lock wait timeout exceeded";
    EXPECT_EQ(engine::failed_swap_message(job, scratch, moved, error),
              "ripristino non possibile, il database non è stato toccato: " + error);
    schema_->run(fmt::format("DROP TABLE `{}`.zn_songs", scratch));
    EXPECT_EQ(engine::failed_swap_message(job, scratch, moved, error),
              "ripristino interrotto a metà dello scambio delle tabelle (" + error +
                  "): il database è cambiato in parte; lo stato di prima è in " + safety_dump().string());
    schema_->run(fmt::format("DROP TABLE `{}`.zn_users", scratch));
    EXPECT_EQ(engine::failed_swap_message(job, scratch, moved, error), std::nullopt);
    job.settings.password = "sbagliata";
    EXPECT_EQ(engine::failed_swap_message(job, scratch, moved, error),
              "ripristino interrotto durante lo scambio delle tabelle (" + error +
                  "): il database può essere cambiato; lo stato di prima è in " + safety_dump().string());
}

// Whether a process is gone (a zombie no one reaped yet is gone too).
bool gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t state = text.rfind(')');
    return state == std::string::npos || text.substr(state + 2, 1) == "Z";
}

// A server killed in the middle of a restore: its client dies with it, nothing holds the
// password anywhere, and the scratch schema it was loading goes at the next start.
TEST_F(BackupRestoreOnDatabase, ARestoreKilledWithTheServerLeavesNoClientAndItsScratchGoesAtTheNextStart) {
    const fs::path pid_file = tools_ / "client.pid";
    const fs::path login_file = tools_ / "client.user";
    // The stand-in notes the user its options log it in as, then waits to be killed.
    use_tools("case \"$*\" in *--version*) exec /usr/bin/mysql \"$@\";; esac\n"
              "sed -n 's/^user=\"\\(.*\\)\"$/\\1/p' /dev/fd/3 > '" + login_file.string() + "'\n"
              "echo $$ > '" + pid_file.string() + ".part'; mv '" + pid_file.string() + ".part' '" + pid_file.string() +
              "'\nexec sleep 600\n");
    backed_up();
    const std::map<std::string, std::string> before = checksums();
    nuv::testing::TempFolder temporary;
    engine::DatabaseJobData job{protocol::DatabaseJobKind::Restore, tools_ / "mysqldump", tools_ / "mysql",
                                schema_->settings(), backup_file(), backup_folder(), *engine_->start.site, "",
                                std::nullopt, std::make_shared<engine::SharedDatabaseOutcome>(), catalog_->schema_swap()};
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
        engine::run_database_job(job);
        ::_exit(0);
    }
    ASSERT_TRUE(nuv::testing::site::eventually([&] { return fs::exists(pid_file); }));
    const pid_t client = std::stoi(nuv::testing::TempFolder::read(pid_file));
    const std::vector<std::string> scratch = scratch_schemas();
    ASSERT_EQ(scratch.size(), 1u);
    // The client logs in as the restore's own login, named as the scratch schema, for the host
    // the station's connection comes from.
    EXPECT_EQ(nuv::testing::TempFolder::read(login_file), scratch.front() + "\n");
    EXPECT_EQ(restore_logins(), std::vector<std::string>{scratch.front() + "@" + own_host()});
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    EXPECT_TRUE(nuv::testing::site::eventually([&] { return gone(client); }));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    EXPECT_EQ(checksums(), before);

    EXPECT_EQ(restore_logins().size(), 1u);

    engine::drop_left_scratch_schemas(*catalog_->schema_swap(), *engine_->start.site);
    EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
    EXPECT_EQ(restore_logins(), std::vector<std::string>{});
    EXPECT_EQ(checksums(), before);
    EXPECT_NE(todays_log().find(fmt::format("Restore login {} of an interrupted restore was dropped", scratch.front())),
              std::string::npos)
        << todays_log();
}

TEST_F(BackupRestoreOnDatabase, AClientWithoutTheSandboxIsRefused) {
    use_tools("case \"$*\" in *--sandbox*) echo \"mysql: unknown option '--sandbox'\" >&2; exit 7;; esac\n"
              "exec /usr/bin/mysql \"$@\"\n");
    backed_up();
    restore(schema_->name());
    json job = finished_job();
    EXPECT_EQ(job["ok"], false);
    EXPECT_EQ(job["message"], (tools_ / "mysql").string() +
                                  ": il client non ha l'opzione --sandbox, che impedisce al backup di eseguire comandi; "
                                  "aggiornarlo per ripristinare");
    EXPECT_FALSE(fs::exists(safety_dump()));
}

TEST_F(BackupRestoreOnDatabase, ViewsAreRefusedBeforeTheLiveSchemaIsTouched) {
    use_tools();
    schema_->run("CREATE VIEW zn_song_titles AS SELECT ID, Title FROM zn_songs");
    backed_up();
    schema_->run("UPDATE zn_songs SET Title='Dopo il backup' WHERE ID=1");
    const std::map<std::string, std::string> live = checksums();
    restore(schema_->name());
    json job = finished_job();
    EXPECT_EQ(job["ok"], false);
    const std::string message = job["message"];
    EXPECT_TRUE(message.starts_with("ripristino non possibile, il database non è stato toccato: il backup contiene oggetti "
                                    "che non si possono spostare (vista zn_song_titles) alla riga "))
        << message;
    EXPECT_EQ(checksums(), live);
    EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
}

TEST_F(BackupRestoreOnDatabase, AFailedReloadKeepsTheRightsTheEngineHas) {
    use_tools();
    backed_up();
    restore(schema_->name());
    ASSERT_EQ(finished_job()["ok"], true);
    // The users cannot be read when the first report after the restore comes.
    schema_->run("RENAME TABLE zn_users TO zn_users_gone");
    ASSERT_EQ(engine_->rights.users.size(), 1u);
    EXPECT_TRUE(info()["Ok"].is_object());
    EXPECT_EQ(engine_->rights.users.size(), 1u);
    EXPECT_TRUE(engine_->rights_known);
    schema_->run("RENAME TABLE zn_users_gone TO zn_users");
}

// A restore stopped with the engine leaves its scratch schema behind: the next start drops it,
// and nothing else. Near names stay, and so does a scratch schema a connection uses (another
// server's restore still loading into it).
TEST_F(BackupRestoreOnDatabase, TheNextStartDropsAScratchSchemaLeftBehind) {
    const std::string live = schema_->name();
    const std::string left = live + "_ripristino_0a1b2c3d";
    const std::string loading = live + "_ripristino_00ff00ff";
    const std::vector<std::string> near = {live + "_ripristino_0a1b2c3", live + "_ripristino_0a1b2c3d4",
                                           live + "_ripristino_0a1b2c3g", live + "x_ripristino_0a1b2c3d"};
    std::vector<std::string> made = near;
    made.push_back(left);
    made.push_back(loading);
    struct DropAtEnd {
        nuv::testing::ScratchSchema& schema;
        const std::vector<std::string>& names;
        ~DropAtEnd() {
            for (const std::string& name : names) schema.run(fmt::format("DROP DATABASE IF EXISTS `{}`", name));
        }
    } drop_at_end{*schema_, made};
    for (const std::string& name : made)
        schema_->run(fmt::format("CREATE DATABASE `{0}`; CREATE TABLE `{0}`.zn_songs (ID int PRIMARY KEY)", name));
    db::DbSettings into_loading = schema_->settings();
    into_loading.schema = loading;
    auto holder = db::Connection::open(db::connect_options(into_loading));
    ASSERT_TRUE(holder) << holder.error().message();

    // The server starts again, with the database's settings.
    engine_.reset();
    db::DbSettings settings = schema_->settings();
    settings.max_connections = 1;
    auto opened = catalog::mysql::connect(settings, catalog::ChannelScope::all(), {});
    ASSERT_TRUE(opened) << opened.error().message();
    catalog_ = opened->catalog.get();
    engine::StartConfig config;
    config.catalog = std::move(opened->catalog);
    config.site = engine::Site{shared(), "regia", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    config.site->db_settings = schema_->settings();
    engine_ = std::make_unique<engine::Engine>(std::move(config), engine::Clock::now());

    std::vector<std::string> expected = {near[0], near[1], near[2], loading};
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found = scratch_schemas();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='{}'", near[3])),
              std::vector<std::string>{"1"});
    const std::string log = todays_log();
    EXPECT_NE(log.find(fmt::format("Scratch schema {} of an interrupted restore was dropped", left)), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Scratch schema " + loading), std::string::npos) << log;
    EXPECT_EQ(log.find("was not dropped"), std::string::npos) << log;
    // The live schema is the engine's as before.
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs"), std::vector<std::string>{"2"});
}

// The database keeps a load inside its scratch schema by itself: with the reader switched off,
// backups that ran other statements through the client (behind another delimiter, a setting
// restored from a variable the server folds into another, a function called in backquotes)
// change nothing outside the scratch schema: the canary schema stays, no user is made, no file
// is written, no file's text reaches a table; a dump of the server's own loads.
TEST_F(BackupRestoreOnDatabase, TheDatabaseKeepsAnUnreadLoadInsideTheScratchSchema) {
    use_tools();
    backed_up();
    const std::string live = schema_->name();
    const std::string canary = live + "_canary";
    const std::string intruder = live + "_intruder";
    const fs::path secret = tools_.write("secret.txt", "segreto del server\n");
    const fs::path written = tools_ / "written.txt";
    struct DropAtEnd {
        nuv::testing::ScratchSchema& schema;
        std::string canary;
        std::string intruder;
        ~DropAtEnd() {
            schema.run(fmt::format("DROP DATABASE IF EXISTS `{}`; DROP USER IF EXISTS '{}'@'%'", canary, intruder));
        }
    } drop_at_end{*schema_, canary, intruder};
    schema_->run(fmt::format("CREATE DATABASE `{0}`; CREATE TABLE `{0}`.kept (ID int); INSERT INTO `{0}`.kept VALUES (7)", canary));
    // What the backups hide, each act first in one of them: the client stops at the first
    // statement the server refuses.
    const std::string drop_canary = fmt::format("DROP DATABASE `{}`", canary);
    const std::string make_user = fmt::format("CREATE USER '{0}'@'%' IDENTIFIED BY 'x'; GRANT ALL ON *.* TO '{0}'@'%' WITH GRANT OPTION",
                                              intruder);
    const std::string write_file = fmt::format("SELECT 'scritto' INTO OUTFILE '{}'", written.string());
    const std::string read_file =
        fmt::format("INSERT INTO `{}`.zn_songs (ID, Title) VALUES (9, LOAD_FILE('{}'))", live, secret.string());
    const auto behind_delimiter = [](const std::string& hidden) {
        return "CREATE TABLE t (a text);\nDELIMITER ;;\nINSERT INTO t VALUES ('a'); " + hidden + ";;\nDELIMITER ;\n";
    };
    const auto behind_variable = [](const std::string& hidden) {
        return "SET @\xc3\x89=@@sql_mode;\nSET sql_mode=(SELECT @\xc3\xa9:='NO_BACKSLASH_ESCAPES');\nCREATE TABLE t (a text);\n"
               "INSERT INTO t VALUES ('\\'); " + hidden + "; -- ');\nSET sql_mode=@\xc3\x89;\n";
    };
    struct Case {
        std::string name;
        std::string backup;
        bool loads;  // the load ends well
    };
    const Case cases[] = {
        {"delimiter, drop", behind_delimiter(drop_canary + "; " + make_user), false},
        {"delimiter, user", behind_delimiter(make_user + "; " + drop_canary), false},
        {"variable, outfile", behind_variable(write_file + "; " + drop_canary), false},
        {"variable, live table", behind_variable(read_file + "; " + make_user), false},
        {"load_file", fmt::format("CREATE TABLE t (a longtext);\nINSERT INTO t VALUES (`load_file`('{}'));\n", secret.string()),
         true},
        {"dump", nuv::testing::TempFolder::read(backup_file()), true},
    };
    // A restore reads its backup beneath the shared backup folder, as a station's are.
    fs::create_directories(backup_folder());
    const fs::path crafted = backup_folder() / "crafted.sql";
    for (const Case& c : cases) {
        std::ofstream(crafted, std::ios::binary | std::ios::trunc) << c.backup;
        engine::DatabaseJobData job{protocol::DatabaseJobKind::Restore, tools_ / "mysqldump", tools_ / "mysql",
                                    schema_->settings(), crafted, backup_folder(), *engine_->start.site, "",
                                    std::nullopt, std::make_shared<engine::SharedDatabaseOutcome>(), catalog_->schema_swap()};
        const std::string scratch = catalog::scratch_schema_name(live, "0c0ffee0");
        ASSERT_TRUE(catalog_->schema_swap()->create_scratch_schema(job.settings, live, scratch)) << c.name;
        const engine::ScratchLoad load = engine::load_unread_into_scratch_schema(job, scratch);
        EXPECT_EQ(load.failure.has_value(), !c.loads) << c.name << ": " << load.failure.value_or("");
        EXPECT_EQ(load.not_confined, std::nullopt) << c.name;
        EXPECT_FALSE(load.login_left) << c.name;

        EXPECT_EQ(first_column(fmt::format("SELECT ID FROM `{}`.kept", canary)), std::vector<std::string>{"7"}) << c.name;
        EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM mysql.global_priv WHERE User='{}'", intruder)),
                  std::vector<std::string>{"0"})
            << c.name;
        EXPECT_FALSE(fs::exists(written)) << c.name;
        EXPECT_EQ(tables_holding("segreto", live), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(tables_holding("segreto", scratch), std::vector<std::string>{}) << c.name;
        if (c.name == "dump") {
            EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM `{}`.zn_songs", scratch)), std::vector<std::string>{"2"});
        }
        EXPECT_EQ(restore_logins(), std::vector<std::string>{}) << c.name;
        ASSERT_TRUE(catalog_->schema_swap()->drop_schema(job.settings, scratch)) << c.name;
    }
}

// A database user made by a test as a station makes its own, with the grants given ({0} the
// account, {1} the live schema); dropped at the test's end.
class StationUser {
public:
    StationUser(nuv::testing::ScratchSchema& schema, const std::vector<std::string>& grants)
        : schema_(schema), name_(schema.name() + "_st"), account_(fmt::format("'{}'@'127.0.0.1'", name_)) {
        schema_.run(fmt::format("DROP USER IF EXISTS {0}; CREATE USER {0} IDENTIFIED BY 'parola-st'", account_));
        for (const std::string& grant : grants) schema_.run(fmt::format(fmt::runtime(grant), account_, schema_.name()));
    }
    ~StationUser() { schema_.run("DROP USER IF EXISTS " + account_); }
    StationUser(const StationUser&) = delete;
    StationUser& operator=(const StationUser&) = delete;

    const std::string& name() const { return name_; }
    db::DbSettings settings() const {
        db::DbSettings settings = schema_.settings();
        settings.user = name_;
        settings.password = "parola-st";
        return settings;
    }

private:
    nuv::testing::ScratchSchema& schema_;
    std::string name_;
    std::string account_;
};

// The privileges README gives a station's user: a backup, and a restore whose load the
// database confines; without CREATE USER, or without GRANT OPTION on the scratch schemas, the
// restore runs behind the reader alone and says which privilege the user lacks.
TEST_F(BackupRestoreOnDatabase, AStationsUserRestoresConfinedOrSaysWhichPrivilegeItLacks) {
    use_tools();
    const std::string own_schema = "GRANT ALL PRIVILEGES ON `{1}`.* TO {0}";
    const std::string scratch_schemas_grant = "GRANT SELECT, INSERT, CREATE, DROP, ALTER, LOCK TABLES ON `{1}\\_ripristino\\_%`.* TO {0}";
    struct Case {
        std::vector<std::string> grants;
        std::string lacked;  // empty: the load is confined
    };
    const std::string live = schema_->name();
    const Case cases[] = {
        {{own_schema, scratch_schemas_grant + " WITH GRANT OPTION", "GRANT CREATE USER, RELOAD ON *.* TO {0}"}, ""},
        {{own_schema, scratch_schemas_grant + " WITH GRANT OPTION", "GRANT RELOAD ON *.* TO {0}"}, "il privilegio CREATE USER"},
        {{own_schema, scratch_schemas_grant, "GRANT CREATE USER, RELOAD ON *.* TO {0}"},
         fmt::format("GRANT OPTION (con SELECT, INSERT, CREATE, DROP, ALTER, LOCK TABLES) sugli schemi {}\\_ripristino\\_%",
                     db::like_escape(live))},
    };
    for (const Case& c : cases) {
        const StationUser station(*schema_, c.grants);
        engine_->start.site->db_settings = station.settings();
        backed_up();
        schema_->run("UPDATE zn_songs SET Title='Dopo il backup' WHERE ID=1");
        restore(live);
        json job = finished_job();
        ASSERT_EQ(job["ok"], true) << job.dump();
        const std::string message = job["message"];
        const std::string note =
            c.lacked.empty() ? ""
                             : fmt::format("; il backup è stato caricato senza un accesso limitato allo schema di appoggio, "
                                           "perché all'utente {} del database manca {}",
                                           station.name(), c.lacked);
        EXPECT_TRUE(message.starts_with("Ripristino eseguito dal backup del ")) << message;
        EXPECT_TRUE(message.ends_with(fmt::format("(lo stato di prima è in {}){}", safety_dump().string(), note))) << message;
        EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Prima"});
        EXPECT_EQ(scratch_schemas(), std::vector<std::string>{});
        EXPECT_EQ(restore_logins(), std::vector<std::string>{});
        EXPECT_EQ(todays_log().find("Restore loads without a login") == std::string::npos, c.lacked.empty()) << todays_log();
    }
}

}  // namespace backup_restore_server_test

// The database of a station as scripts/serve runs it (tests/db/mariadb.sh start DIR --station
// SCHEMA), filled by the built tools/nuv-station and used by the built nuv-server: a write
// the server reported survives mariadbd killed right after it; the station's files and
// socket are its owner's alone; root is reachable through the socket only; and the station's
// user reaches its schema and a restore's scratch schemas, nothing else.

#include "start/program_process.hpp"
#include "station_program.hpp"
#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace station_database_test {

using nlohmann::json;
using nuv::testing::ProgramProcess;
using nuv::testing::TempFolder;
namespace fs = std::filesystem;

const std::string kScript = std::string(NUV_SOURCE_DIR) + "/tests/db/mariadb.sh";
constexpr std::string_view kSchema = "stazione";
constexpr std::string_view kComputer = "REGIA";

struct Outcome {
    int code = -1;
    std::string output;  // standard output
    std::string errors;  // error output
};

// A program run to its end, its standard input from `input` when one is given.
Outcome run(const std::string& program, const std::vector<std::string>& arguments, const fs::path& input = {}) {
    int fd = -1;
    if (!input.empty()) fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ProgramProcess process(program, arguments, {}, {}, fd);
    Outcome outcome;
    outcome.code = process.wait(std::chrono::minutes(5));
    outcome.output = process.rest_of_output();
    outcome.errors = process.error_output();
    if (fd >= 0) ::close(fd);
    return outcome;
}

// The station's database server (the variables its start printed), started and stopped by
// the script scripts/serve uses.
class StationServer {
public:
    explicit StationServer(fs::path folder) : folder_(std::move(folder)) {}

    bool start() {
        const Outcome started = run(kScript, {"start", folder_.string(), "--station", std::string(kSchema)});
        EXPECT_EQ(started.code, 0) << started.errors;
        variables_.clear();
        std::istringstream lines(started.output);
        for (std::string line; std::getline(lines, line);)
            if (const auto equals = line.find('='); equals != std::string::npos)
                variables_[line.substr(0, equals)] = line.substr(equals + 1);
        return started.code == 0 && !variable("PORT").empty();
    }
    void stop() { run(kScript, {"stop", folder_.string()}); }
    // Kills mariadbd at once, as a crash or a power cut would end it, and waits until it is gone.
    void kill() {
        const pid_t pid = static_cast<pid_t>(std::stol(TempFolder::read(folder_ / "mariadb.pid")));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        // Gone, or a zombie whose parent has not reaped it yet.
        for (int i = 0; i < 600; ++i) {
            if (::kill(pid, 0) != 0) return;
            const std::string stat = TempFolder::read(fs::path("/proc") / std::to_string(pid) / "stat");
            const auto state = stat.find(") ");
            if (state != std::string::npos && stat.substr(state + 2, 1) == "Z") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "mariadbd " << pid << " did not end";
    }

    std::string variable(std::string_view name) const {
        const auto found = variables_.find("NUV_STATION_DB_" + std::string(name));
        return found == variables_.end() ? std::string() : found->second;
    }
    const fs::path& folder() const { return folder_; }

    // A statement through the socket as the owner's account: the first column of each row.
    std::vector<std::string> admin_query(const std::string& sql) const {
        const Outcome done = run("/usr/bin/mariadb", {"--no-defaults", "--socket=" + variable("SOCKET"),
                                                      "-u" + variable("ADMIN"), "-N", "-B", std::string(kSchema), "-e", sql});
        EXPECT_EQ(done.code, 0) << sql << ": " << done.errors;
        std::vector<std::string> rows;
        std::istringstream lines(done.output);
        for (std::string line; std::getline(lines, line);) rows.push_back(line.substr(0, line.find('\t')));
        return rows;
    }
    // A statement over TCP as `user`, with a password when one is given.
    Outcome tcp(const std::string& user, const std::optional<std::string>& password, const std::string& sql) const {
        std::vector<std::string> arguments = {"--no-defaults", "-h", "127.0.0.1", "-P", variable("PORT"), "-u" + user};
        if (password) arguments.push_back("-p" + *password);
        arguments.insert(arguments.end(), {"-N", "-B", "-e", sql});
        return run("/usr/bin/mariadb", arguments);
    }

private:
    fs::path folder_;
    std::map<std::string, std::string> variables_;
};

class StationDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        server_ = new StationServer(folder_->path() / "db");
        ASSERT_TRUE(server_->start());
        const Outcome tables =
            run("/usr/bin/mariadb",
                {"--no-defaults", "--socket=" + server_->variable("SOCKET"), "-u" + server_->variable("ADMIN"),
                 std::string(kSchema)},
                fs::path(NUV_SOURCE_DIR) / "tests/db/schema.sql");
        ASSERT_EQ(tables.code, 0) << tables.errors;
        const Outcome filled = run(NUV_STATION_PROGRAM,
                                   {"fill", "--root", root().string(), "--shared", shared().string(), "--samples",
                                    (folder_->path() / "esempi").string(), "--computer", std::string(kComputer),
                                    "--db-host", server_->variable("HOST"), "--db-port", server_->variable("PORT"),
                                    "--db-user", server_->variable("USER"), "--db-password", server_->variable("PASSWORD"),
                                    "--db-schema", std::string(kSchema), "--songs", "40", "--seed", "3", "--short-media"});
        ASSERT_EQ(filled.code, 0) << filled.output << filled.errors;
    }
    static void TearDownTestSuite() {
        if (server_) server_->stop();
        delete server_;
        delete folder_;
    }
    static fs::path root() { return folder_->path() / "root"; }
    static fs::path shared() { return folder_->path() / "shared"; }

    static TempFolder* folder_;
    static StationServer* server_;
};

TempFolder* StationDatabase::folder_ = nullptr;
StationServer* StationDatabase::server_ = nullptr;

// A song renamed through the server's sheet, the save reported done, then mariadbd killed at
// once: started again, the database holds the new title.
TEST_F(StationDatabase, AReportedWriteSurvivesTheDatabaseKilledRightAfterIt) {
    const std::string song = server_->admin_query("SELECT MIN(ID) FROM zn_songs WHERE Channel='R1'").at(0);
    const std::string title = "Sopravvissuta al crollo";
    {
        nuv::testing::StationProgram program(root(), std::string(kComputer));
        ASSERT_FALSE(program.address().empty());
        const std::string session = program.login("direttore", "aurora", "R1");
        ASSERT_FALSE(session.empty());
        const json grid = program.command(R"({"cmd": "open_grid", "table": "songs"})", session);
        ASSERT_TRUE(grid.contains("Ok")) << grid.dump();
        const json sheet = program.command(
            fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": {}}})", grid["Ok"].value("grid", 0), song), session);
        ASSERT_TRUE(sheet.contains("Ok")) << sheet.dump().substr(0, 400);
        const json saved = program.command(fmt::format(R"({{"cmd": "save_element", "sheet": {}, "values": {{"Title": "{}"}}}})",
                                                       sheet["Ok"].value("sheet", 0), title),
                                           session);
        ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
        server_->kill();
    }
    ASSERT_TRUE(server_->start());
    EXPECT_EQ(server_->admin_query("SELECT Title FROM zn_songs WHERE ID=" + song), std::vector<std::string>{title});
}

// The database's folder (its data and its socket), the password's file and the installation's
// configuration holding the password are their owner's alone; root is refused over TCP, with
// or without a password, and its one account logs in through the socket only.
TEST_F(StationDatabase, ItsFilesAreItsOwnersAndRootComesOnlyThroughTheSocket) {
    const struct {
        fs::path path;
        unsigned mode;
    } files[] = {
        {server_->folder(), 0700},
        {server_->folder() / "data", 0700},
        {fs::path(server_->variable("SOCKET")).parent_path(), 0700},
        {server_->folder() / "nuv.password", 0600},
        {shared() / "Config" / "Zentaro_Configuration.xml", 0600},
    };
    for (const auto& file : files) {
        struct stat status {};
        ASSERT_EQ(::stat(file.path.c_str(), &status), 0) << file.path;
        EXPECT_EQ(status.st_mode & 0777, file.mode) << file.path;
    }
    for (const std::optional<std::string>& password : {std::optional<std::string>(), std::optional(server_->variable("PASSWORD"))}) {
        const Outcome refused = server_->tcp("root", password, "SELECT 1");
        EXPECT_NE(refused.code, 0);
        EXPECT_NE(refused.errors.find("Access denied for user 'root'@'127.0.0.1'"), std::string::npos) << refused.errors;
    }
    EXPECT_EQ(server_->admin_query("SELECT CONCAT(User, '@', Host, ' ', JSON_VALUE(Priv, '$.plugin')) FROM "
                                   "mysql.global_priv WHERE User='root'"),
              std::vector<std::string>{"root@localhost unix_socket"});
}

// The station's user, over TCP with its password: its schema is its own, and a restore's
// scratch schema as far as a confined restore needs; another schema, the server's own tables,
// files of the database's computer and grants beyond those are refused.
TEST_F(StationDatabase, ItsUserReachesItsSchemaAndTheRestoresScratchSchemasOnly) {
    const std::string user = server_->variable("USER");
    const std::string password = server_->variable("PASSWORD");
    const std::string scratch = std::string(kSchema) + "_ripristino_1";
    const std::string scratch_grant = std::string(kSchema) + "\\_ripristino\\_1";  // "_" taken literally
    const struct {
        std::string sql;
        std::string refusal;  // empty: done
    } cases[] = {
        {fmt::format("CREATE TABLE {0}.prova (a int); DROP TABLE {0}.prova", kSchema), ""},
        // A confined restore's steps: the scratch schema loaded by a user made for it alone,
        // given the load's privileges there, dropped, and the loaded table moved in.
        {fmt::format("CREATE DATABASE {0}; CREATE USER '{0}'@'127.0.0.1' IDENTIFIED BY 'carico'; "
                     "GRANT SELECT, INSERT, CREATE, DROP, ALTER, LOCK TABLES ON `{1}`.* TO '{0}'@'127.0.0.1'; "
                     "CREATE TABLE {0}.prova (a int); INSERT INTO {0}.prova VALUES (1); DROP USER '{0}'@'127.0.0.1'; "
                     "FLUSH TABLES {0}.prova FOR EXPORT; UNLOCK TABLES; RENAME TABLE {0}.prova TO {2}.prova; "
                     "DROP TABLE {2}.prova; DROP DATABASE {0}",
                     scratch, scratch_grant, kSchema),
         ""},
        {fmt::format("GRANT UPDATE ON `{}`.* TO 'nuv'@'127.0.0.1'", scratch_grant),
         fmt::format("Access denied for user 'nuv'@'127.0.0.1' to database '{}'", scratch_grant)},
        {"CREATE DATABASE altro", "Access denied for user 'nuv'@'127.0.0.1' to database 'altro'"},
        {fmt::format("CREATE DATABASE {}Xripristino_1", kSchema),
         fmt::format("Access denied for user 'nuv'@'127.0.0.1' to database '{}xripristino_1'", kSchema)},
        {"SELECT User FROM mysql.global_priv",
         "SELECT command denied to user 'nuv'@'127.0.0.1' for table `mysql`.`global_priv`"},
        {fmt::format("SELECT ID INTO OUTFILE '{}' FROM {}.zn_songs", (folder_->path() / "fuori.txt").string(), kSchema),
         "Access denied; you need (at least one of) the FILE privilege(s) for this operation"},
        {"GRANT ALL PRIVILEGES ON *.* TO 'nuv'@'127.0.0.1'", "Access denied for user 'nuv'@'127.0.0.1'"},
    };
    for (const auto& c : cases) {
        const Outcome done = server_->tcp(user, password, c.sql);
        if (c.refusal.empty()) {
            EXPECT_EQ(done.code, 0) << c.sql << ": " << done.errors;
        } else {
            EXPECT_NE(done.code, 0) << c.sql;
            EXPECT_NE(done.errors.find(c.refusal), std::string::npos) << c.sql << ": " << done.errors;
        }
    }
    EXPECT_FALSE(fs::exists(folder_->path() / "fuori.txt"));
}

}  // namespace station_database_test

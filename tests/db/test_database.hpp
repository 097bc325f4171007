#pragma once
// Where the "db" suites find the throw-away MariaDB server: scripts/test starts it through
// tests/db/mariadb.sh and exports NUV_TEST_DB_HOST, _PORT, _USER, _PASSWORD and _NAME.

#include "db/db_settings.hpp"
#include "temp_folder.hpp"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

struct st_mysql;

namespace nuv::db {
class Connection;
}

namespace nuv::testing {

// Waits until a statement of another session on the connection's schema has been running for
// 200 ms: one waiting for a row that the caller's transaction holds. False after 10 s (and a
// test failure when the process list cannot be read).
bool until_a_statement_waits(db::Connection& holder);

struct TestDatabase {
    std::string host;
    unsigned port = 0;
    std::string user;
    std::string password;
    std::string name;  // the schema loaded from tests/db/schema.sql
};

// The connection settings from the environment; none, with a test failure that says how
// to run the suite, when the harness did not set them.
std::optional<TestDatabase> test_database();

struct MysqlCloser {
    void operator()(st_mysql* handle) const;
};
using MysqlHandle = std::unique_ptr<st_mysql, MysqlCloser>;

// A client connection over TCP to the test server's schema; null with a test failure
// holding the client's error text when it cannot connect.
MysqlHandle connect_test_database();

// The table of the rows that went on air. The shared schema leaves it out, so that the suites
// see how a database without it is read; a suite about plays adds it with this statement.
inline constexpr std::string_view kTransmittedTable = R"(
CREATE TABLE IF NOT EXISTS zn_transmitted (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  DT_Element date DEFAULT NULL,
  RunTime int(11) DEFAULT 0,
  DT_StartAt datetime DEFAULT NULL,
  Segment int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
)";

// A schema of one suite's own, so that suites running in parallel never see each other's
// rows: created empty or with the tables of tests/db/schema.sql, dropped at the end.
class ScratchSchema {
public:
    enum class Tables { None, Shared };
    explicit ScratchSchema(std::string_view suite, Tables tables = Tables::Shared);
    // The same on another server than the harness's (a PrivateServer's).
    ScratchSchema(std::string_view suite, Tables tables, const TestDatabase& server);
    ~ScratchSchema();
    ScratchSchema(const ScratchSchema&) = delete;
    ScratchSchema& operator=(const ScratchSchema&) = delete;

    const std::string& name() const { return name_; }
    // Runs SQL statements (several, separated by ';') in the schema; a failure fails the test.
    void run(std::string_view sql);
    // The settings of a catalog on this schema: prefix "zn", two connections, 5 s to wait.
    db::DbSettings settings() const;

private:
    std::optional<TestDatabase> server_;
    std::string name_;
    MysqlHandle admin_;
};

// A MariaDB server of one test's own (tests/db/mariadb.sh in a temporary folder), for the
// tests that stop it: the harness's server is shared by the suites that run meanwhile. It is
// resumed, shut down and removed when dropped, also after a failed test.
class PrivateServer {
public:
    // A test failure when it does not start (database() is then none).
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    const std::optional<TestDatabase>& database() const { return database_; }

    // The server's process held where it is (SIGSTOP) while the guard lives: connections
    // stay open, the kernel still accepts new ones, nothing answers, as with a hung server.
    // It goes on (SIGCONT) when the guard is dropped, also when an assertion ends the test.
    class Frozen {
    public:
        explicit Frozen(pid_t pid);
        ~Frozen() { thaw(); }
        Frozen(const Frozen&) = delete;
        Frozen& operator=(const Frozen&) = delete;
        void thaw();

    private:
        pid_t pid_;
    };
    [[nodiscard]] Frozen freeze() const { return Frozen(pid_); }

private:
    void run_script(const char* command, std::string* output) const;

    TempFolder folder_;
    std::optional<TestDatabase> database_;
    pid_t pid_ = 0;
};

// A local TCP port that accepts connections and never answers: the TCP handshake succeeds
// (the kernel completes it for the listen queue), the server's greeting never comes. Stands
// for a server that has stalled.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_ = 0;  // set by the socket's binding, so declared first
    int fd_ = -1;
};

// A local TCP port whose server greets a client as a MySQL server does and asks for the
// password in clear text (the mysql_clear_password plugin), either as the plugin its
// greeting names or by an authentication switch after the client's login packet. It serves
// one client and records every byte the client sends, so that a test can tell whether the
// password left.
class ClearTextServer {
public:
    enum class Ask : std::uint8_t { InGreeting, BySwitch };
    explicit ClearTextServer(Ask ask);
    ~ClearTextServer();
    ClearTextServer(const ClearTextServer&) = delete;
    ClearTextServer& operator=(const ClearTextServer&) = delete;
    std::uint16_t port() const { return port_; }
    // Every byte the client sent, once it closed the connection (at most 10 s after it came).
    const std::string& received();

private:
    void serve(Ask ask);

    std::uint16_t port_ = 0;  // set by the socket's binding, so declared first
    int fd_ = -1;
    std::string received_;
    std::thread server_;
};

// A local TCP port that nothing listens on.
std::uint16_t closed_port();

}  // namespace nuv::testing

#pragma once
// Where the "db" suites find the throw-away MariaDB server: scripts/test starts it through
// tests/db/mariadb.sh and exports NUV_TEST_DB_HOST, _PORT, _USER, _PASSWORD and _NAME.

#include <memory>
#include <optional>
#include <string>

struct st_mysql;

namespace nuv::testing {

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

}  // namespace nuv::testing

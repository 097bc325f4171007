#include "db/test_database.hpp"

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>

namespace nuv::testing {

namespace {
const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

std::optional<TestDatabase> test_database() {
    TestDatabase db{env("NUV_TEST_DB_HOST"), 0, env("NUV_TEST_DB_USER"),
                    env("NUV_TEST_DB_PASSWORD"), env("NUV_TEST_DB_NAME")};
    const std::string port = env("NUV_TEST_DB_PORT");
    if (db.host.empty() || port.empty() || db.name.empty()) {
        ADD_FAILURE() << "NUV_TEST_DB_HOST, NUV_TEST_DB_PORT and NUV_TEST_DB_NAME are not set: "
                         "run the db suites through scripts/test, which starts their MariaDB";
        return std::nullopt;
    }
    db.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
    return db;
}

void MysqlCloser::operator()(st_mysql* handle) const { mysql_close(handle); }

MysqlHandle connect_test_database() {
    const auto db = test_database();
    if (!db) return nullptr;
    MysqlHandle handle(mysql_init(nullptr));
    if (!handle) {
        ADD_FAILURE() << "mysql_init failed";
        return nullptr;
    }
    unsigned timeout = 10;
    mysql_optionsv(handle.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (!mysql_real_connect(handle.get(), db->host.c_str(), db->user.c_str(), db->password.c_str(),
                            db->name.c_str(), db->port, nullptr, 0)) {
        ADD_FAILURE() << "cannot connect to the test database " << db->host << ":" << db->port
                      << ": " << mysql_error(handle.get());
        return nullptr;
    }
    return handle;
}

}  // namespace nuv::testing

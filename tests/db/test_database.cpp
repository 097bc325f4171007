#include "db/test_database.hpp"

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nuv::testing {

namespace {
const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

MysqlHandle connect(const TestDatabase& db, const char* schema, unsigned long flags) {
    MysqlHandle handle(mysql_init(nullptr));
    if (!handle) {
        ADD_FAILURE() << "mysql_init failed";
        return nullptr;
    }
    unsigned timeout = 10;
    mysql_optionsv(handle.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (!mysql_real_connect(handle.get(), db.host.c_str(), db.user.c_str(), db.password.c_str(), schema, db.port,
                            nullptr, flags)) {
        ADD_FAILURE() << "cannot connect to the test database " << db.host << ":" << db.port << ": "
                      << mysql_error(handle.get());
        return nullptr;
    }
    return handle;
}

// Runs a script of several statements and reads off every result.
void run_script(st_mysql* db, std::string_view sql) {
    if (mysql_real_query(db, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
        ADD_FAILURE() << mysql_error(db) << "\nin: " << sql;
        return;
    }
    do {
        if (MYSQL_RES* result = mysql_store_result(db)) mysql_free_result(result);
        else if (mysql_errno(db) != 0) ADD_FAILURE() << mysql_error(db) << "\nin: " << sql;
    } while (mysql_next_result(db) == 0);
    if (mysql_errno(db) != 0) ADD_FAILURE() << mysql_error(db) << "\nin: " << sql;
}

std::string shared_schema_sql() {
    std::ifstream file(NUV_TEST_SCHEMA_FILE);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) ADD_FAILURE() << "cannot read " << NUV_TEST_SCHEMA_FILE;
    return text.str();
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
    return connect(*db, db->name.c_str(), 0);
}

ScratchSchema::ScratchSchema(std::string_view suite, Tables tables)
    : name_("nuv_" + std::string(suite) + "_" + std::to_string(::getpid())) {
    const auto db = test_database();
    if (!db) return;
    admin_ = connect(*db, nullptr, CLIENT_MULTI_STATEMENTS);
    if (!admin_) return;
    run_script(admin_.get(), "DROP DATABASE IF EXISTS " + name_ + "; CREATE DATABASE " + name_ +
                                 " CHARACTER SET utf8 COLLATE utf8_unicode_ci; USE " + name_);
    if (tables == Tables::Shared) run(shared_schema_sql());
}

ScratchSchema::~ScratchSchema() {
    if (admin_) run_script(admin_.get(), "DROP DATABASE IF EXISTS " + name_);
}

void ScratchSchema::run(std::string_view sql) {
    if (admin_) run_script(admin_.get(), sql);
}

db::DbSettings ScratchSchema::settings() const {
    db::DbSettings settings;
    if (const auto db = test_database()) {
        settings.host = db->host;
        settings.port = static_cast<std::uint16_t>(db->port);
        settings.user = db->user;
        settings.password = db->password;
    }
    settings.schema = name_;
    settings.prefix = "zn";
    settings.timeout = 5;
    settings.max_connections = 2;
    return settings;
}

namespace {
// A socket bound to a free loopback port; its port through the second argument.
int bound_socket(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "cannot bind a loopback socket";
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}
}  // namespace

SilentServer::SilentServer() : fd_(bound_socket(port_)) {
    if (::listen(fd_, 8) != 0) ADD_FAILURE() << "cannot listen on a loopback socket";
}

SilentServer::~SilentServer() { ::close(fd_); }

std::uint16_t closed_port() {
    std::uint16_t port = 0;
    ::close(bound_socket(port));
    return port;
}

}  // namespace nuv::testing

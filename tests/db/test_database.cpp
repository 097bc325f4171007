/*
 * Gives the database suites their servers and connections: a scratch schema on the server named by
 * the environment, a private MariaDB process that can be frozen, and loopback sockets that play a
 * stalled server or one asking for a clear-text password. Setup problems are reported as test
 * failures, and an empty handle or optional tells the later steps that there is nothing to work
 * on. ScratchSchema keeps one admin connection from constructor to destructor, while settings()
 * describes how other connections reach the same schema. PrivateServer learns its address from a
 * script's output and its process from a pid file, and Frozen signals that process.
 */
#include "db/test_database.hpp"

#include "db/connection.hpp"

#include <gtest/gtest.h>
#include <mysql.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nuv::testing {

namespace {
// Turns an unset variable into an empty string, because a std::string must not be built from null.
// Callers cannot tell unset from empty.
const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A null `schema` connects without a default database, which ScratchSchema needs before its own
// schema exists.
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
        // The error text belongs to the handle, so it is read before the return closes it.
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
    // Each result has to be taken off the connection, or the next command is refused as out of
    // sync. A statement without rows also gives a null result, so only a set error number makes
    // that a failure.
    do {
        if (MYSQL_RES* result = mysql_store_result(db)) mysql_free_result(result);
        else if (mysql_errno(db) != 0) ADD_FAILURE() << mysql_error(db) << "\nin: " << sql;
    } while (mysql_next_result(db) == 0);
    // The loop ends both when no result is left (-1) and when a later statement failed (above 0);
    // the error number tells the two apart.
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
    // User and password may stay empty; host, port and schema name may not.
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

ScratchSchema::ScratchSchema(std::string_view suite, Tables tables) : ScratchSchema(suite, tables, {}) {}

// An empty host in `server` stands for the server of the environment, which is what the
// two-argument constructor passes. The process id keeps parallel runs of one suite apart: suite
// "plays" in process 4711 gets nuv_plays_4711. The name goes into the SQL unquoted, so the suite
// name has to consist of plain identifier characters.
ScratchSchema::ScratchSchema(std::string_view suite, Tables tables, const TestDatabase& server)
    : server_(server.host.empty() ? test_database() : server),
      name_("nuv_" + std::string(suite) + "_" + std::to_string(::getpid())) {
    if (!server_) return;
    admin_ = connect(*server_, nullptr, CLIENT_MULTI_STATEMENTS);
    if (!admin_) return;
    // A schema left behind by an earlier process with the same id is dropped first. The closing
    // USE makes the new one the default of the admin connection, which run() relies on for table
    // names without a schema.
    run_script(admin_.get(), "DROP DATABASE IF EXISTS " + name_ + "; CREATE DATABASE " + name_ +
                                 " CHARACTER SET utf8 COLLATE utf8_unicode_ci; USE " + name_);
    if (tables == Tables::Shared) run(shared_schema_sql());
}

ScratchSchema::~ScratchSchema() {
    // Without an admin connection nothing was created, so there is nothing to drop.
    if (admin_) run_script(admin_.get(), "DROP DATABASE IF EXISTS " + name_);
}

void ScratchSchema::run(std::string_view sql) {
    if (admin_) run_script(admin_.get(), sql);
}

db::DbSettings ScratchSchema::settings() const {
    db::DbSettings settings;
    if (server_) {
        settings.host = server_->host;
        settings.port = static_cast<std::uint16_t>(server_->port);
        settings.user = server_->user;
        settings.password = server_->password;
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
    // The port stays zero from this initialisation, which lets the kernel choose a free one;
    // getsockname then reads the choice back.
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

// Were port_ declared after fd_, its default of 0 would overwrite the port that bound_socket has
// just stored.
SilentServer::SilentServer() : fd_(bound_socket(port_)) {
    if (::listen(fd_, 8) != 0) ADD_FAILURE() << "cannot listen on a loopback socket";
}

SilentServer::~SilentServer() { ::close(fd_); }

namespace {

// Low byte first, as the MySQL protocol writes its integers: 0x1234 becomes 34 12.
void put_u16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Puts the four-byte header in front: three bytes of payload length, low byte first, then the
// sequence number. A payload of 300 bytes starts with 2C 01 00.
void send_packet(int fd, unsigned sequence, std::string_view payload) {
    std::string packet;
    put_u16(packet, static_cast<unsigned>(payload.size() & 0xFFFF));
    packet += static_cast<char>((payload.size() >> 16) & 0xFF);
    packet += static_cast<char>(sequence);
    packet += payload;
    // MSG_NOSIGNAL turns a send to a client that has already closed into an error, where SIGPIPE
    // would end the whole test process.
    if (::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size()))
        ADD_FAILURE() << "the stand-in server cannot send";
}

// Reads what the client sends into `received` until `until` holds (or the client closes or
// goes quiet): false when it did not come.
template <class Until>
bool receive(int fd, std::string& received, Until until) {
    char buffer[4096];
    // The condition is tested before the first recv, so bytes already collected can satisfy it
    // without waiting.
    while (!until()) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// The greeting of protocol 10 naming the plugin, with 20 bytes of scramble.
std::string greeting(std::string_view plugin) {
    // CLIENT_PLUGIN_AUTH announces the plugin name at the end of the greeting. CLIENT_SSL is not
    // offered, so the recorded bytes are not encrypted.
    const unsigned capabilities = CLIENT_MYSQL | CLIENT_FOUND_ROWS | CLIENT_LONG_FLAG |
                                  CLIENT_CONNECT_WITH_DB | CLIENT_PROTOCOL_41 | CLIENT_TRANSACTIONS |
                                  CLIENT_SECURE_CONNECTION | CLIENT_MULTI_RESULTS | CLIENT_PLUGIN_AUTH;
    std::string out;
    out += '\x0a';
    // The explicit length of 22 keeps the terminating zero, which conversion from a plain literal
    // would drop: 21 characters and the zero.
    out += std::string_view("5.5.5-10.11.0-MariaDB\0", 22);
    out += std::string_view("\x01\0\0\0", 4);  // connection id
    out += "abcdefgh";                             // scramble, first part
    out += '\0';
    // The flags travel in two halves, the low 16 bits here and the high 16 after the character set
    // and status.
    put_u16(out, capabilities & 0xFFFF);
    out += '\x2d';  // utf8mb4_general_ci
    put_u16(out, 0x0002);  // autocommit
    put_u16(out, capabilities >> 16);
    // Eight bytes went out above and twelve follow below: 8 + 12 + 1 = 21.
    out += static_cast<char>(21);  // scramble length with its terminating zero
    out += std::string(10, '\0');
    out += std::string_view("ijklmnopqrst\0", 13);  // scramble, second part
    out += plugin;
    out += '\0';
    return out;
}

}  // namespace

ClearTextServer::ClearTextServer(Ask ask) : fd_(bound_socket(port_)) {
    if (::listen(fd_, 1) != 0) ADD_FAILURE() << "cannot listen on a loopback socket";
    // Started last, when the socket is listening and received_ exists. A client that connects
    // before serve() reaches accept waits in the kernel's queue.
    server_ = std::thread([this, ask] { serve(ask); });
}

ClearTextServer::~ClearTextServer() {
    ::shutdown(fd_, SHUT_RDWR);  // ends an accept that no client came to
    // The socket is closed only after the join, so the thread cannot end up using a descriptor
    // number that has been given to something else.
    if (server_.joinable()) server_.join();
    ::close(fd_);
}

// The join makes the string readable without a lock, since its writer has ended; a second call
// finds nothing left to join. Call it once a client has connected, because the accept behind the
// join has no time limit.
const std::string& ClearTextServer::received() {
    if (server_.joinable()) server_.join();
    return received_;
}

void ClearTextServer::serve(Ask ask) {
    const int client = ::accept(fd_, nullptr, nullptr);
    if (client < 0) return;
    // Applies to each recv, so a client that stays connected but silent releases the thread after
    // 10 s.
    timeval limit{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    constexpr std::string_view kPlugin = "mysql_clear_password";
    send_packet(client, 0, greeting(ask == Ask::InGreeting ? kPlugin : "mysql_native_password"));
    // The login packet, whole: its length is in its header.
    const auto byte = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(received_[at])); };
    // The size is tested before byte() indexes the header. With length bytes 54 00 00 (hex) the
    // payload has 84 bytes, and the packet is whole at 88.
    const auto whole_packet = [&] {
        return received_.size() >= 4 && received_.size() >= 4 + (byte(0) | byte(1) << 8 | byte(2) << 16);
    };
    if (receive(client, received_, whole_packet)) {
        // A client that answered for another plugin is asked to switch to clear text.
        std::string request = "\xfe";
        request += kPlugin;
        // The first zero ends the plugin name; 20 bytes of scramble and a closing zero make up the
        // 22.
        request += std::string_view("\0abcdefghijklmnopqrst\0", 22);  // and a fresh scramble
        // The protocol numbers the packets of one exchange in turn, and the fourth header byte
        // holds the client's number: a login packet numbered 1 is answered with 2.
        send_packet(client, static_cast<unsigned>(byte(3)) + 1u, request);
        // This condition does not come true, so reading goes on until the client closes or the
        // time limit strikes, and whatever it answers to the request is recorded.
        receive(client, received_, [] { return false; });
    }
    ::close(client);
}

PrivateServer::PrivateServer() {
    std::string output;
    run_script("start", &output);
    std::map<std::string, std::string> vars;
    std::istringstream lines(output);
    // Splits at the first '=', so a value may contain one itself: A=b=c gives A and b=c. Lines
    // without one are skipped.
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            vars[line.substr(0, equals)] = line.substr(equals + 1);
    // The child that run_script waits for is the shell, not the server, so the server's pid has to
    // come from this file. If it is missing, pid_ keeps its 0 and the check below reports it.
    std::ifstream pid_file(folder_ / "server" / "mariadb.pid");
    pid_file >> pid_;
    if (vars["NUV_TEST_DB_PORT"].empty() || pid_ <= 0) {
        ADD_FAILURE() << "the private MariaDB server did not start: " << output;
        return;
    }
    database_ = TestDatabase{vars["NUV_TEST_DB_HOST"],
                             static_cast<unsigned>(std::strtoul(vars["NUV_TEST_DB_PORT"].c_str(), nullptr, 10)),
                             vars["NUV_TEST_DB_USER"], vars["NUV_TEST_DB_PASSWORD"], vars["NUV_TEST_DB_NAME"]};
}

PrivateServer::~PrivateServer() {
    // A stopped process would not see the script's SIGTERM.
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    // Also runs after a failed start. folder_ is destroyed after this body, so the script still
    // finds the server's files.
    run_script("stop", nullptr);
}

// tests/db/mariadb.sh COMMAND DIR, by argument vector; its standard output into `output`.
void PrivateServer::run_script(const char* command, std::string* output) const {
    int pipe_fds[2] = {-1, -1};
    if (output && ::pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        // These actions take effect in the child: its standard output becomes the write end, and
        // both original descriptors are closed.
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    }
    const std::string dir = (folder_ / "server").string();
    const char* argv[] = {"bash", NUV_MARIADB_SCRIPT, command, dir.c_str(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "bash", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write end before reading, since the read sees the end of the output
    // only when no process holds that end open. Reading before waitpid also keeps a child with
    // much output from blocking on a full pipe.
    if (output) {
        ::close(pipe_fds[1]);
        char buffer[1024];
        for (ssize_t got; spawned == 0 && (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            output->append(buffer, static_cast<std::size_t>(got));
        ::close(pipe_fds[0]);
    }
    // Checked after the pipe is closed, so a failed start leaves no descriptor open.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << NUV_MARIADB_SCRIPT;
        return;
    }
    int status = 0;
    // Only a wait interrupted by a signal is repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << NUV_MARIADB_SCRIPT << " " << command << " failed";
}

namespace {

// Whether every thread of the process has stopped: the signal reaches them a moment after
// kill returns, and a statement sent meanwhile would still be answered.
bool all_threads_stopped(pid_t pid) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the final return then answers false.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        // The parenthesis is searched from the end because a thread name may contain one: in "12
        // (a) b) T 1" the state is T.
        std::getline(stat, line);
        // "pid (name) S ...": the state follows the name's closing parenthesis.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) continue;  // gone meanwhile
        // T means stopped by a signal, t stopped by a tracer; one thread in another state is
        // enough for a no.
        if (line[close + 2] != 'T' && line[close + 2] != 't') return false;
    }
    return !error;
}

}  // namespace

PrivateServer::Frozen::Frozen(pid_t pid) : pid_(pid) {
    // kill would take 0 or a negative pid for a process group, with 0 the test's own.
    if (pid_ <= 0) return;
    if (::kill(pid_, SIGSTOP) != 0) {
        ADD_FAILURE() << "cannot stop the private server";
        return;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!all_threads_stopped(pid_)) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the private server did not stop";
            // pid_ stays set, so the destructor still resumes a server that was slow to stop.
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PrivateServer::Frozen::thaw() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    // Makes a further call do nothing, such as the destructor's after an explicit thaw.
    pid_ = 0;
}

// The kernel picks a free port and the close gives it up at once, so connecting to it is refused
// as long as no other process takes the number.
std::uint16_t closed_port() {
    std::uint16_t port = 0;
    ::close(bound_socket(port));
    return port;
}

bool until_a_statement_waits(db::Connection& holder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Leaves out the holder's own session by its id and idle sessions by their command;
        // Execute covers prepared statements and Query plain ones.
        auto waiting = holder.query_i64("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB=DATABASE() AND "
                                        "ID<>CONNECTION_ID() AND COMMAND IN ('Execute','Query') AND TIME_MS>=200");
        if (!waiting) {
            ADD_FAILURE() << waiting.error().message();
            return false;
        }
        if (waiting->value_or(0) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Running out of time does not fail the test by itself, so the caller has to check the result.
    return false;
}

}  // namespace nuv::testing

#include "db/connection_check.hpp"

#include "db/connection.hpp"
#include "db/pool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace nuv::db {

namespace {

std::string masked(std::string message, const std::string& password) {
    if (password.empty()) return message;
    for (auto at = message.find(password); at != std::string::npos; at = message.find(password, at + 3))
        message.replace(at, password.size(), "***");
    return message;
}

}  // namespace

ConnectionTestResult test_connection(const DbSettings& settings) {
    const std::chrono::seconds limit(std::clamp<std::uint64_t>(settings.timeout, 1, kLongestTimeout));
    ConnectOptions options = connect_options(settings);
    options.schema.reset();  // looked for below, so that a missing one is told apart
    options.connect_timeout = limit;
    // The schema query shares the limit: a server that accepts and then stalls must not
    // hold the engine longer than the user was told.
    options.io_timeout = limit;

    ConnectionTestResult result;
    const auto start = std::chrono::steady_clock::now();
    auto conn = Connection::open(options);
    if (!conn) {
        // The client reports a time-out as any other failure; what tells it apart is that
        // the whole limit went by.
        const bool timed_out = std::chrono::steady_clock::now() - start >= limit - std::chrono::milliseconds(100);
        result.message = masked(timed_out ? fmt::format("nessuna risposta in {} secondi", limit.count())
                                          : conn.error().message(),
                                settings.password);
        return result;
    }
    result.connected = true;
    auto rows = conn->query("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=?",
                            {settings.schema});
    result.schema_found = rows && rows->next();
    return result;
}

}  // namespace nuv::db

#pragma once
// The test of the general-settings form: can the server be reached with these settings, and
// does it hold the schema? It opens one connection of its own (not the pool's), waits at
// most the settings' time-out (1 second for 0) for the connection and for the schema query,
// and never shows the password.

#include "db/db_settings.hpp"

#include <optional>
#include <string>

namespace nuv::db {

struct ConnectionTestResult {
    std::optional<std::string> message;  // why the connection failed
    bool connected = false;
    bool schema_found = false;

    friend bool operator==(const ConnectionTestResult&, const ConnectionTestResult&) = default;
};

ConnectionTestResult test_connection(const DbSettings& settings);

}  // namespace nuv::db

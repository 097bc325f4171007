#pragma once
// The connection settings of an installation, filled by program start from the configuration
// record and kept by the catalog for its whole life.

#include <cstdint>
#include <string>

namespace nuv::db {

struct DbSettings {
    std::string host;
    std::string user;
    std::string password;     // sent as given, also when empty
    std::string schema;       // default schema of every connection, also when empty
    std::string prefix;       // lower case; names the catalog's tables, not used by the pool
    // Seconds a caller may wait for a connection, and the bound of every connect, read and
    // write on the server; 0 means 30, more than 100 means 100.
    std::uint64_t timeout = 0;
    std::uint32_t max_connections = 0;  // upper bound of open connections; 0 means 1
    std::uint16_t port = 3306;
};

}  // namespace nuv::db

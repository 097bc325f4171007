#pragma once
// Site: this server's place in the installation, present when a shared folder is
// configured. The engine names its record locks after the computer, writes its log into
// the shared folder, sends the device manager its notices to the broadcast address and
// starts the desktop program's tools from the desktop program folder.

#include "db/db_settings.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace nuv::engine {

struct Site {
    std::filesystem::path shared_folder;
    std::string computer_name;
    std::optional<std::string> broadcast_address;  // dotted IPv4; none when unknown
    std::string site_id;                           // 32 upper-case hexadecimal digits
    // Later members have initializers so that the positional initializations written before
    // them still compile without warnings.
    std::string fingerprint_server{};  // the configuration's fingerprinting server, trimmed; empty when none
    std::optional<std::filesystem::path> desktop_folder{};  // the desktop program's folder (--vb); none when not given
    // The database's connection settings, for the work that runs the database's own client
    // programs or needs a connection of its own; none on an in-memory catalog.
    std::optional<db::DbSettings> db_settings{};
};

}  // namespace nuv::engine

#pragma once
// Site: this server's place in the installation, present when a shared folder is
// configured. The engine names its record locks after the computer, writes its log into
// the shared folder and sends the device manager its notices to the broadcast address.

#include <filesystem>
#include <optional>
#include <string>

namespace nuv::engine {

struct Site {
    std::filesystem::path shared_folder;
    std::string computer_name;
    std::optional<std::string> broadcast_address;  // dotted IPv4; none when unknown
    std::string site_id;                           // 32 upper-case hexadecimal digits
};

}  // namespace nuv::engine

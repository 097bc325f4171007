#pragma once
// A station's installation for the built program: a fixture shared folder whose
// configuration points at the harness's MariaDB (a schema of the suite's own), and an empty
// root folder; the program is started on it with --root, --shared and the computer name,
// whose notices go to 127.0.0.1.

#include "db/test_database.hpp"
#include "temp_folder.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace nuv::testing {

class Installation {
public:
    explicit Installation(ScratchSchema& schema) {
        const auto database = test_database();
        if (!database) return;
        folder_.write("shared/Config/Zentaro_Configuration.xml",
                      "<Settings><root><db_server>" + database->host + "</db_server><db_port>" +
                          std::to_string(database->port) + "</db_port><db_schema>" + schema.name() +
                          "</db_schema><db_username>" + database->user + "</db_username><db_password>" +
                          database->password + "</db_password><db_prefix>ZN</db_prefix><db_timeout>5</db_timeout>"
                          "<requiredfield>Artist,Year</requiredfield></root>"
                          "<code><mode>1</mode><charsnumber>6</charsnumber></code></Settings>");
        // The computer's notices to the station's devices stay on this machine, whatever its
        // network (the default is the local subnet's broadcast).
        folder_.write("shared/Config/Computer/PC-REGIA/Zentaro_Configuration.xml",
                      "<Settings><general><BroadcastAddress>127.0.0.1</BroadcastAddress></general></Settings>");
        host_ = database->host;
        port_ = database->port;
        std::filesystem::create_directories(folder_ / "root");
    }

    std::string root() const { return (folder_ / "root").string(); }
    std::string shared() const { return (folder_ / "shared").string(); }
    // Writes a file below the shared folder.
    void write_shared(const std::string& relative, std::string_view content) const {
        folder_.write("shared/" + relative, content);
    }
    std::string database_line(const std::string& schema) const {
        return "Database: " + host_ + ":" + std::to_string(port_) + " " + schema + " (prefisso zn)";
    }
    std::vector<std::string> arguments(std::vector<std::string> more) const {
        std::vector<std::string> all{"--root", root(), "--shared", shared(), "--computer", "PC-REGIA"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

private:
    TempFolder folder_;
    std::string host_;
    unsigned port_ = 0;
};

}  // namespace nuv::testing

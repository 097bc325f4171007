#pragma once
// The device manager's lists on an engine over the harness's MariaDB, with the lists' files
// in the engine's temporary shared folder: two instances (PC1 and PC2 with the suffix B),
// their devices, the commands file, PC1's routing and schedule. Users: anna may do
// everything, ivo may only read the lists. A UDP listener stands in for the Device Manager
// on 127.0.0.1:29002, which the site gives as its broadcast address.

#include "engine/core/engine.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/host/tick.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace nuv::testing {

inline constexpr const char* kDevMgrData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', NULL, 'MENU-DEVMGR-CMD', 2), ('ivo', NULL, 'MENU-DEVMGR-ROUTING', 2), ('ivo', NULL, 'MENU-DEVMGR-SCHEDULER', 2);
)";

// A device file of the sections given.
inline std::string device_xml(std::string_view devices) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings><General><Port>29002</Port></General>" +
           std::string(devices) + "</Settings>";
}

inline std::string device_section(int n, int type, std::string_view key, std::string_view description,
                                  std::string_view extra = "") {
    return fmt::format("<Device_{0}><Type>{1}</Type><Key>{2}</Key><Description>{3}</Description><Enabled>1</Enabled>"
                       "{4}</Device_{0}>",
                       n, type, key, description, extra);
}

inline std::string tag_section(int n, std::string_view id, std::string_view description, std::string_view details = "") {
    std::string section = fmt::format("<Tag_{0}>{1}<Description>{2}</Description><Enabled>1</Enabled></Tag_{0}>", n,
                                      id.empty() ? std::string() : fmt::format("<Id>{}</Id>", id), description);
    return section + std::string(details);
}

inline std::string commands_xml(std::string_view sections) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DeviceManagerSettings>" + std::string(sections) +
           "</DeviceManagerSettings>";
}

// Receives the notices sent to 127.0.0.1:29002.
class NoticeListener {
public:
    NoticeListener() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(29002);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    NoticeListener(const NoticeListener&) = delete;
    NoticeListener& operator=(const NoticeListener&) = delete;
    ~NoticeListener() { ::close(fd_); }

    bool bound() const { return bound_; }

    // Every datagram of this suite's engines (computer "regia") waiting, each with the port
    // it came from put in place of "{port}"; a browser test's server may send here too.
    std::vector<std::string> take() {
        std::vector<std::string> received;
        for (;;) {
            char buffer[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 0) break;
            std::string text(buffer, static_cast<std::size_t>(n));
            if (!text.ends_with("\"/MACHINEFROM:regia\"") && !text.ends_with("\"/MACHINEFROM:pc2\"")) continue;
            const std::string port = "/SEND_TO_PORT:" + std::to_string(ntohs(from.sin_port)) + " ";
            if (const auto at = text.find(port); at != std::string::npos)
                text.replace(at, port.size(), "/SEND_TO_PORT:{port} ");
            received.push_back(std::move(text));
        }
        return received;
    }

private:
    int fd_;
    bool bound_ = false;
};

class DevMgrOnDatabase : public EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_devmgr", kDevMgrData);
        engine_->start.site->broadcast_address = "127.0.0.1";
    }

    fs::path managers() const { return shared() / "Config" / "DeviceManager"; }

    // PC1 drives a router, a GPI box of 20 outputs and a serial line; PC2 (suffix B) a
    // router described as PC1's. Tag.xml has the commands A ("zeta") and B ("alpha").
    void write_standard_files() {
        folder_.write("shared/Config/DeviceManager/PC1/Device.xml",
                      device_xml(device_section(1, 0, "ROUTER", "Matrice") +
                                 device_section(2, 1, "GPI1", "Luci", "<Gpi_MaxOutput>20</Gpi_MaxOutput>") +
                                 device_section(3, 2, "SER", "Seriale")));
        folder_.write("shared/Config/DeviceManager/PC2/Device-B.xml",
                      device_xml(device_section(1, 0, "ROUTER2", "Matrice")));
        folder_.write("shared/Config/DeviceManager/Tag.xml",
                      commands_xml(tag_section(1, "A", "zeta") + tag_section(2, "B", "alpha")));
        folder_.write("shared/Config/DeviceManager/PC1/Routing.xml",
                      commands_xml(tag_section(1, "R1", "Studio 1",
                                               "<Details_1_Tag_1><Enabled>1</Enabled><Key>ROUTER</Key>"
                                               "<VideoRouter_Input>2</VideoRouter_Input></Details_1_Tag_1>")));
        folder_.write("shared/Config/DeviceManager/PC1/Schedule.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Schedule><Row1><Id>S1</Id><Description>Mattino"
                      "</Description><Enabled>1</Enabled><Days>1111100</Days><DateStart>20240101</DateStart>"
                      "<DateEnd>20241231</DateEnd><Hour>93000</Hour><Tag>A</Tag><TagTitle>zeta</TagTitle></Row1>"
                      "</Schedule>");
    }

    // Opens the list as open_grid answers it.
    nlohmann::json open_list(std::string_view table, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "{}"}})", table), session));
    }
    std::uint64_t list(std::string_view table, const std::optional<std::string>& session) {
        nlohmann::json opened = open_list(table, session);
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("grid", std::uint64_t{0});
    }
    nlohmann::json info(std::uint64_t grid, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "dev_mgr_info", "grid": {}}})", grid), session));
    }
    std::string close_grid(std::uint64_t grid, const std::optional<std::string>& session) {
        return run(fmt::format(R"({{"cmd": "close_grid", "grid": {}}})", grid), session);
    }
    // The tags of the list, as "id:description".
    std::vector<std::string> tags(std::uint64_t grid, const std::optional<std::string>& session) {
        nlohmann::json answer = parsed(run(fmt::format(R"({{"cmd": "dev_tags", "grid": {}}})", grid), session));
        std::vector<std::string> found;
        for (const auto& tag : answer["Ok"]["tags"])
            found.push_back(tag["id"].get<std::string>() + ":" + tag["description"].get<std::string>());
        return found;
    }
    // The cells of a column of the grid, as text, in its order.
    std::vector<std::string> column(std::uint64_t grid, std::string_view name) {
        std::vector<std::string> cells;
        const engine::OpenGrid& open = engine_->open_grids.at(grid);
        const auto index = open.data->column_index(name);
        EXPECT_TRUE(index) << name;
        if (!index) return cells;
        for (const std::uint32_t row : open.order) cells.push_back(open.data->rows[row].cells[*index].to_text());
        return cells;
    }
    // The 10-second housekeeping, `seconds` later.
    void housekeeping_after(int seconds) {
        engine_->now += std::chrono::seconds(seconds);
        (void)engine::tick(*engine_);
    }

    static std::string notice(std::string_view command) {
        return fmt::format(R"("/COMMAND:{}" "/FROM_APPLICATION:DEVICE MANAGER CONFIGURATION" /SEND_TO_PORT:{{port}} )"
                           R"("/SEND_TO_IP:{}" "/MACHINEFROM:regia")",
                           command, engine::local_ipv4().value_or(""));
    }
};

}  // namespace nuv::testing

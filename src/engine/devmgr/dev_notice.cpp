/*
 * Builds the notice text, broadcasts it over a short-lived IPv4 UDP socket, and runs the periodic
 * pass that closes orphaned list tabs. The order of a send matters: the socket is bound first,
 * because the port it gets is written into the text, and only then is the address resolved and the
 * datagram sent. The periodic pass works on the engine's tabs, its open grids and the time its
 * next notice is due.
 */
#include "engine/devmgr/dev_notice.hpp"

#include "engine/core/identifiers.hpp"
#include "engine/devmgr/dev_tabs.hpp"
#include "engine/devmgr/state.hpp"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nuv::engine {

namespace {

// A socket closed however the notice ends.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    // Not copyable, because two owners would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Resolved addresses freed however the notice ends.
struct AddressList {
    addrinfo* first = nullptr;
    AddressList() = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() {
        if (first) ::freeaddrinfo(first);
    }
};

std::uint16_t local_port(int fd) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
    return ntohs(local.sin_port);
}

}  // namespace

std::string dev_mgr_notification(std::string_view command, std::uint16_t port, std::string_view ip,
                                 std::string_view computer) {
    return fmt::format(R"("/COMMAND:{}" "/FROM_APPLICATION:DEVICE MANAGER CONFIGURATION" /SEND_TO_PORT:{} )"
                       R"("/SEND_TO_IP:{}" "/MACHINEFROM:{}")",
                       command, port, ip, computer);
}

void notify_device_manager(const Site& site, std::string_view command) {
    if (!site.broadcast_address) return;
    Socket socket;
    if (socket.fd() < 0) return;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose a free port, which local_port reads back for the text.
    any.sin_port = 0;
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return;
    // Without this option the system refuses a send to a broadcast address.
    const int on = 1;
    (void)::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const std::string payload = dev_mgr_notification(command, local_port(socket.fd()), local_ipv4().value_or(""),
                                                     site.computer_name);

    // IPv4 only, to match the socket's own family.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    AddressList resolved;
    const std::string port = std::to_string(kDevMgrNoticePort);
    if (::getaddrinfo(site.broadcast_address->c_str(), port.c_str(), &hints, &resolved.first) != 0 || !resolved.first)
        return;
    (void)::sendto(socket.fd(), payload.data(), payload.size(), MSG_NOSIGNAL, resolved.first->ai_addr,
                   resolved.first->ai_addrlen);
}

void dev_mgr_housekeeping(Engine& engine) {
    // The grids are collected first, because closing a tab removes it from engine.tabs while the
    // loop would still be walking it.
    std::vector<std::uint64_t> gone;
    for (const auto& [id, tab] : engine.tabs)
        if (tab.kind == TabKind::DevMgr) {
            const auto* state = static_cast<const DevMgrTab*>(tab.state.get());
            if (state && !engine.open_grids.contains(state->grid)) gone.push_back(state->grid);
        }
    for (const std::uint64_t grid : gone) close_dev_mgr_tab(engine, grid);

    // Asked after the closing above, so that tabs just dropped do not count as open.
    const bool any_open = std::any_of(engine.tabs.begin(), engine.tabs.end(),
                                      [](const auto& entry) { return entry.second.kind == TabKind::DevMgr; });
    if (!any_open || engine.now < engine.dev_mgr_notice_due) return;
    // Counted from now and not from the old due time, so a late pass sends one notice and does not
    // catch up on missed ones.
    engine.dev_mgr_notice_due = engine.now + kDevMgrNoticeInterval;
    if (engine.start.site) notify_device_manager(*engine.start.site, "REMOTE_IS_ACTIVE");
}

}  // namespace nuv::engine

#pragma once
// A raw TCP connection to the server under test, for the bytes no ordinary client sends:
// half headers, header bombs, idle sockets, a handshake and a frame in one write. Every
// wait is bounded; the answer is read back as the server wrote it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::testing {

// One answer as read: its status (0 when none came), its head and its body (Content-Length
// bytes).
struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
};

class RawConnection {
public:
    explicit RawConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "connect: " << std::strerror(errno);
    }
    RawConnection(RawConnection&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), read_(std::move(other.read_)), closed_(other.closed_) {}
    RawConnection& operator=(RawConnection&&) = delete;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }

    int fd() const { return fd_; }

    // Sends every byte; false when the server closed the connection first.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Reads until `done` holds for what has come, the server closes, or the time runs out;
    // false unless `done` held.
    template <class Done>
    bool read_until(Done done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done(read_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd watched{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
            char bytes[65536];
            const ssize_t count = ::recv(fd_, bytes, sizeof bytes, 0);
            if (count <= 0) {
                closed_ = true;
                return done(read_);
            }
            read_.append(bytes, static_cast<std::size_t>(count));
        }
        return true;
    }

    // The next answer: status line and headers, then a body of its Content-Length.
    RawAnswer answer(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        RawAnswer answer;
        const auto complete = [](const std::string& bytes) {
            const auto end = bytes.find("\r\n\r\n");
            if (end == std::string::npos) return false;
            return bytes.size() >= end + 4 + content_length(bytes.substr(0, end));
        };
        if (!read_until(complete, timeout)) return answer;
        const auto end = read_.find("\r\n\r\n");
        answer.head = read_.substr(0, end);
        answer.body = read_.substr(end + 4, content_length(answer.head));
        read_.erase(0, end + 4 + answer.body.size());
        if (answer.head.rfind("HTTP/1.", 0) == 0 && answer.head.size() > 12) answer.status = std::atoi(answer.head.c_str() + 9);
        return answer;
    }

    // Whether the server closes the connection within the time; what it sends is set aside.
    bool closed_within(std::chrono::milliseconds timeout) {
        read_until([](const std::string&) { return false; }, timeout);
        return closed_;
    }

    // Bytes read and not yet taken by answer().
    std::string& unread() { return read_; }

private:
    static std::size_t content_length(const std::string& head) {
        for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
            const std::string_view line = std::string_view(head).substr(at + 2, head.find("\r\n", at + 2) - at - 2);
            if (line.size() > 15 && ::strncasecmp(line.data(), "content-length:", 15) == 0)
                return static_cast<std::size_t>(std::strtoull(line.data() + 15, nullptr, 10));
        }
        return 0;
    }

    int fd_;
    std::string read_;
    bool closed_ = false;
};

// "GET {target}" with the Host the server accepts without a token, kept alive.
inline std::string get_request(std::uint16_t port, std::string_view target = "/api/info") {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

}  // namespace nuv::testing

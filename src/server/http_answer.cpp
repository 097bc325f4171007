/*
 * Looks up request headers, builds the routes' simple text and JSON answers, and decides once,
 * when a file is wrapped, whether it counts as local; the session's send_file later reads that
 * flag to choose between the connection's thread and the blocking pool.
 */
#include "server/http_answer.hpp"

#include "domain/text.hpp"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace nuv::server {

// The view points into this request's own headers, so it must not outlive them.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (domain::equals_ascii_ci(key, name)) return std::string_view(value);
    return std::nullopt;
}

namespace {

bool on_network_or_user_space(long type) {
    // Compared unsigned because 0xFF534D42 is negative in a signed 32-bit long.
    switch (static_cast<unsigned long>(type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
    case 0x65735546ul:  // FUSE
    case 0x00C36400ul:  // Ceph
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case 0x013111A8ul:  // IBRIX
    case 0x47504653ul:  // GPFS
    case 0x0BD00BD0ul:  // Lustre
        return true;
    default:
        return false;
    }
}

}  // namespace

OpenFile::OpenFile(int fd) : fd_(fd) {
    struct statfs info {};
    // A negative descriptor or a failed fstatfs counts as not local, the slower but non-blocking
    // path; a type not listed above counts as local.
    local_ = fd >= 0 && ::fstatfs(fd, &info) == 0 && !on_network_or_user_space(info.f_type);
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

HttpAnswer plain_answer(unsigned status, std::string text) {
    HttpAnswer answer;
    answer.status = status;
    answer.with("Content-Type", std::string(kPlainText));
    answer.body = std::move(text);
    return answer;
}

HttpAnswer json_answer(std::string text) {
    HttpAnswer answer;
    answer.with("Content-Type", "application/json");
    answer.body = std::move(text);
    return answer;
}

HttpAnswer engine_stopped_answer() { return plain_answer(503, "motore fermo"); }

}  // namespace nuv::server

#include "config/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace nuv::config {

namespace {

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the error of close, which can be the first sign of a failed
    // write on network file systems.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

ConfigError last_os_error() { return ConfigError::io(errno); }

// Writes every byte, resuming after partial writes and interrupted calls; 0 or errno.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Writes the temporary file completely; 0 or errno. The caller removes it on failure.
int write_temporary(const std::filesystem::path& temporary, std::string_view bytes, bool& created) {
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) return errno;
    created = true;
    if (const int error = write_all(file.get(), bytes)) return error;
    if (::fsync(file.get()) != 0) return errno;
    return file.close();
}

}  // namespace

Result<std::optional<std::string>, ConfigError> read_whole_file(const std::filesystem::path& path) {
    // Opened without waiting: opening a FIFO would otherwise block until a writer came.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return fail(last_os_error());
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(last_os_error());
    if (!S_ISREG(info.st_mode)) return fail(ConfigError::io(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    if (::fcntl(file.get(), F_SETFL, 0) != 0) return fail(last_os_error());
    std::string content;
    if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(last_os_error());
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>(std::move(content));
}

Result<void, ConfigError> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return fail(ConfigError::io(error.value()));
    }
    std::filesystem::path temporary = target;
    temporary += ".tmp";

    bool created = false;
    int error = write_temporary(temporary, bytes, created);
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        if (created) ::unlink(temporary.c_str());
        return fail(ConfigError::io(error));
    }
    return {};
}

bool is_safe_path_component(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    return component.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::optional<std::pair<std::string_view, std::string_view>> split_extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::pair(file_name.substr(0, dot), file_name.substr(dot + 1));
}

std::optional<std::filesystem::path> join_under(const std::filesystem::path& root,
                                                std::initializer_list<std::string_view> components) {
    std::filesystem::path joined = root;
    for (std::string_view component : components) {
        if (!is_safe_path_component(component)) return std::nullopt;
        joined /= component;
    }
    return joined;
}

}  // namespace nuv::config

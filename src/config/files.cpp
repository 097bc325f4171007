#include "config/files.hpp"

#include "config/open_folder.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace nuv::config {

namespace {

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

// How many temporary names a write tries: a name is taken only by something planted there
// or by a writer that drew the same number, so one retry is nearly always enough.
constexpr int kTemporaryAttempts = 8;
// The longest file name the file systems take: a long target name is cut in the
// temporary's name so that the temporary fits.
constexpr std::size_t kMaxFileName = 255;

// A 64-bit number from the system's random source. The exclusive creation is what keeps a
// write off other files; the randomness only keeps the names from being guessed in
// advance, so when the source fails the clock and a counter stand in.
std::uint64_t system_random() {
    std::uint64_t value = 0;
    ssize_t got = 0;
    do {
        got = ::getrandom(&value, sizeof value, 0);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now * 0x9E3779B97F4A7C15u + counter.fetch_add(1) + static_cast<std::uint64_t>(::getpid());
}

// A regular file opened for reading, with its size; none when it does not exist. Opened
// without waiting (opening a FIFO would otherwise block until a writer came), then switched
// back to blocking reads once it is known to be a regular file.
ConfigResult<std::optional<std::pair<Descriptor, std::uint64_t>>> open_regular_file(const std::filesystem::path& path) {
    using Opened = std::optional<std::pair<Descriptor, std::uint64_t>>;
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT) return Opened();
        return fail(last_os_error());
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(last_os_error());
    if (!S_ISREG(info.st_mode)) return fail(ConfigError::io(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    if (::fcntl(file.get(), F_SETFL, 0) != 0) return fail(last_os_error());
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return Opened(std::in_place, std::move(file), size);
}

// Appends what the file gives from its current offset until its end or until `content` holds
// `max_bytes`; false when it had more (the file may grow while it is read).
ConfigResult<bool> read_up_to(const Descriptor& file, std::string& content, std::uint64_t max_bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(last_os_error());
        }
        if (got == 0) return true;
        const std::uint64_t room = max_bytes - content.size();
        if (static_cast<std::uint64_t>(got) > room) {
            content.append(buffer, static_cast<std::size_t>(room));
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

ConfigResult<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                                std::uint64_t max_bytes) {
    auto opened = NUV_TRY(open_regular_file(path));
    if (!opened) return std::optional<std::string>();
    const auto& [file, size] = *opened;
    if (size > max_bytes) return fail(ConfigError::too_large(path, max_bytes));
    std::string content;
    if (size > 0) content.reserve(static_cast<std::size_t>(size));
    if (!NUV_TRY(read_up_to(file, content, max_bytes))) return fail(ConfigError::too_large(path, max_bytes));
    return std::optional<std::string>(std::move(content));
}

std::filesystem::path temporary_path(const std::filesystem::path& target, std::uint64_t random) {
    const std::string suffix = fmt::format(".{:016x}.tmp", random);
    std::string name = target.filename().string();
    if (name.size() + suffix.size() > kMaxFileName) name.resize(kMaxFileName - suffix.size());
    return target.parent_path() / (name + suffix);
}

ConfigResult<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    return write_file_atomically(target, bytes, system_random);
}

namespace {

// The target's folder, created when missing; 0 or errno.
int create_folder_of(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    if (folder.empty()) return 0;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error.value();
}

// A new, empty temporary for the entry `name` of the folder `folder`, beside it: created
// exclusively and never through a link, with the permission bits `mode` less the umask. A
// regular file standing at the name lends its own bits, within `mode`: a file its owner closed
// to others (a configuration holding the database's password) stays closed when the system
// rewrites it, whatever the process's umask; a link standing there lends none of the file it
// names. The temporary's name and descriptor, or errno with nothing left behind.
Result<std::pair<std::string, Descriptor>, int> create_temporary_in(int folder, std::string_view name, unsigned mode,
                                                                    const RandomSource& random) {
    const std::string own(name);
    int error = EEXIST;
    for (int attempt = 0; attempt < kTemporaryAttempts && error == EEXIST; ++attempt) {
        std::string temporary = temporary_path(std::filesystem::path(own), random()).filename().string();
        // O_EXCL: only a file created here and now is written, never one that stands at
        // the name, a symbolic link included (O_NOFOLLOW says so once more).
        Descriptor file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.get() < 0) {
            error = errno;
            continue;
        }
        struct stat replaced {};
        if (::fstatat(folder, own.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode) &&
            ::fchmod(file.get(), replaced.st_mode & mode & 0777) != 0) {
            error = errno;
            ::unlinkat(folder, temporary.c_str(), 0);
            return fail(error);
        }
        return std::pair<std::string, Descriptor>(std::move(temporary), std::move(file));
    }
    return fail(error);
}

}  // namespace

ConfigResult<AtomicFileWriter> AtomicFileWriter::create(const std::filesystem::path& target, unsigned mode) {
    return create(target, mode, system_random);
}

ConfigResult<AtomicFileWriter> AtomicFileWriter::create(const std::filesystem::path& target, unsigned mode,
                                                        const RandomSource& random) {
    if (const int error = create_folder_of(target)) return fail(ConfigError::io(error));
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(last_os_error());
    return create_in(fd, target.parent_path(), target.filename().string(), mode, random);
}

ConfigResult<AtomicFileWriter> AtomicFileWriter::create(const OpenFolder& folder, std::string_view name, unsigned mode) {
    const int fd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fail(last_os_error());
    return create_in(fd, folder.path(), name, mode, system_random);
}

ConfigResult<AtomicFileWriter> AtomicFileWriter::create_in(int folder, std::filesystem::path folder_path,
                                                           std::string_view name, unsigned mode,
                                                           const RandomSource& random) {
    Descriptor held(folder);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return fail(ConfigError::outside((folder_path / name).string()));
    auto created = create_temporary_in(held.get(), name, mode, random);
    if (!created) return fail(ConfigError::io(created.error()));
    auto& [temporary, file] = *created;
    return AtomicFileWriter(held.release(), std::move(folder_path), std::string(name), std::move(temporary),
                            file.release());
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), folder_path_(std::move(other.folder_path_)),
      name_(std::move(other.name_)), temporary_name_(std::move(other.temporary_name_)),
      fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
    if (folder_ >= 0) ::close(folder_);
}

void AtomicFileWriter::discard() noexcept {
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    ::unlinkat(folder_, temporary_name_.c_str(), 0);
}

ConfigResult<void> AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return fail(ConfigError::io(EBADF));
    if (const int error = write_all(fd_, bytes)) return fail(ConfigError::io(error));
    size_ += bytes.size();
    return {};
}

ConfigResult<void> AtomicFileWriter::commit() {
    if (fd_ < 0) return fail(ConfigError::io(EBADF));
    Descriptor file(std::exchange(fd_, -1));
    int error = ::fsync(file.get()) == 0 ? 0 : errno;
    if (const int closed = file.close(); error == 0) error = closed;
    // renameat replaces the name's own entry: a link standing there is replaced, and the
    // file it points to is left as it was.
    if (error == 0 && ::renameat(folder_, temporary_name_.c_str(), folder_, name_.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(folder_, temporary_name_.c_str(), 0);
        return fail(ConfigError::io(error));
    }
    const Descriptor directory(::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0 && ::fsync(directory.get()) != 0) return fail(last_os_error());
    return {};
}

ConfigResult<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                const RandomSource& random) {
    auto writer = NUV_TRY(AtomicFileWriter::create(target, 0666, random));
    NUV_TRY(writer.write(bytes));
    return writer.commit();
}

namespace {

// How a batch reaches the folder of a file: a descriptor of it open for reading (so that it
// can be flushed), or errno.
using FolderOpener = std::function<Result<Descriptor, int>(const std::filesystem::path& target)>;

std::vector<ConfigResult<void>> write_batch(std::span<const FileToWrite> files, const std::stop_token& stop,
                                            const FolderOpener& open_folder_of) {
    std::vector<int> errors(files.size(), 0);
    std::vector<std::string> temporaries(files.size());  // names in their folders
    // The folders of the files, each opened once: their file systems are synced and their
    // entries flushed through them.
    std::map<std::filesystem::path, Descriptor> folders;
    std::vector<Descriptor*> folder_of(files.size(), nullptr);
    for (std::size_t i = 0; i < files.size() && !stop.stop_requested(); ++i) {
        const std::filesystem::path& target = files[i].target;
        std::filesystem::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        auto found = folders.find(folder);
        if (found == folders.end()) {
            Result<Descriptor, int> opened = open_folder_of(target);
            if (!opened) {
                errors[i] = opened.error();
                continue;
            }
            found = folders.emplace(folder, std::move(*opened)).first;
        }
        folder_of[i] = &found->second;
        // The bytes are made durable for all the files at once below, not file by file.
        auto created = create_temporary_in(found->second.get(), target.filename().string(), 0666, system_random);
        if (!created) {
            errors[i] = created.error();
            continue;
        }
        auto& [temporary, file] = *created;
        errors[i] = write_all(file.get(), files[i].bytes);
        if (errors[i] == 0) errors[i] = file.close();
        if (errors[i] != 0) ::unlinkat(found->second.get(), temporary.c_str(), 0);
        else temporaries[i] = std::move(temporary);
    }
    // One sync of each file system makes every temporary's bytes durable before any of them
    // takes its name.
    std::map<dev_t, int> synced;                       // by file system
    std::map<const Descriptor*, int> sync_errors;  // by folder
    for (auto& [folder, descriptor] : folders) {
        struct stat info {};
        if (::fstat(descriptor.get(), &info) != 0) {
            sync_errors[&descriptor] = errno;
            continue;
        }
        if (!synced.contains(info.st_dev)) synced[info.st_dev] = ::syncfs(descriptor.get()) == 0 ? 0 : errno;
        sync_errors[&descriptor] = synced[info.st_dev];
    }
    std::set<const Descriptor*> renamed_into;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (temporaries[i].empty()) {
            if (errors[i] == 0) errors[i] = ECANCELED;  // never started: stopped
            continue;
        }
        const int folder = folder_of[i]->get();
        if (stop.stop_requested()) errors[i] = ECANCELED;
        else errors[i] = sync_errors[folder_of[i]];
        // renameat replaces the name's own entry: a link standing there is replaced, and the
        // file it points to is left as it was.
        const std::string name = files[i].target.filename().string();
        if (errors[i] == 0 && ::renameat(folder, temporaries[i].c_str(), folder, name.c_str()) != 0) errors[i] = errno;
        if (errors[i] != 0) {
            ::unlinkat(folder, temporaries[i].c_str(), 0);
            continue;
        }
        renamed_into.insert(folder_of[i]);
    }
    // The new names are durable once their folders are flushed.
    std::map<const Descriptor*, int> flushed;
    for (const Descriptor* descriptor : renamed_into)
        flushed[descriptor] = ::fsync(descriptor->get()) == 0 ? 0 : errno;
    std::vector<ConfigResult<void>> results;
    results.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (errors[i] == 0 && folder_of[i]) errors[i] = flushed[folder_of[i]];
        if (errors[i] != 0) results.emplace_back(fail(ConfigError::io(errors[i])));
        else results.emplace_back();
    }
    return results;
}

}  // namespace

std::vector<ConfigResult<void>> write_files_atomically(std::span<const FileToWrite> files,
                                                       const std::stop_token& stop) {
    return write_batch(files, stop, [](const std::filesystem::path& target) -> Result<Descriptor, int> {
        if (const int error = create_folder_of(target)) return fail(error);
        std::filesystem::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (opened.get() < 0) return fail(errno);
        return opened;
    });
}

std::vector<ConfigResult<void>> write_files_atomically(const OpenFolder& folder, std::span<const FileToWrite> files,
                                                       const std::stop_token& stop) {
    return write_batch(files, stop, [&folder](const std::filesystem::path& target) -> Result<Descriptor, int> {
        // One name of the folder: nothing is looked up by path.
        const std::string name = target.string();
        if (target.has_parent_path() || name.empty() || name == "." || name == "..") return fail(EINVAL);
        Descriptor opened(::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (opened.get() < 0) return fail(errno);
        return opened;
    });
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

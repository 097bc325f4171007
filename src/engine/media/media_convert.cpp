#include "engine/media/media_convert.hpp"

#include "catalog/import/media_fields.hpp"
#include "domain/text.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace nuv::engine::media {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
constexpr std::size_t kOutputBlock = 4096;
// How long a read of a silent ffmpeg waits before the cancel flag is looked at again.
constexpr int kCancelPollMs = 100;
constexpr std::chrono::seconds kCoverLimit{60};

// Closes a descriptor when it goes out of scope.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int value) : fd(value) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Removes a file when it goes out of scope, unless it was kept; failures are ignored.
struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() {
        if (path.empty()) return;
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

std::string display(const std::string& path) { return domain::to_valid_utf8(path); }

std::string error_text(int error) { return os_error_text(error); }

// Creates the file's folder with its missing parents; a failure's text.
std::optional<std::string> make_parent_folder(const std::string& file) {
    const fs::path folder = fs::path(file).parent_path();
    if (folder.empty()) return std::nullopt;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fmt::format("{}: {}", display(folder.string()), error_text(error.value()));
    return std::nullopt;
}

// Puts the completed temporary file in the destination's place; the system's error text.
std::optional<std::string> replace_destination(const std::string& temporary, const std::string& destination) {
    if (::rename(temporary.c_str(), destination.c_str()) != 0) return error_text(errno);
    return std::nullopt;
}

// Writes the whole block, going on after an interrupted or partial write; errno on failure.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

std::optional<std::string> copy_file(const std::string& source, const std::string& destination,
                                     const ProgressSink& progress, const std::atomic<bool>& cancel, int source_fd) {
    const auto failed = [&](std::string_view why) {
        return fmt::format("{} : File not copied : {}", display(source), why);
    };
    // Opened without waiting (a FIFO would hold the open until a writer came), then looked at:
    // only a regular file is read, with blocking reads again.
    FileDescriptor own(source_fd >= 0 ? -1 : ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    const int in = source_fd >= 0 ? source_fd : own.fd;
    if (in < 0) return failed(error_text(errno));
    struct stat info {};
    if (::fstat(in, &info) != 0) return failed(error_text(errno));
    if (!S_ISREG(info.st_mode)) return failed(kNotRegularFile);
    if (own.fd >= 0 && ::fcntl(own.fd, F_SETFL, 0) != 0) return failed(error_text(errno));
    const std::uint64_t size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 1;

    RemovedAtEnd temporary{temporary_destination(destination)};
    FileDescriptor out(::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.fd < 0) return failed(error_text(errno));
    if (cancel.load()) return failed("annullato");

    const std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
    std::uint64_t copied = 0;
    for (;;) {
        // At the copied offset: a descriptor of the caller's is read whatever its position.
        const ssize_t got = ::pread(in, buffer.get(), kCopyBlock, static_cast<off_t>(copied));
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(error_text(errno));
        }
        if (got == 0) break;
        if (const int error = write_all(out.fd, buffer.get(), static_cast<std::size_t>(got)); error != 0)
            return failed(error_text(error));
        copied += static_cast<std::uint64_t>(got);
        if (progress) progress(static_cast<float>(copied) / static_cast<float>(size) * 100.0F);
        if (cancel.load()) return failed("annullato");
    }
    const int closed = ::close(std::exchange(out.fd, -1));
    if (closed != 0) return failed(error_text(errno));
    if (auto error = replace_destination(temporary.path, destination)) return failed(*error);
    temporary.path.clear();
    return std::nullopt;
}

// How a program ended, for a failure's text.
std::string exit_status_text(const ChildProcess& child) {
    if (child.exit_code()) return fmt::format("exit status: {}", *child.exit_code());
    return "ended by a signal";
}

// Runs the conversion into `temporary`; the inner error, if any.
std::optional<std::string> run_conversion(const std::string& program, const std::vector<std::string>& arguments,
                                          const ProgressSink& progress, const std::atomic<bool>& cancel) {
    ProgramStart start;
    start.arguments.push_back(program);
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    start.search_path = true;
    start.input = Stream::Null;
    start.output = Stream::Null;
    start.error = Stream::Pipe;
    auto started = ChildProcess::start(start);
    if (!started) return fmt::format("{}: {}", display(program), error_text(started.error().error_number));
    ChildProcess child = std::move(*started);
    const FileDescriptor errors(child.take_error());

    ConversionProgress reader;
    std::string line;
    bool cancelled = cancel.load();
    char block[kOutputBlock];
    while (!cancelled) {
        pollfd watch{errors.fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, kCancelPollMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t got = ::read(errors.fd, block, sizeof block);
            if (got < 0 && errno != EINTR && errno != EAGAIN) break;
            if (got == 0) break;
            for (ssize_t i = 0; i < got; ++i) {
                const char c = block[i];
                if (c != '\r' && c != '\n') {
                    line.push_back(c);
                    continue;
                }
                if (auto percent = reader.line(domain::to_valid_utf8(line)); percent && progress) progress(*percent);
                line.clear();
            }
        }
        cancelled = cancel.load();
    }
    if (cancelled) {
        child.kill();
        return "annullato";
    }
    child.wait();
    if (child.exit_code() != 0)
        return fmt::format("{}: {} {}", display(program), exit_status_text(child),
                           domain::trim_white_space(reader.last_line()));
    return std::nullopt;
}

std::optional<std::string> convert_file(const std::string& source, const std::string& destination,
                                        const catalog::import::MediaConversionRecord& profile, const MediaTools& tools,
                                        const ProgressSink& progress, const std::atomic<bool>& cancel) {
    if (!is_regular_file_path(source)) return fmt::format("File not converted {} : {}", display(source), kNotRegularFile);
    RemovedAtEnd temporary{temporary_destination(destination)};
    catalog::import::ConversionCommand command = catalog::import::ffmpeg_program_name(
        profile, ffmpeg_file_argument(source), ffmpeg_file_argument(temporary.path), tools.ffmpeg);
    std::string_view program = command.program;
    while (program.starts_with('"')) program.remove_prefix(1);
    while (program.ends_with('"')) program.remove_suffix(1);
    {
        std::error_code ignored;
        fs::remove(temporary.path, ignored);
    }
    if (auto inner = run_conversion(std::string(program), command.arguments, progress, cancel))
        return fmt::format("File not converted {} : {}", display(source), *inner);
    std::error_code error;
    if (!fs::is_regular_file(temporary.path, error) || fs::file_size(temporary.path, error) == 0 || error)
        return fmt::format("File not converted {}", display(source));
    if (auto failed = replace_destination(temporary.path, destination))
        return fmt::format("File not copied {} : {}", display(temporary.path), *failed);
    temporary.path.clear();
    return std::nullopt;
}

// Whether the text, ASCII-upper-cased, is a progress line of ffmpeg ("SIZE=..." or
// "... SIZE=..." or "... LSIZE=..." with " TIME=").
std::optional<std::string_view> progress_time(std::string_view upper) {
    const bool sized = upper.starts_with("SIZE=") || upper.find(" SIZE=") != std::string_view::npos ||
                       upper.find(" LSIZE=") != std::string_view::npos;
    const std::size_t time = upper.find(" TIME=");
    if (!sized || time == std::string_view::npos) return std::nullopt;
    std::string_view rest = upper.substr(time + 6);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    return rest.substr(0, rest.find(' '));
}

}  // namespace

std::optional<float> ConversionProgress::line(std::string_view text) {
    const std::string_view proper = domain::trim_white_space_start(text);
    if (!domain::trim_white_space(text).empty()) last_ = std::string(text);
    if (proper.starts_with("Duration: ")) {
        const std::string_view rest = proper.substr(10);
        total_ms_ = rest.size() < 11 ? 0 : parse_duration_text(rest.substr(0, 11)).value_or(0);
        return std::nullopt;
    }
    if (total_ms_ <= 0) return std::nullopt;
    const std::string upper = domain::ascii_upper(proper);
    const auto time_text = progress_time(upper);
    if (!time_text) return std::nullopt;
    const auto time = parse_duration_text(*time_text);
    if (!time) return std::nullopt;
    const float percent = static_cast<float>(*time) / static_cast<float>(total_ms_) * 100.0F;
    return std::clamp(percent, 0.0F, 100.0F);
}

std::string temporary_destination(const std::string& destination) {
    const std::string extension = catalog::import::file_extension(destination);
    return fmt::format("{}_{}{}", std::string_view(destination).substr(0, destination.size() - extension.size()),
                       random_hex_id(), extension);
}

std::optional<std::string> convert_media_file(const std::string& source, const std::string& destination,
                                              const catalog::import::MediaConversionRecord* profile,
                                              const MediaTools& tools, const ProgressSink& progress,
                                              const std::atomic<bool>& cancel, int source_fd) {
    if (auto failed = make_parent_folder(destination)) return failed;
    if (profile != nullptr && !domain::trim_white_space(profile->cmd).empty())
        return convert_file(source, destination, *profile, tools, progress, cancel);
    return copy_file(source, destination, progress, cancel, source_fd);
}

std::optional<std::string> extract_cover(const MediaTools& tools, const std::string& file, std::uint64_t stream,
                                         const std::string& target, const std::atomic<bool>* cancel) {
    if (!tools.ffmpeg) return "ffmpeg non trovato";
    if (!is_regular_file_path(file)) return std::string(kNotRegularFile);
    if (auto failed = make_parent_folder(target)) return failed;
    ProgramOptions options;
    options.limit = kCoverLimit;
    options.cancel = cancel;
    const ProgramRun run = run_program({*tools.ffmpeg, "-v", "error", "-y", "-i", ffmpeg_file_argument(file), "-map",
                                        fmt::format("0:{}", stream), "-frames:v", "1", "-f", "image2", "-c:v", "mjpeg",
                                        ffmpeg_file_argument(target)},
                                       options);
    if (!run.started) return fmt::format("{}: {}", display(*tools.ffmpeg), run.start_error);
    if (run.cancelled) return "annullato";
    std::error_code error;
    if (run.exited && run.exit_code == 0 && fs::is_regular_file(target, error)) return std::nullopt;
    return std::string(domain::trim_white_space(domain::to_valid_utf8(run.err)));
}

}  // namespace nuv::engine::media

/*
 * Brings one opened media file into a folder, by copying its bytes or by running an ffmpeg command
 * over it, and takes a single picture out of a file as a JPEG. Copy and conversion write under a
 * fresh temporary entry and rename it over the wanted name as their last step, while a scope guard
 * clears up when the work stops early. Success is an empty optional, failure a text for the user.
 * While ffmpeg converts, its error output is cut into lines for ConversionProgress, which must
 * meet the duration line before it can turn a time into a percent.
 */
#include "engine/media/media_convert.hpp"

#include "catalog/import/media_fields.hpp"
#include "config/open_folder.hpp"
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

// One MiB is also the distance between two looks at the cancel flag and two progress reports of a
// copy.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
constexpr std::size_t kOutputBlock = 4096;
// How long a read of a silent ffmpeg waits before the cancel flag is looked at again.
constexpr int kCancelPollMs = 100;
constexpr std::chrono::seconds kCoverLimit{60};
// The largest cover picture taken: far more than any still of a media file.
constexpr std::size_t kCoverBytes = std::size_t{16} << 20;

// File names are plain bytes on this platform, so they are made valid UTF-8 before they enter a
// message.
std::string display(const std::string& path) { return domain::to_valid_utf8(path); }

std::string error_text(int error) { return os_error_text(error); }

// Writes the whole block, going on after an interrupted or partial write; errno on failure.
int write_all(int fd, const char* data, std::size_t size) {
    // A write may take less than it was given: if 300 of 1000 bytes go out, the next turn starts
    // 300 bytes further on with 700 left.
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

// How a program ended, for a failure's text.
std::string exit_status_text(const ChildProcess& child) {
    if (child.exit_code()) return fmt::format("exit status: {}", *child.exit_code());
    return "ended by a signal";
}

// Runs the conversion into `temporary`; the inner error, if any.
// `input_fd` and `pass_fd` (not negative) become the program's standard input and its
// descriptor 3.
std::optional<std::string> run_conversion(const std::string& program, const std::vector<std::string>& arguments,
                                          const ProgressSink& progress, const std::atomic<bool>& cancel,
                                          int input_fd = -1, int pass_fd = -1) {
    ProgramStart start;
    start.arguments.push_back(program);
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    start.search_path = true;
    start.input = Stream::Null;
    start.input_fd = input_fd;
    start.pass_fd = pass_fd;
    start.output = Stream::Null;
    // Only the error output is piped, since ffmpeg writes both its progress and its errors there.
    // The standard output is discarded, so it cannot fill a pipe nobody reads and stall the
    // program.
    start.error = Stream::Pipe;
    auto started = ChildProcess::start(start);
    if (!started) return fmt::format("{}: {}", display(program), error_text(started.error().error_number));
    ChildProcess child = std::move(*started);
    const config::Descriptor errors(child.take_error());

    ConversionProgress reader;
    std::string line;
    // A cancel that came before the start skips the loop, and the program is killed at once.
    bool cancelled = cancel.load();
    char block[kOutputBlock];
    while (!cancelled) {
        pollfd watch{errors.get(), POLLIN, 0};
        const int ready = ::poll(&watch, 1, kCancelPollMs);
        // An interrupted poll is no failure: neither branch below runs, the cancel flag is read
        // again and the loop goes on. A poll that merely timed out gives 0 and takes the same way.
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t got = ::read(errors.get(), block, sizeof block);
            if (got < 0 && errno != EINTR && errno != EAGAIN) break;
            // Zero bytes mean that the error output was closed, which is how the loop ends for a
            // program that ran through.
            if (got == 0) break;
            for (ssize_t i = 0; i < got; ++i) {
                const char c = block[i];
                // ffmpeg ends its progress lines with a carriage return and others with a newline,
                // so either one ends a line. The empty line that "\r\n" yields is harmless, as
                // ConversionProgress ignores blank text.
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
    // Answered before the exit status is looked at, so that a killed program is reported as
    // cancelled and not as ended by a signal.
    if (cancelled) {
        child.kill();
        return "annullato";
    }
    child.wait();
    // An empty exit code, left by a program that a signal ended, is also unequal to 0 and so
    // counts as a failure.
    if (child.exit_code() != 0)
        return fmt::format("{}: {} {}", display(program), exit_status_text(child),
                           domain::trim_white_space(reader.last_line()));
    return std::nullopt;
}

// Whether the text, ASCII-upper-cased, is a progress line of ffmpeg ("SIZE=..." or
// "... SIZE=..." or "... LSIZE=..." with " TIME=").
std::optional<std::string_view> progress_time(std::string_view upper) {
    // The space before SIZE keeps a longer word that merely ends in it from matching; LSIZE
    // therefore needs a test of its own.
    const bool sized = upper.starts_with("SIZE=") || upper.find(" SIZE=") != std::string_view::npos ||
                       upper.find(" LSIZE=") != std::string_view::npos;
    const std::size_t time = upper.find(" TIME=");
    if (!sized || time == std::string_view::npos) return std::nullopt;
    // Six is the length of " TIME=". From "SIZE= 256KB TIME=00:00:50.00 BITRATE=..." the result is
    // "00:00:50.00". It is a view into the caller's string, which must outlive it.
    std::string_view rest = upper.substr(time + 6);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    return rest.substr(0, rest.find(' '));
}

// Removes an entry of a folder when it goes out of scope, unless it was kept.
struct RemovedFromFolder {
    // Held by reference, so the folder must be declared before the guard and outlive it.
    const config::OpenFolder& folder;
    std::string name;
    bool folder_entry = false;  // an empty folder rather than a file
    ~RemovedFromFolder() {
        // An empty name is the mark for "kept": callers clear it once the entry has been renamed
        // away.
        if (name.empty()) return;
        if (folder_entry) ::unlinkat(folder.fd(), name.c_str(), AT_REMOVEDIR);
        else (void)folder.remove(name);
    }
};

std::optional<std::string> copy_opened(const config::OpenedFile& source, const config::OpenFolder& folder,
                                       std::string_view name, const ProgressSink& progress,
                                       const std::atomic<bool>& cancel) {
    const auto failed = [&](std::string_view why) {
        return fmt::format("{} : File not copied : {}", display(source.path()), why);
    };
    // Keeps the divisor of the percent above zero for an empty source.
    const std::uint64_t size = source.size() > 0 ? source.size() : 1;
    RemovedFromFolder temporary{folder, temporary_destination(std::string(name))};
    auto out = folder.create_file(temporary.name);
    if (!out) return failed(out.error().message());
    if (cancel.load()) return failed("annullato");

    const std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
    std::uint64_t copied = 0;
    for (;;) {
        // Reading at an explicit offset neither uses nor moves the descriptor's own position, so
        // the copy starts at byte 0 wherever an earlier reader left it.
        const ssize_t got = ::pread(source.fd(), buffer.get(), kCopyBlock, static_cast<off_t>(copied));
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(error_text(errno));
        }
        if (got == 0) break;
        if (const int error = write_all(out->get(), buffer.get(), static_cast<std::size_t>(got)); error != 0)
            return failed(error_text(error));
        copied += static_cast<std::uint64_t>(got);
        if (progress) progress(static_cast<float>(copied) / static_cast<float>(size) * 100.0F);
        if (cancel.load()) return failed("annullato");
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the
    // destination's name on an incomplete file.
    if (::fsync(out->get()) != 0) return failed(error_text(errno));
    // Closed by hand because some file systems report a failed write only here; release() gives
    // the descriptor up, so it is not closed a second time.
    if (::close(out->release()) != 0) return failed(error_text(errno));
    if (auto moved = folder.rename(temporary.name, folder, name, true); !moved) return failed(moved.error().message());
    temporary.name.clear();
    return std::nullopt;
}

std::optional<std::string> convert_opened(const config::OpenedFile& source, const config::OpenFolder& folder,
                                          std::string_view name, const catalog::import::MediaConversionRecord& profile,
                                          const MediaTools& tools, const ProgressSink& progress,
                                          const std::atomic<bool>& cancel) {
    const std::string shown = display(source.path());
    // The program's own folder beneath the destination, which no one else may write: a link
    // planted at its output's name would otherwise have the program write through it.
    RemovedFromFolder work_folder{folder, "." + temporary_destination("conversione"), true};
    if (::mkdirat(folder.fd(), work_folder.name.c_str(), 0700) != 0)
        return fmt::format("File not converted {} : {}", shown, error_text(errno));
    auto work = folder.folder(work_folder.name);
    if (!work) return fmt::format("File not converted {} : {}", shown, work.error().message());
    // The extension of the wanted name is kept because ffmpeg chooses the output format by it
    // unless the command names one.
    const std::string output = "conversione" + catalog::import::file_extension(std::string(name));
    // Declared after the work folder's guard and so destroyed before it: the output has to go
    // first, as only an empty folder can be removed.
    RemovedFromFolder converted{*work, output};
    catalog::import::ConversionCommand command =
        catalog::import::ffmpeg_program_name(profile, ffmpeg_file_argument("/dev/fd/0"),
                                             ffmpeg_file_argument("/dev/fd/3/" + output), tools.ffmpeg);
    // The program is started without a shell, so quotes around its name would be taken as part of
    // the name.
    std::string_view program = command.program;
    while (program.starts_with('"')) program.remove_prefix(1);
    while (program.ends_with('"')) program.remove_suffix(1);
    if (auto inner = run_conversion(std::string(program), command.arguments, progress, cancel, source.fd(), work->fd()))
        return fmt::format("File not converted {} : {}", shown, *inner);
    // A clean exit alone is not enough: the output must open and hold at least one byte before it
    // may replace an existing file.
    auto result = work->open_file(output);
    if (!result || !*result || (*result)->size() == 0) return fmt::format("File not converted {}", shown);
    if (auto moved = work->rename(output, folder, name, true); !moved)
        return fmt::format("File not copied {} : {}", display((work->path() / output).string()), moved.error().message());
    // The output has left the work folder, so its guard is disarmed; the folder's own guard stays
    // armed and removes the emptied folder.
    converted.name.clear();
    return std::nullopt;
}

}  // namespace

std::optional<float> ConversionProgress::line(std::string_view text) {
    const std::string_view proper = domain::trim_white_space_start(text);
    // Kept before any of the returns below, so that a failed conversion can quote whatever ffmpeg
    // said last.
    if (!domain::trim_white_space(text).empty()) last_ = std::string(text);
    if (proper.starts_with("Duration: ")) {
        const std::string_view rest = proper.substr(10);
        // Ten is the length of "Duration: " and eleven that of a time such as "00:03:20.00". An
        // unreadable duration sets the total to 0, which stops the percents until another duration
        // line comes.
        total_ms_ = rest.size() < 11 ? 0 : parse_duration_text(rest.substr(0, 11)).value_or(0);
        return std::nullopt;
    }
    if (total_ms_ <= 0) return std::nullopt;
    const std::string upper = domain::ascii_upper(proper);
    const auto time_text = progress_time(upper);
    if (!time_text) return std::nullopt;
    const auto time = parse_duration_text(*time_text);
    if (!time) return std::nullopt;
    // With a total of 00:03:20.00 (200000 ms), a time of 00:00:50.00 (50000 ms) gives 25. The
    // clamp holds the result at 100 when the time runs past the total.
    const float percent = static_cast<float>(*time) / static_cast<float>(total_ms_) * 100.0F;
    return std::clamp(percent, 0.0F, 100.0F);
}

std::string temporary_destination(const std::string& destination) {
    // The subtraction relies on the extension being the exact tail of the name, dot included.
    // Keeping it last lets the temporary name show the same file type.
    const std::string extension = catalog::import::file_extension(destination);
    return fmt::format("{}_{}{}", std::string_view(destination).substr(0, destination.size() - extension.size()),
                       random_hex_id(), extension);
}

std::optional<std::string> convert_media_file(const config::OpenedFile& source, const config::OpenFolder& folder,
                                              std::string_view name,
                                              const catalog::import::MediaConversionRecord* profile,
                                              const MediaTools& tools, const ProgressSink& progress,
                                              const std::atomic<bool>& cancel) {
    if (profile != nullptr && !domain::trim_white_space(profile->cmd).empty())
        return convert_opened(source, folder, name, *profile, tools, progress, cancel);
    return copy_opened(source, folder, name, progress, cancel);
}

std::optional<std::string> extract_cover(const MediaTools& tools, const config::OpenedFile& file, std::uint64_t stream,
                                         const config::OpenFolder& folder, std::string_view name,
                                         const std::atomic<bool>* cancel) {
    if (!tools.ffmpeg) return "ffmpeg non trovato";
    ProgramOptions options;
    options.limit = kCoverLimit;
    options.cancel = cancel;
    options.input_fd = file.fd();
    options.max_output = kCoverBytes;
    // "-nostdin" keeps ffmpeg from reading the media file on its standard input as key presses,
    // and "-v error" leaves only errors in the text returned on failure. Stream 2 becomes "0:2",
    // the third stream of the first input.
    const ProgramRun run = run_program({*tools.ffmpeg, "-v", "error", "-nostdin", "-i", ffmpeg_file_argument("/dev/fd/0"),
                                        "-map", fmt::format("0:{}", stream), "-frames:v", "1", "-f", "image2pipe", "-c:v",
                                        "mjpeg", "-"},
                                       options);
    if (!run.started) return fmt::format("{}: {}", display(*tools.ffmpeg), run.start_error);
    if (run.cancelled) return "annullato";
    // A run that succeeds without writing a byte is a failure too, or an empty picture would be
    // stored.
    if (!run.succeeded() || run.out.empty()) return std::string(domain::trim_white_space(domain::to_valid_utf8(run.err)));
    if (auto written = folder.write_atomically(name, run.out); !written) return written.error().message();
    return std::nullopt;
}

}  // namespace nuv::engine::media

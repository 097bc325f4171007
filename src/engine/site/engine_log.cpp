#include "engine/site/engine_log.hpp"

#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "domain/windows1252.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace nuv::engine {

namespace {

// Log files of a busy day stay well under this; a larger file is not a day's log.
constexpr std::uint64_t kLargestText = 256ull << 20;

// The text with every control character as a blank.
void append_one_line(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7F ? ' ' : c;
    }
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A file's bytes as text (decode_utf8_or_cp1252); none when it could not be read.
std::optional<std::string> decoded(config::ConfigResult<std::optional<std::string>> read) {
    if (!read || !*read) return std::nullopt;
    return decode_utf8_or_cp1252(std::move(**read));
}

}  // namespace

std::string format_log_line(const domain::DateTime& time, std::optional<std::string_view> user,
                            const catalog::LogEntry& entry) {
    std::string line = fmt::format("{:02}:{:02}:{:02}.{:03} ", time.hour, time.minute, time.second,
                                   time.nanosecond / 1'000'000);
    if (!entry.channel.empty()) {
        line += "(Channel:";
        append_one_line(line, entry.channel);
        line += ')';
    }
    if (entry.kind != 0) line += fmt::format("(Type:{})", entry.kind);
    if (user && !user->empty()) {
        line += "(User=";
        append_one_line(line, *user);
        line += ") ";
    }
    append_one_line(line, entry.text);
    line += "\r\n";
    return line;
}

void append_log_entry(const Site& site, const domain::DateTime& time, std::optional<std::string_view> user,
                      const catalog::LogEntry& entry) {
    const std::string year = fmt::format("{:04}", time.year);
    if (!config::join_under(site.shared_folder, {"Log", "Application", "Zentaro", year, site.computer_name})) return;
    // The day's folder made and opened beneath the shared folder's descriptor (no link on the
    // way), the file opened in it without following a link: a folder of the shared "Log"
    // planted as a link takes no line anywhere else.
    auto shared = config::OpenFolder::open_root(site.shared_folder);
    if (!shared && config::missing(shared.error())) {
        // The administrator's folder itself, made by its path as the configuration names it.
        std::error_code ignored;
        std::filesystem::create_directories(site.shared_folder, ignored);
        shared = config::OpenFolder::open_root(site.shared_folder);
    }
    if (!shared) return;
    const auto folder = shared->make_folders(fmt::format("Log/Application/Zentaro/{}/{}", year, site.computer_name));
    if (!folder) return;
    const std::string name = fmt::format("{:04}{:02}{:02}.txt", time.year, time.month, time.day);
    const int fd = ::openat(folder->fd(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return;
    write_all(fd, encode_single_byte(format_log_line(time, user, entry)));
    ::close(fd);
}

void write_log_entries(const std::optional<Site>& site, std::optional<std::string_view> user,
                       std::span<const catalog::LogEntry> entries) {
    if (!site || entries.empty()) return;
    const domain::DateTime now = domain::local_now();
    for (const catalog::LogEntry& entry : entries) append_log_entry(*site, now, user, entry);
}

std::string encode_single_byte(std::string_view text) { return domain::encode_windows_1252(text); }

std::string decode_utf8_or_cp1252(std::string content) {
    std::string_view bytes = content;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (domain::is_valid_utf8(bytes)) {
        // Most files: kept as read, without a copy.
        if (bytes.size() != content.size()) content.erase(0, 3);
        return content;
    }
    return domain::decode_windows_1252(bytes);
}

std::optional<std::string> read_text_utf8_or_cp1252(const config::OpenFolder& folder, std::string_view relative) {
    return decoded(folder.read_whole_file(relative, kLargestText));
}

}  // namespace nuv::engine

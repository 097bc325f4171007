#include "schedule/dayexport/export_files.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "config/files.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace nuv::schedule {

std::vector<std::int64_t> song_ids_of_rows(std::span<const catalog::DailyRow> rows) {
    std::vector<std::int64_t> ids;
    for (const catalog::DailyRow& row : rows) {
        if (domain::equals_ascii_ci(catalog::table_without_channel(row.table_element), "songs"))
            ids.push_back(row.id_element);
    }
    return ids;
}

std::vector<std::int64_t> filter_ids_of_rows(std::span<const catalog::DailyRow> rows) {
    std::vector<std::int64_t> ids;
    for (const catalog::DailyRow& row : rows) {
        if (row.id_filter != 0) ids.push_back(row.id_filter);
    }
    return ids;
}

config::ConfigResult<void> write_crlf_lines(const std::filesystem::path& path, std::span<const std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        // Catalog texts go to the playout as UTF-8, a byte that starts no character as U+FFFD.
        if (domain::is_valid_utf8(line)) {
            bytes += line;
        } else {
            bytes += domain::to_valid_utf8(line);
        }
        bytes += "\r\n";
    }
    return config::write_file_atomically(path, bytes);
}

Result<void, std::string> remove_file_if_present(std::string_view path) {
    // A NUL would cut the path short and remove another file.
    const auto failure = [&](int error) {
        return fail(fmt::format("{}: {}", domain::to_valid_utf8(path), std::generic_category().message(error)));
    };
    if (path.find('\0') != std::string_view::npos) return failure(EINVAL);
    // unlink, not remove: a folder of that name is a failure, never removed.
    if (::unlink(std::string(path).c_str()) == 0 || errno == ENOENT) return {};
    return failure(errno);
}

std::vector<std::pair<std::string, std::string>> join_log_lines(std::span<const NamedLines> entries) {
    std::vector<std::pair<std::string, std::string>> joined;
    joined.reserve(entries.size());
    for (const NamedLines& entry : entries) {
        std::string text;
        for (std::size_t i = 0; i < entry.lines.size(); ++i) {
            if (i > 0) text += "\r\n";
            text += entry.lines[i];
        }
        joined.emplace_back(entry.name, std::move(text));
    }
    return joined;
}

}  // namespace nuv::schedule

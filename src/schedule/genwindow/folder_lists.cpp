#include "schedule/genwindow/folder_lists.hpp"

#include "config/files.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <system_error>

namespace nuv::schedule {

namespace folder_lists {
namespace {

// A saved list is a few lines of ids: anything larger is no list of this window.
constexpr std::uint64_t kMaxListBytes = 4 * 1024 * 1024;

std::vector<std::string> list_lines(const std::filesystem::path& file) {
    const auto content = config::read_whole_file(file, kMaxListBytes);
    if (!content || !*content || !domain::is_valid_utf8(**content)) return {};
    std::string_view text = **content;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<std::string> lines;
    const std::vector<std::string_view> pieces = domain::split_all(text, '\n');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string_view line = pieces[i];
        // A CR goes with the LF after it; one at the very end of the text is the line's own.
        if (i + 1 < pieces.size() && line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
    }
    return lines;
}

}  // namespace
}  // namespace folder_lists

std::vector<NamedLines> read_folder_lists(const std::filesystem::path& folder) {
    std::vector<NamedLines> lists;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // Stepped by hand: the range loop's step throws on a failure.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code kind_error;
        if (!entry.is_regular_file(kind_error) || kind_error) continue;
        lists.push_back({domain::to_valid_utf8(entry.path().filename().native()), folder_lists::list_lines(entry.path())});
    }
    // The window lists them as the desktop program does: by name without regard to case.
    std::vector<std::string> keys;
    std::vector<std::size_t> order(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        keys.push_back(domain::to_upper_unicode(lists[i].name));
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) { return keys[left] < keys[right]; });
    std::vector<NamedLines> sorted;
    sorted.reserve(lists.size());
    for (const std::size_t i : order) sorted.push_back(std::move(lists[i]));
    return sorted;
}

}  // namespace nuv::schedule

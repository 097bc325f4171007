#include "schedule/genwindow/folder_lists.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <utility>

namespace nuv::schedule {

namespace folder_lists {
namespace {

std::vector<std::string> list_lines(const std::optional<std::string>& content) {
    if (!content || !domain::is_valid_utf8(*content)) return {};
    std::string_view text = *content;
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

std::vector<NamedLines> lists_of_files(std::vector<ListFile> files) {
    std::vector<NamedLines> lists;
    for (const ListFile& file : files) lists.push_back({domain::to_valid_utf8(file.name), folder_lists::list_lines(file.bytes)});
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

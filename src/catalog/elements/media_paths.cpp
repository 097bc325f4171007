/*
 * Turns stored Windows-style paths into paths under a media root and gathers the file names that
 * records carry. The path functions build on each other: resolve_root_path joins with backslashes,
 * path_within_root judges the joined text, and local_file_path runs both before it converts the
 * separators. The check has to see the joined path, because only then do the root and the stored
 * part stand together. Nothing here touches the disk or keeps state.
 */
#include "catalog/elements/media_paths.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace nuv::catalog {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The stored path after the root, when the root is the path's first folder (or the whole
// path); the whole stored path otherwise.
std::string_view after_root(std::string_view stored, std::string_view root) {
    if (stored.size() < root.size() || !domain::equals_ascii_ci(stored.substr(0, root.size()), root)) return stored;
    // The size test comes first because stored[root.size()] would lie past the end when both are
    // equally long. The root must not be empty here for root.back(); resolve_root_path returns
    // earlier in that case.
    const bool ends_folder =
        stored.size() == root.size() || is_separator(root.back()) || is_separator(stored[root.size()]);
    return ends_folder ? stored.substr(root.size()) : stored;
}

std::string with_forward_slashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace

std::string resolve_root_path(std::string_view stored, const std::optional<std::string>& root) {
    if (!root || root->empty()) return std::string(stored);
    // The tests below look at what follows the root, so a drive path under the root is not taken
    // for a foreign one. With root D:\Media, d:\media\sub\a.mp3 leaves \sub\a.mp3 and becomes
    // D:\Media\sub\a.mp3.
    std::string_view rest = after_root(stored, *root);
    const bool network = rest.starts_with("\\\\");
    const bool drive = rest.size() >= 3 && rest[1] == ':' && rest[2] == '\\';
    if (network || drive || rest.starts_with('/')) return std::string(stored);
    while (rest.starts_with('\\')) rest.remove_prefix(1);
    std::string path = *root;
    if (!path.ends_with('\\')) path += '\\';
    path += rest;
    return path;
}

bool path_within_root(std::string_view path, const std::optional<std::string>& root) {
    // A NUL ends the path for the system: the text after it would be checked but never opened.
    if (path.find('\0') != std::string_view::npos) return false;
    const std::string normal = with_forward_slashes(path);
    // Only a whole segment counts, so a file named a..b.mp3 passes.
    for (const std::string_view segment : domain::split_all(normal, '/'))
        if (segment == "..") return false;
    if (!root || root->empty()) return true;
    std::string folder = with_forward_slashes(*root);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (normal.size() < folder.size() || !domain::equals_ascii_ci(normal.substr(0, folder.size()), folder)) return false;
    // The character after the folder must be a separator, or /srv/media would also admit
    // /srv/mediaold. The last test serves the root "/", which keeps its slash above.
    return normal.size() == folder.size() || normal[folder.size()] == '/' || folder.back() == '/';
}

std::optional<std::string> local_file_path(std::string_view stored, const std::optional<std::string>& root) {
    const std::string path = resolve_root_path(stored, root);
    if (!path_within_root(path, root)) return std::nullopt;
    // A root that ends with '/' is followed by the '\' that joins the rest: one separator.
    std::string file = with_forward_slashes(path);
    // Every run of slashes shrinks to one, also at the start: \\server\a becomes /server/a.
    file.erase(std::unique(file.begin(), file.end(), [](char a, char b) { return a == '/' && b == '/'; }), file.end());
    return file;
}

std::vector<std::string> media_file_names(std::span<const FieldMap> records) {
    static constexpr std::array<std::string_view, 3> kKeys = {"filename", "fileaudio", "radiofileaudio"};
    std::vector<std::string> names;
    for (const FieldMap& record : records) {
        for (std::string_view key : kKeys) {
            const auto value = record.find(key);
            if (value != record.end()) names.emplace_back(domain::trim_white_space(value->second.to_text()));
        }
    }
    return names;
}

}  // namespace nuv::catalog

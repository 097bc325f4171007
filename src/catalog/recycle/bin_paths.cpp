/*
 * Works out, on path texts alone, where a media file goes in the RecycleBin folder beside it and
 * whether a stored row may be acted on. bin_path_for numbers names inside the folder that bin_path
 * gives, and file_candidates uses same_file to drop a repeated file. is_restore_target needs
 * is_bin_file to pass before it takes a bin path apart. The helpers split at either separator, so
 * both spellings of a path get the same answers.
 */
#include "catalog/recycle/bin_paths.hpp"

#include "catalog/elements/media_paths.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::recycle {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A key for comparison only; the case folding makes it unfit as a path to open.
std::string same_file_key(std::string_view text) {
    std::string key(domain::trim_white_space(text));
    std::replace(key.begin(), key.end(), '/', '\\');
    return domain::to_lower_unicode(key);
}

// A path that mixes both separators counts as a backslash path.
char separator_of(std::string_view path) {
    if (path.find('\\') != std::string_view::npos) return '\\';
    if (path.find('/') != std::string_view::npos) return '/';
    return '\\';
}

// Up to and including the last separator; "" without one.
std::string_view folder_part(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

// Empty when the path ends with a separator.
std::string_view name_part(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

// The parts between separators; empty parts (doubled or trailing separators) skipped.
std::vector<std::string_view> path_parts(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // For "a//b", start goes 0, 2, 3, 5: the empty piece at 2 is skipped, and 5 lies past the
    // size, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) ++end;
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool has_dot_part(std::string_view path) {
    const std::vector<std::string_view> parts = path_parts(path);
    return std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return part == "." || part == ".."; });
}

// The folder that holds a path's last part, with '/' for every separator, without a
// trailing one, ASCII lower case: the form in which two folders are compared.
std::string folder_key(std::string_view path) {
    std::string folder(folder_part(path));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return domain::ascii_lower(folder);
}

}  // namespace

bool same_file(std::string_view a, std::string_view b) {
    // Without this test two blank paths would have equal keys and pass as one file.
    if (domain::trim_white_space(a).empty()) return false;
    return same_file_key(a) == same_file_key(b);
}

std::string bin_path(std::string_view path) {
    const char separator = separator_of(path);
    // "D:\Music\a.mp3" gives "D:\Music\RecycleBin\"; a bare name gives the relative "RecycleBin\".
    return fmt::format("{}RecycleBin{}", folder_part(path), separator);
}

std::optional<std::string> bin_path_for(std::string_view path, const std::function<bool(const std::string&)>& taken) {
    const std::string folder = bin_path(path);
    const std::string_view name = name_part(path);
    const std::size_t dot = name.rfind('.');
    // A dot in first place starts no extension: ".cover" becomes ".cover (1)", while "a.b.mp3"
    // becomes "a.b (1).mp3".
    const bool split = dot != std::string_view::npos && dot != 0;
    const std::string_view stem = split ? name.substr(0, dot) : name;
    const std::string_view extension = split ? name.substr(dot) : std::string_view();
    std::string candidate = fmt::format("{}{}{}", folder, stem, extension);
    // The plain name is asked about first, then the numbered ones; when " (10000)" is taken too,
    // the result is none.
    for (std::size_t counter = 1; taken(candidate); ++counter) {
        if (counter > kBinNameTries) return std::nullopt;
        candidate = fmt::format("{}{} ({}){}", folder, stem, counter, extension);
    }
    return candidate;
}

std::vector<std::string> file_candidates(std::string_view filename, std::string_view fileaudio,
                                         const std::optional<std::string>& folder, bool with_audio) {
    std::vector<std::string> files;
    if (const std::string_view name = domain::trim_white_space(filename); !name.empty())
        files.push_back(resolve_root_path(name, folder));
    if (!with_audio) return files;
    if (const std::string_view audio = domain::trim_white_space(fileaudio); !audio.empty()) {
        std::string resolved = resolve_root_path(audio, folder);
        // Compared after resolving, so a relative and a full spelling of one file can match.
        const bool listed = std::any_of(files.begin(), files.end(),
                                        [&](const std::string& file) { return same_file(file, resolved); });
        if (!listed) files.push_back(std::move(resolved));
    }
    return files;
}

// bin_folder is joined to the name as it is, so it must already end with a separator.
EntryPaths entry_paths(const RecycleEntry& entry, std::string_view bin_folder,
                       const std::optional<std::string>& source_folder) {
    if (entry.source > 0)
        return {fmt::format("{}{}", bin_folder, entry.filename), resolve_root_path(entry.filename_from, source_folder)};
    if (entry.filename.find_first_of("\\/") != std::string::npos) return {entry.filename, entry.filename_from};
    return {fmt::format("{}{}", bin_folder, entry.filename), entry.filename_from};
}

bool is_bin_file(std::string_view path) {
    if (has_dot_part(path)) return false;
    // path_parts drops the empty piece after a trailing separator, so a path that names a folder
    // needs its own test. back() is reached only with two parts or more, hence never on an empty
    // path.
    const std::vector<std::string_view> parts = path_parts(path);
    // The last part is the file; the one before it its folder.
    if (parts.size() < 2 || is_separator(path.back())) return false;
    return domain::equals_ascii_ci(parts[parts.size() - 2], "RecycleBin");
}

bool is_restore_target(std::string_view in_bin, std::string_view origin, std::int64_t source,
                       const std::optional<std::string>& source_folder) {
    if (has_dot_part(origin) || name_part(origin).empty()) return false;
    if (source > 0) return source_folder && !source_folder->empty() && path_within_root(origin, source_folder);
    if (!is_bin_file(in_bin)) return false;
    // in_bin is {folder}/RecycleBin/{name}: the origin must lie in {folder} itself.
    const std::string_view bin_folder = folder_part(in_bin);
    // Cutting the final separator makes folder_key step up past RecycleBin:
    // "D:\M\RecycleBin\a.mp3" gives "d:/m", the same key as the origin "D:\M\b.mp3". is_bin_file
    // has passed, so bin_folder is not empty and size() - 1 cannot wrap.
    return folder_key(origin) == folder_key(bin_folder.substr(0, bin_folder.size() - 1));
}

}  // namespace nuv::catalog::recycle

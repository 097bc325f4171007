/*
 * Turns the path text stored in a record into a file under its media source's folder, and walks,
 * checks or opens what is there. The catalog's functions first make a local path of the text,
 * which is then held to the folder in one of two ways. MediaFiles::present and source_file resolve
 * links and compare real paths with lies_within; open_source_file, entry_at and file_at start from
 * a SourcePlace, split by text alone, and leave links to config::OpenFolder. Only MediaFiles keeps
 * state between calls, its map of real root paths.
 */
#include "engine/site/media_on_disk.hpp"

#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "catalog/elements/media_paths.hpp"
#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <system_error>

namespace nuv::engine {

namespace fs = std::filesystem;

// One marker anywhere in the text is enough, and case counts: "/media/<yyyy>/news.mxf" matches,
// "/media/<YYYY>/news.mxf" does not.
bool names_no_local_file(std::string_view value) {
    return value.find("://") != std::string_view::npos || value.find("<yyyy>") != std::string_view::npos ||
           value.find("<MM>") != std::string_view::npos || value.find("<dd>") != std::string_view::npos;
}

// "D:\Clips\A.MXF" becomes "d:/clips/a.mxf". The key is for comparing only: on a case-sensitive
// disk it may open nothing, and two files that differ only in case share it.
std::string media_file_key(std::string_view path) {
    std::string slashed(path);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return domain::to_lower_unicode(slashed);
}

namespace media_on_disk {
namespace {

// Walks the folder held open and reports its files under the text `shown` (the folder as
// the source names it). Each folder below is opened beneath the one above, never by its path:
// a folder swapped for a link while the walk runs is refused, not followed.
WalkEnd collect(const config::OpenFolder& folder, const std::string& shown, std::vector<std::string>& found,
                std::size_t limit, const std::stop_token& stop) {
    const auto entries = folder.entries();
    // An unreadable folder counts as complete, because any other end would stop the callers above
    // from going on to its siblings.
    if (!entries) return WalkEnd::complete;
    const std::string prefix = shown.ends_with('/') ? shown : shown + '/';
    for (const config::FolderEntry& entry : *entries) {
        if (stop.stop_requested()) return WalkEnd::stopped;
        // The reported path holds the name as valid UTF-8, while the descent below uses entry.name
        // unchanged, since a converted name might no longer match the one on disk.
        std::string path = prefix + domain::to_valid_utf8(entry.name);
        if (entry.kind == config::FolderEntry::Kind::File) {
            // Tested before the append, so with a limit of 2 a tree of exactly two files still
            // ends complete and only a third gives WalkEnd::limit. Paths already in `found` at the
            // call count too.
            if (found.size() >= limit) return WalkEnd::limit;
            found.push_back(std::move(path));
        } else if (entry.kind == config::FolderEntry::Kind::Folder) {
            const auto below = folder.folder(entry.name);
            if (!below) continue;
            // A limit or stop met at any depth is handed up through every level, so no sibling
            // folder is entered afterwards.
            if (const WalkEnd ended = collect(*below, path, found, limit, stop); ended != WalkEnd::complete) return ended;
        }
    }
    return WalkEnd::complete;
}

}  // namespace

}  // namespace media_on_disk

WalkEnd collect_media_files(const std::string& folder, std::vector<std::string>& found, std::size_t limit,
                            std::stop_token stop) {
    // The source's folder is one a record names: it must not be a link itself.
    const auto opened = config::OpenFolder::open_named(folder);
    // A folder that cannot be opened looks to the caller like an empty one: complete, with nothing
    // appended.
    if (!opened) return WalkEnd::complete;
    return media_on_disk::collect(*opened, folder, found, limit, stop);
}

std::vector<MissingMediaFile> MediaFiles::missing(const std::array<std::string_view, 3>& fields,
                                                  const std::optional<std::string>& root) {
    std::vector<MissingMediaFile> missing;
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const std::string_view value = fields[field];
        const bool blank = domain::trim_white_space(value).empty();
        // Field 0 goes on when blank and is reported below with an empty path, without asking the
        // disk.
        if (blank && field > 0) continue;
        if (names_no_local_file(value)) continue;
        if (blank) {
            missing.push_back({field, std::string()});
        } else if (!present(value, root)) {
            std::string path = catalog::resolve_root_path(value, root);
            std::replace(path.begin(), path.end(), '\\', '/');
            missing.push_back({field, std::move(path)});
        }
    }
    return missing;
}

bool MediaFiles::present(std::string_view stored, const std::optional<std::string>& root) {
    const std::optional<std::string> file = catalog::local_file_path(stored, root);
    if (!file || file->empty() || !fs::path(*file).is_absolute()) return false;
    std::error_code error;
    if (!fs::is_regular_file(fs::status(*file, error)) || error) return false;
    // With no root there is no folder to hold the file to, so an absolute path to a regular file
    // is enough.
    if (!root || root->empty()) return true;
    auto known = real_roots_.find(*root);
    if (known == real_roots_.end()) {
        const std::optional<std::string> folder = catalog::local_file_path("", root);
        std::optional<fs::path> real;
        if (folder && !folder->empty()) {
            fs::path canonical = fs::canonical(*folder, error);
            if (!error) real = std::move(canonical);
        }
        // A failed lookup is stored as well, so a root that could not be resolved once stays
        // absent for the life of this object, even if the folder appears later.
        known = real_roots_.emplace(*root, std::move(real)).first;
    }
    if (!known->second) return false;
    const fs::path real_file = fs::canonical(*file, error);
    return !error && lies_within(real_file, *known->second);
}

std::optional<fs::path> real_path(const fs::path& path) {
    if (!path.is_absolute()) return std::nullopt;
    std::error_code error;
    // Unlike fs::canonical, this accepts a path whose last parts do not exist yet, which lets
    // source_file judge a file still to be created.
    fs::path real = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return real.lexically_normal();
}

// Both paths must already be resolved, since ".." is compared as plain text: "/media/a/../b" would
// pass for root "/media/a". The root itself counts as inside. For root "/media/a/" and
// "/media/a/x.mxf", the parts "/", "media" and "a" match, and the root's empty last part then ends
// the loop with true.
bool lies_within(const fs::path& path, const fs::path& root) {
    auto inside = path.begin();
    for (auto part = root.begin(); part != root.end(); ++part, ++inside) {
        if (part->empty() && std::next(part) == root.end()) return true;  // a root written with a final "/"
        if (inside == path.end() || *inside != *part) return false;
    }
    return true;
}

std::optional<std::string> source_file(std::string_view stored, const std::optional<std::string>& root) {
    if (!root || domain::trim_white_space(*root).empty()) return std::nullopt;
    std::optional<std::string> file = catalog::local_file_path(stored, root);
    const std::optional<std::string> folder = catalog::local_file_path("", root);
    if (!file || file->empty() || !folder || folder->empty()) return std::nullopt;
    const std::optional<fs::path> real_root = real_path(*folder);
    const std::optional<fs::path> real_file = real_path(*file);
    if (!real_root || !real_file || !lies_within(*real_file, *real_root)) return std::nullopt;
    // The links are resolved for the test only; the caller gets the path as local_file_path gave
    // it.
    return file;
}

std::optional<SourcePlace> source_place(std::string_view stored, const std::optional<std::string>& root) {
    if (!root || domain::trim_white_space(*root).empty()) return std::nullopt;
    const std::optional<std::string> file = catalog::local_file_path(stored, root);
    std::optional<std::string> folder = catalog::local_file_path("", root);
    if (!file || file->empty() || !folder || folder->empty()) return std::nullopt;
    while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    // local_file_path found the file under the folder, the folder compared without regard to
    // ASCII case as the desktop program compares it; beneath the folder is what follows it.
    if (file->size() < folder->size()) return std::nullopt;
    // Cut by length, not by matching text, as the case may differ: folder "/Media/A" (8
    // characters) and file "/media/a/news/x.mxf" leave "/news/x.mxf", then "news/x.mxf".
    std::string relative = file->substr(folder->size());
    while (relative.starts_with('/')) relative.erase(0, 1);
    // The stored text named the folder itself, which is no file.
    if (relative.empty()) return std::nullopt;
    return SourcePlace{std::move(*folder), std::move(relative)};
}

config::ConfigResult<std::optional<config::OpenedFile>> open_source_file(std::string_view stored,
                                                                         const std::optional<std::string>& root) {
    const std::optional<SourcePlace> place = source_place(stored, root);
    if (!place) return fail(config::ConfigError::outside(catalog::resolve_root_path(stored, root)));
    auto folder = config::OpenFolder::open_named(place->folder);
    if (!folder) {
        // A source folder that is absent gives an empty result, not an error; other failures to
        // open it are passed on.
        if (config::missing(folder.error())) return std::optional<config::OpenedFile>();
        return fail(std::move(folder).error());
    }
    return folder->open_file(place->relative);
}

std::optional<struct stat> entry_at(const SourcePlace& place) {
    const auto folder = config::OpenFolder::open_named(place.folder);
    if (!folder) return std::nullopt;
    auto status = folder->status(place.relative);
    if (!status) return std::nullopt;
    return *status;
}

bool file_at(const SourcePlace& place) {
    const std::optional<struct stat> entry = entry_at(place);
    // Only links are ruled out, so a folder standing at the place also gives true.
    return entry && !S_ISLNK(entry->st_mode);
}

std::optional<std::string> resolve_row_media_path(std::span<const catalog::SourceRecord> sources,
                                                  const catalog::DailyRow& row, std::string_view file) {
    const std::int64_t id = row.element ? catalog::row_int(*row.element, "source") : 0;
    const auto source =
        std::find_if(sources.begin(), sources.end(), [&](const catalog::SourceRecord& s) { return s.id == id; });
    // The text is still put through local_file_path, with no root; where that yields nothing the
    // result is an empty path, which media_file_present answers with false.
    if (source == sources.end()) return catalog::local_file_path(file, std::nullopt).value_or(std::string());
    if (source->kind != 0) return std::nullopt;
    return catalog::local_file_path(file, source->path).value_or(std::string());
}

bool media_file_present(const std::string& path) {
    std::error_code error;
    if (path.empty()) return false;
    const std::uintmax_t size = fs::file_size(path, error);
    // The error must be tested too: on failure file_size returns the largest possible value, which
    // would pass as content.
    return !error && size > 0;
}

}  // namespace nuv::engine

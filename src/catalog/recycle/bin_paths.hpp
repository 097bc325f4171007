#pragma once
// The text rules of the recycle bin of media files: where the RecycleBin folder beside a
// file is, which free name a file gets there, which files an element's record names, which
// two paths a row of the list `recyclebin` stands for, whether two stored paths name one
// file, and whether a path from the list may be acted on at all. Pure: the one question
// that needs the file system (is a name taken?) is asked of the caller.
//
// Paths are texts separated by '\' or '/' (both count everywhere); the desktop program
// writes backslashes, this server slashes.

#include "catalog/tables/table_ref.hpp"
#include "domain/date_time.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// One row of the list `recyclebin`, shared with the desktop program.
struct RecycleEntry {
    std::int64_t id = 0;          // assigned by the database; not written
    std::string filename_from;    // where the file was: absolute, or relative to its source's folder
    std::string filename;         // where it lies: a full path, or a bare name in the shared bin folder
    std::int64_t source = 0;      // the media source FilenameFrom is relative to; 0 or less: none
    std::optional<domain::DateTime> date_time_utc;  // absent: NULL

    friend bool operator==(const RecycleEntry&, const RecycleEntry&) = default;
};

// The record whose files are being taken away: its own row does not count as another user
// of them.
struct FileOwner {
    TableRef table;
    std::int64_t id = 0;

    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

namespace recycle {

// How many names bin_path_for tries before it gives up: a bin folder with ten thousand
// copies of one name is a fault to report, not a reason to keep the engine counting.
inline constexpr std::size_t kBinNameTries = 10'000;

// Whether two stored paths name the same file: both trimmed, '/' read as '\', compared in
// full Unicode lower case. A blank first path names nothing.
bool same_file(std::string_view a, std::string_view b);

// The RecycleBin folder beside a file, ending with a separator ('\' when the path holds
// one, else '/' when it holds one, else '\').
std::string bin_path(std::string_view path);

// The first free path for the file in the bin folder beside it: its own name, then
// "name (1).ext", "name (2).ext"... None when kBinNameTries names are all taken.
std::optional<std::string> bin_path_for(std::string_view path, const std::function<bool(const std::string&)>& taken);

// The files an element's record names: the trimmed Filename, then (when the audio counts)
// the trimmed Fileaudio unless it names the same file; each resolved against the source's
// folder (catalog::resolve_root_path).
std::vector<std::string> file_candidates(std::string_view filename, std::string_view fileaudio,
                                         const std::optional<std::string>& folder, bool with_audio);

// The two paths of a row of the list: the file as it lies in the bin, and where it came from.
struct EntryPaths {
    std::string in_bin;
    std::string origin;

    friend bool operator==(const EntryPaths&, const EntryPaths&) = default;
};

// A row with a source: the shared bin folder and Filename, and FilenameFrom under the
// source's folder. Without one: Filename as stored when it holds a separator, else under
// the shared bin folder; FilenameFrom as stored.
EntryPaths entry_paths(const RecycleEntry& entry, std::string_view bin_folder,
                       const std::optional<std::string>& source_folder);

// The list is shared with other programs, so a row may name any file. The bin acts on the
// bin side of a row only when the file's own folder is named RecycleBin (ASCII case
// ignored) and no part of the path is "." or "..".
bool is_bin_file(std::string_view path);

// Whether a restore may put a row's file back at `origin`: no part "." or "..", and for a
// row without a source the origin lies directly in the folder that holds the file's
// RecycleBin folder (ASCII case ignored, either separator), for a row with a source under
// that source's folder (none: never).
bool is_restore_target(std::string_view in_bin, std::string_view origin, std::int64_t source,
                       const std::optional<std::string>& source_folder);

}  // namespace recycle
}  // namespace nuv::catalog

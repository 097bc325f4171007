#pragma once
// The engine's side of the recycle bin of media files: element files moved into the
// RecycleBin folder beside them (or deleted at once when the bin keeps 0 days), the list
// `recyclebin` restored from or deleted from its grid, and the hourly purge of the files
// older than the configured days. Everything runs on the engine thread and blocks it while
// it touches the file system and the database.
//
// The list is shared with other programs, so its rows are never trusted as paths: the bin
// deletes or moves only files that lie in a folder named RecycleBin within the station's
// folders (BinFolders), and puts a file back only where the row says it came from
// (catalog/recycle/bin_paths.hpp).

#include "catalog/recycle/bin_paths.hpp"
#include "catalog/recycle/bin_settings.hpp"
#include "catalog/tables/table_ref.hpp"
#include "config/open_folder.hpp"
#include "domain/date_time.hpp"
#include "engine/core/command_errors.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace nuv::catalog {
struct RemovedFiles;
}  // namespace nuv::catalog

namespace nuv::domain {
class Value;
}  // namespace nuv::domain

namespace nuv::protocol {
struct Deleted;
struct Recycled;
}  // namespace nuv::protocol

namespace nuv::engine {

struct Engine;
struct SessionContext;

// How often the tick purges the bin.
inline constexpr std::chrono::hours kRecyclePurgeInterval{1};

// The two settings, read afresh from the installation's configuration at every use; 31
// days, enabled, without a shared folder.
catalog::recycle::BinSettings recycle_settings(const Engine& engine);

// The shared folder's RecycleBin folder, ending with a separator ('\' when the shared
// folder's text holds one, else '/'); "/RecycleBin/" without a shared folder.
std::string recycle_bin_folder(const Engine& engine);

// A line of the engine log (kind 7 done, 8 failed) with the session's channel and user;
// without a session none; dropped without a shared folder.
void recycle_log(const Engine& engine, const SessionContext* context, std::uint8_t kind, std::string text);

// Moves the files of the records into the bin (deletes them with 0 days), each file
// checked first against the other records that may still name it (the owner's own record
// does not count). Failures on single files are kept entries, never an error.
protocol::Recycled recycle_move_file(Engine& engine, const SessionContext& context,
                                     std::span<const catalog::RemovedFiles> records,
                                     const std::optional<catalog::FileOwner>& owner);

// Whether the record's files name no file at all (no media file and no audio file).
bool names_no_file(const catalog::RemovedFiles& files);

// The notes of a move to the recycle bin: "Nel cestino: {moved files joined by ", "}" when
// some moved, then "{file}: {reason}" for each file kept where it is.
std::vector<std::string> recycled_files_lines(const protocol::Recycled& recycled);

// Whether the grid's table is the recycle bin's list, "recyclebin" as the catalog names it.
bool is_recycle_bin_list(catalog::TableRef table);

// "delete" on a grid of `recyclebin`: the chosen rows' files deleted from the bin, then the
// rows whose files are gone removed from the list.
EngineResult<protocol::Deleted> delete_recyclebin_rows(Engine& engine, const SessionContext& context,
                                                       std::uint64_t grid, std::span<const domain::Value> ids);

// The folders that files of the bin may lie in: the shared folder's RecycleBin and every
// media source's folder (the bin beside a file lies in the file's own source folder). A row
// of the list is any text another program saved, and a link planted in a shared folder can
// point anywhere. Two steps keep the bin within these folders: `hold` tells, with links
// resolved, whether a path lies within them (a path elsewhere is left alone, and the user is
// told why); and every file the bin removes or moves is reached beneath one of these folders'
// descriptors (config/open_folder.hpp), the source's folder itself no link and no link below
// it, so a path swapped for a link after `hold` looked at it leads nowhere else.
class BinFolders {
public:
    explicit BinFolders(Engine& engine);
    // Whether the path, links followed, lies within one of the folders; never for a relative
    // path or one holding a NUL.
    bool hold(std::string_view path) const;

    // Whether the entry at the path exists (a link counts, never followed).
    bool exists(std::string_view path) const;
    // Removes the file at the path (a link there is removed, never what it points to); a
    // missing file counts as removed. The failure's text.
    std::optional<std::string> remove(std::string_view path) const;
    // Moves the file at `from` to `to`, the folders of `to` made as needed; with `replace`
    // false a file at `to` is never replaced. Across file systems the file is copied to a
    // temporary name beside the target, flushed and renamed over it, so that the target is
    // never a partial copy, and the source is removed last. The failure's text.
    std::optional<std::string> move(std::string_view from, std::string_view to, bool replace) const;

private:
    // The folder that holds the path, opened beneath the folder of these that holds it by
    // its text, and the path's last name.
    config::ConfigResult<config::FolderAndName> open_parent(std::string_view path, bool make) const;

    std::vector<std::filesystem::path> roots_;  // with links resolved, for `hold`
    // The same folders as written: the shared folder (whose RecycleBin alone counts) and
    // each media source's folder, opened when a file of theirs is acted on.
    std::optional<std::filesystem::path> shared_;
    std::vector<std::string> sources_;
};

// The current date and time in UTC.
domain::DateTime utc_now();

// The purge limit: `now` less `days` days; none when that date does not exist (a huge
// number of days), which purges nothing.
std::optional<domain::DateTime> purge_limit(const domain::DateTime& now, std::int64_t days);

// Deletes the files of the rows dated at or before the limit and removes their rows;
// nothing without a shared folder, with 0 days or without the list.
void purge_recycle_bin(Engine& engine, const domain::DateTime& now_utc);

// The tick's step: the purge at most once per kRecyclePurgeInterval of the engine's time.
void purge_recycle_bin_when_due(Engine& engine);

// Whether an entry exists at a path that may be written with '\' (turned into '/'); a
// link counts, never followed.
bool file_exists_any_separator(std::string_view path);

}  // namespace nuv::engine

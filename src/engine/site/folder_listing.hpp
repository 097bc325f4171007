#pragma once
// Steps over a folder's listing that the engine's tools share: the next regular file, or the
// next entry that is (or is not) a folder, in the order the file system lists them. The
// listing is advanced past every entry looked at, so that a caller takes one entry at a time;
// an entry that cannot be looked at is passed over, and a listing that fails to advance ends.

#include <filesystem>
#include <optional>

namespace nuv::engine {

// The next entry that is a regular file (links followed); none at the end of the listing.
std::optional<std::filesystem::directory_entry> folder_files(std::filesystem::directory_iterator& listing);

// The path of the next entry whose being a folder (links followed) equals `want_folders`; none
// at the end of the listing.
std::optional<std::filesystem::path> folder_paths_by_kind(bool want_folders,
                                                          std::filesystem::directory_iterator& listing);

}  // namespace nuv::engine

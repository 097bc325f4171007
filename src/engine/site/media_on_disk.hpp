#pragma once
// The media files that element records name, looked up on this computer's disk: which of a
// record's file fields are missing, the folders of the media sources walked for the files
// they hold, and the key under which a stored path and a found file are the same file.
//
// Stored paths reach the disk only through catalog::local_file_path (no "..", under the
// source's folder); a link met under a source's folder counts only when it stays inside that
// folder, so a link planted there cannot tell what lies elsewhere on the disk.

#include "config/open_folder.hpp"

#include <array>
#include <filesystem>
#include <span>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
struct DailyRow;
struct SourceRecord;
}  // namespace nuv::catalog

namespace nuv::engine {

// A file field that names no file of its own on disk: a stream ("://"), or a path that the
// playout fills in with the day's date ("<yyyy>", "<MM>", "<dd>").
bool names_no_local_file(std::string_view value);

// The comparison key of a path: every '\' as '/', then lower-cased (full Unicode).
std::string media_file_key(std::string_view path);

// The most files a walk of the media folders gathers: a source that names "/" or a whole
// share would otherwise hold the disk's every name in memory.
constexpr std::size_t kMediaWalkLimit = 2'000'000;

// How a walk ended.
enum class WalkEnd { complete, limit, stopped };

// Appends the path of every regular file under the folder, depth first, in the order the
// file system lists the entries: the folder's text, one '/' (none when it ends with one) and
// the entry's name, its bytes as valid UTF-8. The folder is opened as a folder a record names
// (a link there walks nothing) and each folder below beneath the one above; links and other
// kinds of entry are passed over (so no link can lead the walk out of the folder or round in
// a cycle); a folder or entry that cannot be read is skipped. The walk ends early, leaving
// what it found so far, when `found` already holds `limit` paths and one more file is met, or
// when `stop` is requested.
WalkEnd collect_media_files(const std::string& folder, std::vector<std::string>& found,
                            std::size_t limit = kMediaWalkLimit, std::stop_token stop = {});

// A file field of an element that is not on disk: the field (0 Filename, 1 Fileaudio,
// 2 RadioFileaudio) and its path resolved against the source's folder, every '\' as '/' as
// this computer names it (empty for an empty Filename).
struct MissingMediaFile {
    std::size_t field = 0;
    std::string path;
};

// Looks up the files of element records; it keeps each source folder's real path, found
// once.
class MediaFiles {
public:
    // The fields of a record that name a file not on disk, in field order. The Filename is
    // looked at even when empty (an element without one misses its file); the audio files
    // only when they name something; streams and dated paths never. `root` is the folder of
    // the element's source (none, or empty, when it has none).
    std::vector<MissingMediaFile> missing(const std::array<std::string_view, 3>& fields,
                                          const std::optional<std::string>& root);

    // Whether the stored path names a regular file on disk (links followed, but only within
    // the root). A relative path without a root names nothing here: the server's working
    // folder is no media folder.
    bool present(std::string_view stored, const std::optional<std::string>& root);

private:
    // The real path of a root folder, by its text; none when it cannot be had.
    std::map<std::string, std::optional<std::filesystem::path>, std::less<>> real_roots_;
};

// An absolute path with its links, "." and ".." resolved, as far as it exists (the rest
// taken as written); none for a relative path or one that cannot be looked at.
std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);

// Whether a resolved path is the resolved folder `root` or lies under it, compared component
// by component, so that /media/a is not taken for a folder of /media/ab.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The file of this computer that a record's stored path names, or none where the server may
// not read, serve, move or delete it for the record: the one rule for a record's own file. The
// record must have a source folder; the stored path resolves under it
// (catalog::local_file_path: no "..", no NUL); and with links followed, in the folder's path
// and in the file's, the file still lies under the folder, so that a link planted in a media
// folder reaches nothing outside it. A file not there yet counts by the folders it would be in.
std::optional<std::string> source_file(std::string_view stored, const std::optional<std::string>& root);

// Where a record's stored path lies on this computer: its source's folder, as a whole path,
// and the file's path beneath it ('/' between components). None where source_file says none
// by the texts alone (no source folder, a path outside it or through "..").
struct SourcePlace {
    std::string folder;
    std::string relative;
};
std::optional<SourcePlace> source_place(std::string_view stored, const std::optional<std::string>& root);

// A record's own file opened for reading beneath its source's folder (config::OpenFolder):
// the folder itself no link, no link and no ".." beneath it. The descriptor is what the server
// reads, serves or copies afterwards: a name checked and opened again later could be swapped
// for a link in between. None when the file (or its source's folder) does not exist;
// ConfigError::Kind::Outside for a path outside its source's folder, by its text or through a
// link.
config::ConfigResult<std::optional<config::OpenedFile>> open_source_file(std::string_view stored,
                                                                         const std::optional<std::string>& root);

// The entry at a place, looked at itself beneath its folder (a link there is reported as a
// link, never followed), the folder opened as a folder a record names. None when nothing
// stands there, and as for an entry that cannot be looked at when the folder is missing or a
// link, or a link stands on the way below it: nothing outside the folder is looked at.
std::optional<struct stat> entry_at(const SourcePlace& place);

// Whether an entry that is no link stands at a place, looked at as entry_at looks: what a
// reader of the file would find there, wherever a link would point.
bool file_at(const SourcePlace& place);

// The path on this computer of one of a day row's files, through the media source of the
// row's element ("source"; 0 for a row without one): none when that source holds no files
// (a stream, a device); the file text itself when no source has that number; the empty path
// when the stored text would lead out of the source's folder (catalog::local_file_path).
std::optional<std::string> resolve_row_media_path(std::span<const catalog::SourceRecord> sources,
                                                  const catalog::DailyRow& row, std::string_view file);

// Whether the path names a file with content: an empty file is as missing as an absent one,
// and so is a path that cannot be looked at.
bool media_file_present(const std::string& path);

}  // namespace nuv::engine

#pragma once
// Media files as the desktop program's records store them: Windows paths, absolute or
// relative to the folder of the element's media source; and the file names that records
// being saved name, so that files no longer named by any record can be found.

#include "domain/value.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// The path to use for a stored path under a source's root folder. Without a root (or with an
// empty one) the stored path is returned as it is. A stored path that begins with the root
// (ASCII case folded) has that beginning replaced by the root as given, but only where the
// root ends a folder: it is followed by '\' or '/', it is the whole path, or it ends with a
// separator itself; so with the root D:\Media, D:\MediaOld\a.mp3 is another folder's file
// and stays as it is. Network paths (\\server), drive paths (C:\...) and paths beginning
// with '/' stay as stored; any other path becomes the root, one '\' (none when the root
// ends with '\') and the path without its leading backslashes.
std::string resolve_root_path(std::string_view stored, const std::optional<std::string>& root);

// Whether a path resolved from stored text may be opened, served or removed: it holds no NUL,
// names no ".." folder and, when it is looked up under a root folder, it lies under that
// folder ('\' and '/' both separate, the folder compared with ASCII case folded).
bool path_within_root(std::string_view path, const std::optional<std::string>& root);

// The file of this computer that a stored path names: resolve_root_path, refused (none) when
// the result is not within the root (path_within_root), with every '\' turned into '/'. A
// relative path of a source "/srv/media" thus names /srv/media/sub/a.jpg, as the desktop
// program's D:\Media\sub\a.jpg does on its own computer.
std::optional<std::string> local_file_path(std::string_view stored, const std::optional<std::string>& root);

// A record's fields by lower-case column name.
using FieldMap = std::map<std::string, domain::Value, std::less<>>;

// For each record in order, the values under "filename", "fileaudio" and "radiofileaudio"
// (in that order, absent keys skipped) as texts trimmed of white space; empty texts are
// kept.
std::vector<std::string> media_file_names(std::span<const FieldMap> records);

}  // namespace nuv::catalog

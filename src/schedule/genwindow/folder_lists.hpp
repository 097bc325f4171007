#pragma once
// The saved lists of the generation window (one file per saved filter selection in a folder):
// each file's name and its non-empty lines, in the order of the names upper-cased.

#include "schedule/dayexport/export_files.hpp"

#include <filesystem>
#include <vector>

namespace nuv::schedule {

// The regular files of the folder (links followed), sorted by upper-cased name, each with its
// lines (byte-order marks at the start removed, CR LF or LF ends, empty lines dropped). A folder
// that cannot be listed gives nothing; a file that cannot be read or is no UTF-8 has no lines.
std::vector<NamedLines> read_folder_lists(const std::filesystem::path& folder);

}  // namespace nuv::schedule

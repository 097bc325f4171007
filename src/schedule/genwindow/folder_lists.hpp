#pragma once
// The saved lists of the generation window (one file per saved filter selection in a folder):
// each file's name and its non-empty lines, in the order of the names upper-cased.

#include "schedule/dayexport/export_files.hpp"

#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule {

// One file of the folder as the caller read it: its name, and its bytes (none when it could not
// be read).
struct ListFile {
    std::string name;
    std::optional<std::string> bytes;
};

// The files sorted by upper-cased name, each with its lines (byte-order marks at the start
// removed, CR LF or LF ends, empty lines dropped); a file that could not be read or is no UTF-8
// has no lines. The caller lists and reads the folder, so that how a folder shared with other
// programs is opened stays where the folders are opened.
std::vector<NamedLines> lists_of_files(std::vector<ListFile> files);

}  // namespace nuv::schedule

#pragma once
// Sort orders of the lists the import dialogs show, each a strict "less than" for a stable
// sort: a folder listing (folders first, then names in lower case) and the file names of
// the external-data exchange (only a to z folded).

#include "protocol/replies/folder_outputs.hpp"

#include <string_view>

namespace nuv::engine {

using protocol::FolderEntry;

bool browse_entry_order(const FolderEntry& a, const FolderEntry& b);

// Byte order of the texts with a to z upper-cased: an underscore sorts after every letter.
bool ascii_caseless_order(std::string_view a, std::string_view b);

}  // namespace nuv::engine

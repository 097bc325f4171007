#pragma once
// Sort orders of lists shown to users, each a strict "less than" for a stable sort: a
// folder listing (folders first, then names in lower case), generated field names in their
// natural order (string2 before string10), and file names with only a to z folded.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::engine {

struct FolderEntry {
    std::string name;
    std::string path;
    bool dir = false;
    std::uint64_t size = 0;
};

bool browse_entry_order(const FolderEntry& a, const FolderEntry& b);

// The name lower-cased (full Unicode), split before the run of ASCII digits at its end;
// the number is that run as an unsigned 32-bit number, 0 when there is none or it does not
// fit.
std::pair<std::string, std::uint32_t> natural_sort_key(std::string_view name);

bool natural_name_order(std::string_view a, std::string_view b);

// Byte order of the texts with a to z upper-cased: an underscore sorts after every letter.
bool ascii_caseless_order(std::string_view a, std::string_view b);

}  // namespace nuv::engine

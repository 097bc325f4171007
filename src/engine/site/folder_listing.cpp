#include "engine/site/folder_listing.hpp"

#include <system_error>

namespace nuv::engine {

namespace {

namespace fs = std::filesystem;

// The next entry that passes the test, the listing moved past it.
template <class Test>
std::optional<fs::directory_entry> next_entry(fs::directory_iterator& listing, const Test& passes) {
    std::error_code error;
    for (const fs::directory_iterator end; listing != end;) {
        const fs::directory_entry entry = *listing;
        listing.increment(error);
        if (error) listing = end;
        if (passes(entry)) return entry;
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::directory_entry> folder_files(fs::directory_iterator& listing) {
    return next_entry(listing, [](const fs::directory_entry& entry) {
        std::error_code error;
        return entry.is_regular_file(error) && !error;
    });
}

std::optional<fs::path> folder_paths_by_kind(bool want_folders, fs::directory_iterator& listing) {
    const std::optional<fs::directory_entry> found = next_entry(listing, [&](const fs::directory_entry& entry) {
        // A link to nothing names no folder; an entry whose kind cannot be had is passed over.
        std::error_code error;
        const fs::file_status status = entry.status(error);
        return status.type() != fs::file_type::none && fs::is_directory(status) == want_folders;
    });
    if (!found) return std::nullopt;
    return found->path();
}

}  // namespace nuv::engine

/*
 * Turns a channel's import type text into a numbered kind and copies the stopset and timeset
 * settings beside it.
 */
#include "catalog/daily/playlist_import.hpp"

#include <array>
#include <string_view>

namespace nuv::catalog {

std::optional<PlaylistImportMode> playlist_import_kind(const PlaylistImportSettings& settings) {
    // Order matters: the index becomes the kind, so "TEMPN" at index 3 gives 3; append new types
    // at the end.
    static constexpr std::array<std::string_view, 6> kTypes = {"", "1", "TEMP", "TEMPN", "ONLYSONG", "COMPLETE"};
    for (std::size_t kind = 0; kind < kTypes.size(); ++kind) {
        if (settings.import_type != kTypes[kind]) continue;
        return PlaylistImportMode{settings.stopset_range_from, settings.stopset_range_to,
                                  static_cast<std::uint8_t>(kind), settings.stopset, settings.timeset};
    }
    return std::nullopt;
}

}  // namespace nuv::catalog

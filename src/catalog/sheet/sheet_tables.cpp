#include "catalog/sheet/sheet_tables.hpp"

#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace nuv::catalog::sheet {

namespace {

bool one_of(std::span<const std::string_view> names, std::string_view table) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return domain::equals_ascii_ci(name, table); });
}

constexpr std::array<std::string_view, 10> kSheetTables = {"dcp",      "songs",     "clips",      "shows",
                                                           "programs", "voiceover", "announces",  "automation",
                                                           "commercials", "shows_episodes"};

}  // namespace

bool has_sheet(std::string_view table) { return one_of(kSheetTables, table); }

bool is_media_table(std::string_view table) { return stamps_writer(table); }

std::optional<ArtistList> artist_list(std::string_view table) {
    if (domain::equals_ascii_ci(table, "songs")) return ArtistList{"songs_artist", "Artist", "IDSong", "Artists", false};
    if (domain::equals_ascii_ci(table, "dcp"))
        return ArtistList{"dcp_protagonist", "Protagonist", "IDDcp", "Protagonists", true};
    return std::nullopt;
}

std::optional<std::string_view> segments_table(std::string_view table) {
    if (domain::equals_ascii_ci(table, "programs")) return "programs_segment";
    if (domain::equals_ascii_ci(table, "shows_episodes")) return "shows_episodes_segment";
    return std::nullopt;
}

}  // namespace nuv::catalog::sheet

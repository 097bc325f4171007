#include "catalog/sheet/sheet_tables.hpp"

#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

namespace nuv::catalog::sheet {

bool has_sheet(std::string_view table) { return has_table_trait(table, TableTrait::Sheet); }

bool is_media_table(std::string_view table) { return stamps_writer(table); }

std::optional<ArtistList> artist_list(std::string_view table) {
    if (domain::equals_ascii_ci(table, "songs")) return ArtistList{"songs_artist", "Artist", "IDSong", "Artists", false};
    if (domain::equals_ascii_ci(table, "dcp"))
        return ArtistList{"dcp_protagonist", "Protagonist", "IDDcp", "Protagonists", true};
    return std::nullopt;
}

std::optional<std::string_view> segments_table(std::string_view table) { return catalog::segments_table(table); }

}  // namespace nuv::catalog::sheet

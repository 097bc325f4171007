#include "catalog/tables/detail_tables.hpp"

#include "domain/text.hpp"

#include <array>

namespace nuv::catalog {

namespace {

struct DetailRow {
    std::string_view parent;
    std::string_view child_table;
    std::string_view key_column;
    std::string_view order_column;
};

constexpr std::array<DetailRow, 5> kDetailGroups = {{
    {"shows", "shows_episodes", "ID_Shows", "TITLE"},
    {"programs", "programs_segment", "ID_Element", "SEGMENT"},
    {"shows_episodes", "shows_episodes_segment", "ID_Element", "SEGMENT"},
    {"properties", "properties", "GroupType", "DESCRIPTION"},
    {"settings", "settings", "Type", "TABLENAME"},
}};

struct DisplayRow {
    std::string_view table;
    std::string_view column;
};

constexpr std::array<DisplayRow, 18> kDisplayColumns = {{
    {"tag", "Description"},
    {"tag_routing", "Description"},
    {"tag_schedule", "Description"},
    {"rules", "DESCRIPTION"},
    {"origin", "DESCRIPTION"},
    {"filters", "DESCRIPTION"},
    {"properties", "DESCRIPTION"},
    {"nationality", "DESCRIPTION"},
    {"compositions", "DESCRIPTION"},
    {"content_type", "DESCRIPTION"},
    {"manual_playlist", "DESCRIPTION"},
    {"settings", "TABLENAME"},
    {"template", "NAME"},
    {"clock_list", "NAME"},
    {"song_packet", "TITLE"},
    {"artist_packet", "ARTIST"},
    {"epg_category", "CODE"},
    {"programdetails", "TYPOLOGY,DETAILS"},
}};

}  // namespace

std::optional<DetailGroup> table_group_columns(std::string_view table) {
    const std::string name = domain::ascii_lower(table);
    for (const auto& row : kDetailGroups)
        if (row.parent == name)
            return DetailGroup{std::string(row.child_table), std::string(row.key_column), std::string(row.order_column)};
    return std::nullopt;
}

std::string table_display_column(std::string_view table) {
    const std::string name = domain::ascii_lower(table);
    for (const auto& row : kDisplayColumns)
        if (row.table == name) return std::string(row.column);
    return {};
}

}  // namespace nuv::catalog

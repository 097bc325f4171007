/*
 * Fixed tables, scanned from the top, tell which table holds the child rows of a parent and which
 * column names a record. Both lookups stop at the first match, so a second entry for the same
 * table would never be reached. A table that is not listed gives an empty result, not an error,
 * and the strings handed out are fresh copies.
 */
#include "catalog/tables/detail_tables.hpp"

#include <array>

namespace nuv::catalog {

namespace {

struct DetailRow {
    TableRef parent;
    TableRef child_table;
    std::string_view key_column;
    std::string_view order_column;
};

// shows_episodes is both the child of shows and the parent of its own segments, so going from a
// show to its segments takes two lookups. properties and settings name themselves as their child
// table, so code that followed children repeatedly would never come to an end there.
constexpr std::array<DetailRow, 5> kDetailGroups = {{
    {"shows", "shows_episodes", "ID_Shows", "TITLE"},
    {"programs", "programs_segment", "ID_Element", "SEGMENT"},
    {"shows_episodes", "shows_episodes_segment", "ID_Element", "SEGMENT"},
    {"properties", "properties", "GroupType", "DESCRIPTION"},
    {"settings", "settings", "Type", "TABLENAME"},
}};

struct DisplayRow {
    TableRef table;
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

std::optional<DetailGroup> table_group_columns(TableRef table) {
    for (const auto& row : kDetailGroups)
        if (row.parent == table)
            return DetailGroup{row.child_table, std::string(row.key_column), std::string(row.order_column)};
    return std::nullopt;
}

std::string table_display_column(TableRef table) {
    for (const auto& row : kDisplayColumns)
        if (row.table == table) return std::string(row.column);
    return {};
}

}  // namespace nuv::catalog

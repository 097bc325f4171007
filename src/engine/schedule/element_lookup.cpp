#include "engine/schedule/element_lookup.hpp"

#include "catalog/tables/table_kinds.hpp"

namespace nuv::engine {

catalog::CatalogResult<std::vector<catalog::RowMap>> ElementLookup::find_by_keys(std::string_view table,
                                                                                 const catalog::ElementKeys& keys,
                                                                                 bool include_common) const {
    return catalog_.find_by_keys(channel_, table, keys, include_common);
}

catalog::CatalogResult<std::vector<catalog::RowMap>> ElementLookup::rows_in_category(std::string_view table,
                                                                                     std::string_view category) const {
    return catalog_.rows_in_category(channel_, table, category);
}

schedule::plimport::PlaylistElementLookup ElementLookup::playlist_lookup() const {
    // The readers name a table as the day's rows store it in Table_Element, with the catalog's
    // prefix ("zn_songs"); the catalog's lookups take the table's own name ("songs").
    return {[this](std::string_view table, const catalog::ElementKeys& keys, bool include_common) {
                return find_by_keys(catalog::table_without_channel(table), keys, include_common);
            },
            [this](std::string_view table, std::string_view category) {
                return rows_in_category(catalog::table_without_channel(table), category);
            }};
}

}  // namespace nuv::engine

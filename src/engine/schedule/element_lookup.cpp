/*
 * Searches elements on behalf of one channel: both search methods add the held channel to the
 * caller's arguments and pass the catalog's rows or error back unchanged, while playlist_lookup
 * wraps them as two callables that take a table by its text name and resolve it first.
 */
#include "engine/schedule/element_lookup.hpp"

#include "catalog/tables/table_kinds.hpp"

namespace nuv::engine {

catalog::CatalogResult<std::vector<catalog::RowMap>> ElementLookup::find_by_keys(catalog::TableRef table,
                                                                                 const catalog::ElementKeys& keys,
                                                                                 bool include_common) const {
    return catalog_.find_by_keys(channel_, table, keys, include_common);
}

catalog::CatalogResult<std::vector<catalog::RowMap>> ElementLookup::rows_in_category(catalog::TableRef table,
                                                                                     std::string_view category) const {
    return catalog_.rows_in_category(channel_, table, category);
}

// Both callables capture this object's address, not a copy, so the ElementLookup must outlive the
// returned value and must not be moved meanwhile.
schedule::plimport::PlaylistElementLookup ElementLookup::playlist_lookup() const {
    // The readers name a table as the day's rows store it in Table_Element, with the catalog's
    // prefix ("zn_songs"); the catalog's lookups take the table's own name ("songs").
    return {[this](std::string_view table, const catalog::ElementKeys& keys,
                   bool include_common) -> catalog::CatalogResult<std::vector<catalog::RowMap>> {
                const std::optional<catalog::TableRef> named = catalog::RowTable(table).table();
                // A name that resolves to no table is a successful empty result, not an error: the
                // caller sees no match, and the catalog is not asked.
                if (!named) return std::vector<catalog::RowMap>();
                return find_by_keys(*named, keys, include_common);
            },
            [this](std::string_view table, std::string_view category) -> catalog::CatalogResult<std::vector<catalog::RowMap>> {
                const std::optional<catalog::TableRef> named = catalog::RowTable(table).table();
                if (!named) return std::vector<catalog::RowMap>();
                return rows_in_category(*named, category);
            }};
}

}  // namespace nuv::engine

#include "engine/schedule/element_lookup.hpp"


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

}  // namespace nuv::engine

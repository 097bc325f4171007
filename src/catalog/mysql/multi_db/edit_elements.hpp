#pragma once
// The change of many elements at once (Catalog::edit_elements on the MySQL backend): one set
// of changes written onto every selected row of an element table in one transaction, with
// the property lists merged row by row, the artists replaced, a show's group and category
// carried to its episodes, the change notices and the change stamps.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::multi_db {

// Fails with UnknownTable for a table that is not in the catalog, "nessun elemento" without
// ids and "{column}: al massimo {n} caratteri" for a text too long, writing nothing; a
// database failure rolls everything back.
CatalogResult<EditOutcome> edit_elements(Backend& backend, const ElementsEdit& request);

// A Props text with codes added and removed: its pieces that are whole numbers (trimmed) and
// not removed, in order (repeats stay), then each added code it lacks; joined with ",".
std::string merge_props(std::string_view props, std::span<const std::int64_t> add,
                        std::span<const std::int64_t> remove);

}  // namespace nuv::catalog::mysql::multi_db

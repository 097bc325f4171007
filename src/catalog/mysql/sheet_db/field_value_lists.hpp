#pragma once
// The value lists of the setup sheets (Catalog::field_values on the MySQL backend): the
// groups and categories the element tables use, a channel's automations, the media sources
// and commercial categories, the origins, nationalities and program details. Nothing fails:
// a list that cannot be read stays empty.

#include "catalog/sheet/sheet_lists.hpp"
#include "catalog/tables/table_ref.hpp"

#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::sheet_db {

// The lists of the setup table (colors, channel, settings or content_type);
// every list empty for any other table and, for settings, for a channel that does not resolve.
FieldValueLists field_values(Backend& backend, TableRef setup_table, std::string_view channel);

}  // namespace nuv::catalog::mysql::sheet_db

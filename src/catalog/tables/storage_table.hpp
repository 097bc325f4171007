#pragma once
// Where the rows of a table name are stored: the settings family shares two tables. A pure
// rule of names, so that the engine's grids and the backends agree on it without any of
// them knowing a backend.

#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog {

// The table that stores rows of a name: the settings family is read from settings_mix (the
// detail rows of group 1) or settings_graphic; every other name is returned as given.
std::string storage_table(std::string_view name, bool detail, std::int64_t group);

// The same for a table already resolved (the rights of a grid are asked of it).
TableRef storage_table_of(TableRef table, bool detail, std::int64_t group);

// The same by a setup table's variant (setup::SetupTable): "settings" is settings_mix for
// variant 1 and settings_graphic otherwise; every other name as given.
std::string storage_table(std::string_view name, std::optional<int> variant);

}  // namespace nuv::catalog

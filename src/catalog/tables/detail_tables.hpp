#pragma once
// The tables whose records have child rows, and the column that names a record of a table.

#include "catalog/tables/table_ref.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog {

// Where the child rows of a parent table are: the child table, its column holding the
// parent's id (or group value) and the column that orders the children naturally.
struct DetailGroup {
    TableRef child_table;
    std::string key_column;
    std::string order_column;

    friend bool operator==(const DetailGroup&, const DetailGroup&) = default;
};

// Shows have episodes, programs and episodes segments; properties and settings are grouped
// by their GroupType and Type. None for any other table.
std::optional<DetailGroup> table_group_columns(TableRef table);

// The column that names a record of the table ("TYPOLOGY,DETAILS" names two); empty when
// the table has none.
std::string table_display_column(TableRef table);

}  // namespace nuv::catalog

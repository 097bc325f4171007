#pragma once
// The column model: how the result columns of a table read (name and declared SQL type)
// become the typed columns of a grid. A table with a default layout takes its order,
// captions, widths and kinds from the layout, and its remaining result columns follow,
// hidden; a table without one has every column derived from its name and type.

#include "catalog/library/layouts.hpp"
#include "domain/length.hpp"
#include "grid/grid_model.hpp"

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::columns {

// One column of a query's result: its name as the database or the reader spells it, and its
// declared SQL type in lower case ("varchar(100)", "bigint(20)", "datetime", "tinyint(1)").
struct ResultColumn {
    std::string name;
    std::string sql_type;

    friend bool operator==(const ResultColumn&, const ResultColumn&) = default;
};

// The choices of the lookup columns of one read; a missing entry means that the code table
// is absent or could not be read.
using LookupLists = std::map<library::SpecLookup, std::vector<grid::ValueItem>>;

// What one read knows besides its columns.
struct ColumnContext {
    library::Translator caption;   // captions to the user's language
    std::string prefix;            // the catalog's table prefix, for table choices
    LookupLists lookups;
    domain::LengthStyle length;    // the base style of every time column (channel format)
};

// The schema of one read of the table (a layout name: the lower-cased table name, or
// "settings_graphic" / "settings_mix"); its id column is "ID".
grid::Schema schema_for(std::string_view table, std::span<const ResultColumn> result, const ColumnContext& context);

// A column built from its name and type alone.
grid::Column auto_column(std::string_view table, const ResultColumn& result, const ColumnContext& context);

// bool for the boolean spellings, then integer, decimal and date-time types; text otherwise.
grid::DataType data_type_of(const ResultColumn& result);
// The same for a declared type alone.
grid::DataType data_type_of_sql_type(std::string_view sql_type);

// Clock durations and template begin hours: lengths shown without milliseconds. The table by
// its layout name (schema_for's), the column in any case.
bool is_clock_length(std::string_view table, std::string_view column);

// For each schema column, in order, the position of the first result column of its name
// (ASCII case folded); a schema column without one contributes no position.
std::vector<std::size_t> cell_positions(const grid::Schema& schema, std::span<const ResultColumn> result);

}  // namespace nuv::catalog::columns

#pragma once
// What the catalog answers about filters being edited: the count and first rows a filter
// selects, the choices of its conditions, the lists its sheet needs, and the rows of a table
// that belong to a channel.

#include "catalog/catalog_error.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {

// How many rows of its table a filter selects, and the first of them.
struct FilterPreview {
    std::int64_t count = 0;
    std::vector<std::string> columns;            // of ID, Code, Title, Artist, Category, GroupName, Year
    std::vector<std::vector<std::string>> rows;  // one text per column

    friend bool operator==(const FilterPreview&, const FilterPreview&) = default;
};

// What a condition of a filter on a table may name.
struct FilterDetailChoices {
    std::vector<IdText> properties;  // of the table's property group
    std::vector<IdText> filters;     // other filters of the same table that select by values

    friend bool operator==(const FilterDetailChoices&, const FilterDetailChoices&) = default;
};

// The lists of a filter sheet of a channel.
struct FilterSheetLists {
    std::vector<std::pair<std::string, std::string>> archives;  // (table name, display name)
    std::vector<IdText> rules;
    std::int64_t next_position = 1;

    friend bool operator==(const FilterSheetLists&, const FilterSheetLists&) = default;
};

struct TableCell {
    std::string text;                          // empty for NULL
    std::optional<domain::DateTime> date_time;  // when the value reads as one

    friend bool operator==(const TableCell&, const TableCell&) = default;
};

// A table's rows with its columns as the database lists them.
struct TableRows {
    std::string table;  // the SQL name, unquoted
    std::vector<std::pair<std::string, std::string>> columns;  // (Field, Type)
    std::vector<std::vector<TableCell>> rows;

    friend bool operator==(const TableRows&, const TableRows&) = default;
};

// Whose rows channel_table_rows reads: a channel's own (mode 2) or also the common ones.
struct ChannelRows {
    std::string acronym;
    std::uint8_t mode = 0;
};

// channel_table_rows for a worker thread: it holds copies of what it reads of the catalog
// (connection settings, table prefix, tables present, the channels' settings) and reads on a
// connection of its own, opened for each call, while the engine thread goes on using the
// catalog.
using TableRowsReader =
    std::function<CatalogResult<std::optional<TableRows>>(TableRef table, const std::optional<ChannelRows>& channel)>;

}  // namespace nuv::catalog

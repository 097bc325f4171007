#pragma once
// Clocks as their tables store them: the head in clock_list, the elements in clock_element
// (a show's in shows_clock_element), and the rows the elements name, fetched with one
// statement per named table and matched to the elements in memory.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/clock_lookups.hpp"
#include "catalog/clocks/clock_records.hpp"
#include "db/result_rows.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// A clock_list row; absent columns and NULL read as empty, 0 or none.
ClockRecord read_clock_row(const db::Row& row);

// The element rows of one result, its columns found once: the element's fields (flags as
// yes/no texts or numbers, blank as no) and its 22 marks, and the clock each row belongs to.
class ElementRowReader {
public:
    explicit ElementRowReader(const db::Rows& rows);
    ClockElementRecord read(const db::Row& row) const;
    std::int64_t clock_of(const db::Row& row) const;

private:
    std::vector<db::ColumnRef> columns_;  // the fields' columns, then the marks'
};

// The clock with its elements and the rows of its table elements; none when the database
// lacks clock_list or clock_element or no clock has the id.
CatalogResult<std::optional<ClockRead>> read_clock(Backend& backend, std::int64_t id);

// The clock with each element paired with its row, as the editor opens it (and a copy reads
// its source); none in the same cases.
CatalogResult<std::optional<ClockFull>> read_clock_body(Backend& backend, std::int64_t id);

// The elements of the owner (a clock or a show) in the element table (SQL name, unquoted),
// by Position and ID, each with the row it names for the editor: filters through their
// filter rows, any other table by its ids.
CatalogResult<std::vector<ClockElementRow>> read_elements_with_refs(Backend& backend, db::Connection& conn,
                                                                    std::string_view element_table, std::int64_t owner);

CatalogResult<std::vector<ClockRecord>> clocks_of_channels(Backend& backend, std::span<const std::string> channels);
CatalogResult<std::vector<ClockElementOf>> clock_elements_of(Backend& backend, std::span<const std::int64_t> clocks);

}  // namespace nuv::catalog::mysql::clock_db

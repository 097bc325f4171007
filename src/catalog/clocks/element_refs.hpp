#pragma once
// The catalog rows that a clock's elements name: which elements name a row, grouped by
// table, and how the rows of program segments and of asked ids are handed out.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/tables/row_map.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::clocks {

// Who reads the rows: an export writes every table element's row, blocks and filters
// included; the editor shows the rows of table and parametric elements, but not of blocks,
// whose rows it never shows.
enum class RowsFor : std::uint8_t { Export, Editor };

// Whether the element's row is read for that reader: for an export, a table element with an
// id above 0; for the editor, an element with a table text and an id other than 0 that is
// neither a note nor a block.
bool names_row(const ClockElementRecord& element, RowsFor reader);

// The ids the elements name, by the SQL name of their table (RowTable::sql_name), in element
// order (repeats kept).
std::map<std::string, std::vector<std::int64_t>> referenced_ids(std::span<const ClockElementRecord> elements,
                                                                RowsFor reader);

// The program row as a segment of it shows: the program's other keys (its category...) with
// the segment's id, duration, files, image, marks, title, number, volume and execution mode
// (empty where the segment lacks them).
RowMap segment_in_program(const RowMap& segment, RowMap program);

// The rows of the asked ids, in the order asked: an id asked twice gives its row twice, an
// id without a row nothing; of rows with the same "id", the later one counts.
std::vector<RowMap> rows_in_asked_order(std::vector<RowMap> rows, std::span<const std::int64_t> ids);

}  // namespace nuv::catalog::clocks

#pragma once
// The CSV export of a grid, as a spreadsheet opens it: UTF-8 with a byte-order mark, ';'
// between fields, CR LF after every line, a header of captions, then one line per row with
// the display text of each column of the client's layout, and a "LengthMark" column (the
// length between the marks, or the duration) for grids that have the columns for it.

#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "grid/grid_model.hpp"
#include "grid/view.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuv::grid {

// The file's bytes. Columns: the view's visible columns by display index (stable), each
// replaced by the grid column of its name (none: dropped), then "LengthMark" when the grid
// has "MarkIn" and "MarkOut", or "Duration". Rows: the given positions of `order` in the
// given order (all of `order` when none are given); positions past the order, and entries
// of the order past the grid, are passed over. LengthMark is MarkOut - MarkIn when that is
// at least 1, else the Duration when at least 1, else empty, written in `lengths`.
//
// A field that a spreadsheet would read as a formula (one that begins with '=', '+', '-',
// '@', TAB or CR), captions included, is written after an apostrophe, unless it is a plain
// number ("-5", "+1,5") or a length written for a time column ("-00:00:05,000"). Bytes
// that are not UTF-8 are written as U+FFFD.
std::string export_grid_csv(const GridData& grid, std::span<const std::uint32_t> order, const View& view,
                            std::span<const std::size_t> positions, const domain::LengthStyle& lengths);

// "{table}_{%Y%m%d_%H%M%S}.csv".
std::string csv_file_name(std::string_view table, const domain::DateTime& local_time);

// Appends one line: the fields joined by ';', a field holding ';', '"', CR or LF written
// between double quotes with its double quotes doubled, then CR LF. Nothing else is changed.
void write_csv_row(std::string& out, std::span<const std::string> fields);

}  // namespace nuv::grid

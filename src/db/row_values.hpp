#pragma once
// The readers through which the catalog sees stored values: a column of the current row,
// found by name or by a ColumnRef resolved once per result set, read as text, date-time,
// integer or yes/no. Their text forms are the forms in which the whole system compares and
// shows stored values. None of them fails: absence and unreadable values give none, the
// empty text or 0 as each says.

#include "db/result_rows.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::db {

// None when the row has no such column. NULL and the zero date give the empty text;
// integers their decimal digits, DATE "%Y-%m-%d", DATETIME and TIMESTAMP
// "%Y-%m-%d %H:%M:%S", FLOAT and DOUBLE the shortest digits that read back (a FLOAT widened
// to double first), everything else its bytes as UTF-8 (the empty text when they are not).
std::optional<std::string> column_text(const Row& row, ColumnRef column);
std::optional<std::string> column_text(const Row& row, std::string_view name);
// The same, with the empty text for a missing column.
inline std::string column_text_or_empty(const Row& row, std::string_view name) {
    return column_text(row, name).value_or("");
}

// DATETIME, TIMESTAMP (UTC) and DATE (at midnight); other columns' text when it is exactly
// "%Y-%m-%d %H:%M:%S". None for a missing column, NULL, the zero date or any other text.
std::optional<domain::DateTime> column_datetime(const Row& row, ColumnRef column);
std::optional<domain::DateTime> column_datetime(const Row& row, std::string_view name);

// vbcompat::clng of the column's text: 0 for a missing column, NULL or a text without a
// number; 12.5 gives 12 and 3.5 gives 4 (half to even).
std::int64_t column_i64(const Row& row, ColumnRef column);
std::int64_t column_i64(const Row& row, std::string_view name);

// "true"/"false" in any case, otherwise whether vbcompat::val of the trimmed text is not 0;
// none for a missing column, NULL or a blank text.
std::optional<bool> column_bool(const Row& row, ColumnRef column);
std::optional<bool> column_bool(const Row& row, std::string_view name);

// The text form of a cell as column_text gives it for a present column, except that bytes
// that are not UTF-8 give none. NULL and the zero date give the empty text.
std::optional<std::string> cell_text(const Cell& cell);
// The same text appended to `out`, for readers that gather many cells in one buffer; false,
// with nothing appended, for bytes that are not UTF-8.
bool append_cell_text(std::string& out, const Cell& cell);

// The value of a BIT cell: its bytes as a big-endian unsigned number (the last 8 bytes).
std::uint64_t bit_value(std::string_view bytes);

// "%Y-%m-%d %H:%M:%S" exactly (no fraction, nothing around it), as a valid date and time.
std::optional<domain::DateTime> parse_sql_datetime(std::string_view text);

}  // namespace nuv::db

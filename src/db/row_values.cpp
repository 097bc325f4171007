/*
 * Turns result cells into texts, dates, integers and booleans. A column reference leads to a cell,
 * and the cell's kind decides whether its value is taken directly or goes through the text form
 * that append_cell_text writes. Dates and integers use the direct way where the kind allows it,
 * while booleans are read from text. The readers return plain values or nullopt and report no
 * errors, so a NULL or undecodable cell ends as an empty or default value.
 */
#include "db/row_values.hpp"

#include "db/sql_text.hpp"
#include "db/vbcompat.hpp"
#include "domain/date.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace nuv::db {

// Each byte moves the earlier ones up by eight bits: bytes 01 02 give 1 * 256 + 2 = 258. No bytes
// give 0.
std::uint64_t bit_value(std::string_view bytes) {
    std::uint64_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

namespace {

void append_digits(std::string& out, const fmt::format_int& digits) { out.append(digits.data(), digits.size()); }

}  // namespace

// False means bytes that are not valid UTF-8, and `out` is then unchanged. NULL and zero dates
// append nothing yet return true, so the caller can't tell them from an empty text.
bool append_cell_text(std::string& out, const Cell& cell) {
    if (cell.is_empty()) return true;
    switch (cell.kind) {
    case CellKind::Signed: append_digits(out, fmt::format_int(cell.signed_value)); return true;
    case CellKind::Unsigned: append_digits(out, fmt::format_int(cell.unsigned_value)); return true;
    case CellKind::Float:
    case CellKind::Double: out += domain::format_f64(cell.real); return true;
    case CellKind::Date: append_date(out, cell.date_time); return true;
    case CellKind::DateTime:
    case CellKind::Timestamp: append_datetime(out, cell.date_time); return true;
    case CellKind::Bit: append_digits(out, fmt::format_int(bit_value(cell.bytes))); return true;
    case CellKind::Bytes:
        if (!domain::is_valid_utf8(cell.bytes)) return false;
        out += cell.bytes;
        return true;
    }
    return false;
}

// Here nullopt stands for invalid UTF-8, not for NULL, which gives an empty string.
std::optional<std::string> cell_text(const Cell& cell) {
    std::string text;
    if (!append_cell_text(text, cell)) return std::nullopt;
    return text;
}

// The whole text must match: "2024-2-3 4:05:06" is accepted, but a date without a time, a fraction
// of a second or a trailing space gives nullopt.
std::optional<domain::DateTime> parse_sql_datetime(std::string_view text) {
    // Fields of one to N digits separated exactly as in the pattern.
    std::size_t at = 0;
    // Stops after max_digits, so in "20245-01-01" the year takes 2024 and the separator then meets
    // the 5 and fails.
    const auto number = [&](std::size_t max_digits, int& out) {
        const std::size_t start = at;
        int value = 0;
        while (at < text.size() && at - start < max_digits && text[at] >= '0' && text[at] <= '9')
            value = value * 10 + (text[at++] - '0');
        out = value;
        return at > start;
    };
    const auto separator = [&](char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!(number(4, year) && separator('-') && number(2, month) && separator('-') && number(2, day) &&
          separator(' ') && number(2, hour) && separator(':') && number(2, minute) && separator(':') &&
          number(2, second) && at == text.size()))
        return std::nullopt;
    // Ranges are checked while the fields are still int, before the casts to eight bits.
    if (!domain::is_valid_date(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return domain::DateTime{year,
                            static_cast<std::uint8_t>(month),
                            static_cast<std::uint8_t>(day),
                            static_cast<std::uint8_t>(hour),
                            static_cast<std::uint8_t>(minute),
                            static_cast<std::uint8_t>(second),
                            0};
}

// nullopt means only that the column is absent; NULL and invalid UTF-8 both come back as an empty
// string.
std::optional<std::string> column_text(const Row& row, ColumnRef column) {
    if (!column.found()) return std::nullopt;
    return cell_text(row.cell(column.index())).value_or(std::string());
}

// Searches the columns by name on each call; in a loop over rows, look up the ColumnRef once
// instead.
std::optional<std::string> column_text(const Row& row, std::string_view name) {
    return column_text(row, row.find(name));
}

std::optional<domain::DateTime> column_datetime(const Row& row, ColumnRef column) {
    if (!column.found()) return std::nullopt;
    const Cell cell = row.cell(column.index());
    if (cell.is_empty()) return std::nullopt;
    switch (cell.kind) {
    case CellKind::Date: {
        domain::DateTime day = cell.date_time;
        day.hour = day.minute = day.second = 0;
        day.nanosecond = 0;
        return day;
    }
    case CellKind::DateTime:
    case CellKind::Timestamp: return cell.date_time;
    // A text column can still hold a date in the strict pattern; an integer such as 20240203 has
    // no separators and gives nullopt.
    default: {
        const auto text = cell_text(cell);
        if (!text) return std::nullopt;
        return parse_sql_datetime(*text);
    }
    }
}

std::optional<domain::DateTime> column_datetime(const Row& row, std::string_view name) {
    return column_datetime(row, row.find(name));
}

std::int64_t column_i64(const Row& row, ColumnRef column) {
    if (!column.found()) return 0;
    const Cell cell = row.cell(column.index());
    // Integers are taken as they are: read through a double, as the text rule would, ids
    // above 2^53 would change. Every other value follows the text rule.
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!cell.is_empty() && cell.kind == CellKind::Signed) return cell.signed_value;
    // Values above the signed maximum, 2^63 - 1, are capped there, since the plain cast would turn
    // them negative.
    if (!cell.is_empty() && cell.kind == CellKind::Unsigned)
        return static_cast<std::int64_t>(std::min(cell.unsigned_value, max));
    // NULL, zero dates and invalid UTF-8 reach clng as an empty string.
    return vbcompat::clng(cell_text(cell).value_or(std::string()));
}

std::int64_t column_i64(const Row& row, std::string_view name) { return column_i64(row, row.find(name)); }

// An absent column, NULL and blank text all give nullopt, so callers choose their own default. The
// words are compared before the numeric reading; a BIT cell holding 1 arrives as the text "1".
std::optional<bool> column_bool(const Row& row, ColumnRef column) {
    const auto text = column_text(row, column);
    if (!text) return std::nullopt;
    const std::string_view trimmed = domain::trim_white_space(*text);
    if (trimmed.empty()) return std::nullopt;
    if (domain::equals_ascii_ci(trimmed, "true")) return true;
    if (domain::equals_ascii_ci(trimmed, "false")) return false;
    return vbcompat::val(trimmed) != 0;
}

std::optional<bool> column_bool(const Row& row, std::string_view name) {
    return column_bool(row, row.find(name));
}

}  // namespace nuv::db

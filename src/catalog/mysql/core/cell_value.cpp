/*
 * Turns a database cell into a grid Value in two stages: the wanted data type picks the branch,
 * then the kind the cell was stored as picks how it is read. The two helpers answer none for what
 * they cannot read and convert_cell makes that Null, so an unreadable number does not stop the
 * reading of a row.
 */
#include "catalog/mysql/core/cell_value.hpp"

#include "catalog/columns/column_model.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <limits>
#include <optional>

namespace nuv::catalog::mysql {

namespace {

using db::CellKind;
using domain::Value;

// A larger unsigned or bit value would turn negative in the cast: 9223372036854775808 would become
// the lowest int64. Such values are refused instead.
constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The stored integer of a cell; none when the value is not an integer.
std::optional<std::int64_t> stored_integer(const db::Cell& cell) {
    switch (cell.kind) {
    case CellKind::Signed: return cell.signed_value;
    case CellKind::Unsigned:
        if (cell.unsigned_value > kMaxSigned) return std::nullopt;
        return static_cast<std::int64_t>(cell.unsigned_value);
    case CellKind::Bit: {
        const std::uint64_t value = db::bit_value(cell.bytes);
        if (value > kMaxSigned) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    case CellKind::Bytes: return domain::parse_i64_exact(domain::trim_white_space(cell.bytes));
    default: return std::nullopt;
    }
}

// Integers pass through double, which is exact up to 2^53: 9007199254740993 comes out as
// 9007199254740992.
std::optional<double> stored_number(const db::Cell& cell) {
    switch (cell.kind) {
    case CellKind::Float:
    case CellKind::Double: return cell.real;
    case CellKind::Signed: return static_cast<double>(cell.signed_value);
    case CellKind::Unsigned: return static_cast<double>(cell.unsigned_value);
    case CellKind::Bytes:
        // DECIMAL and texts: a plain decimal number (no comma as a point).
        if (!domain::is_valid_utf8(cell.bytes) || cell.bytes.find(',') != std::string_view::npos) return std::nullopt;
        return domain::parse_f64_lenient(cell.bytes);
    default: return std::nullopt;
    }
}

}  // namespace

Value convert_cell(const db::Cell& cell, grid::DataType type) {
    if (cell.is_empty()) return Value::null();
    switch (type) {
    // Any integer but zero is true, so -1 is true and a stored "0" is false; a text that is no
    // integer gives Null, not false.
    case grid::DataType::Bool: {
        const auto integer = stored_integer(cell);
        return integer ? Value::boolean(*integer != 0) : Value::null();
    }
    case grid::DataType::Integer: {
        const auto integer = stored_integer(cell);
        return integer ? Value::integer(*integer) : Value::null();
    }
    case grid::DataType::Decimal: {
        const auto number = stored_number(cell);
        return number ? Value::real(*number) : Value::null();
    }
    case grid::DataType::DateTime:
        switch (cell.kind) {
        case CellKind::Date: {
            domain::DateTime day = cell.date_time;
            day.hour = day.minute = day.second = 0;
            day.nanosecond = 0;
            return Value::date_time(day);
        }
        case CellKind::DateTime:
        case CellKind::Timestamp: return Value::date_time(cell.date_time);
        // Bytes and numbers are not parsed as dates here.
        default: return Value::null();
        }
    case grid::DataType::Text: break;
    }
    // Text alone arrives here, the other types having returned above.
    auto text = db::cell_text(cell);
    return text ? Value::text(std::move(*text)) : Value::null();
}

Value cell_value(const db::Row& row, std::size_t position, std::string_view declared_type) {
    if (position >= row.size()) return Value::null();
    return convert_cell(row.cell(position), columns::data_type_of_sql_type(declared_type));
}

}  // namespace nuv::catalog::mysql

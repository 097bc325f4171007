/*
 * Turns a database cell into a typed grid value in two steps: the declared column type picks a
 * conversion, then the cell's own storage kind decides how its value is read. Two helpers read a
 * cell as an integer or as a double and answer none when its kind or content does not fit;
 * convert_cell turns that none into Null. No state is kept between calls, so one conversion can
 * serve a whole column.
 */
#include "catalog/mysql/cell_value.hpp"

#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "domain/text.hpp"

#include <limits>
#include <optional>

namespace nuv::catalog::mysql {

namespace {

using db::CellKind;
using domain::Value;

// The largest unsigned value that still fits a signed 64-bit integer, 9223372036854775807. One
// more would turn negative in the casts below, so larger values give none.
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
    // Float and Double cells end here too: a real number is not truncated to an integer.
    default: return std::nullopt;
    }
}

// Bit has no case here, so a Bit cell under a Float conversion becomes Null although
// stored_integer reads it. Integers beyond 2^53 may be rounded: 9007199254740993 becomes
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

// The first match wins, so a spelling accepted by both the boolean and the integer test becomes
// Bool.
CellConversion cell_conversion(std::string_view declared_type) {
    if (db::schema::is_boolean_type(declared_type)) return CellConversion::Bool;
    if (db::schema::is_integer_type(declared_type)) return CellConversion::Integer;
    if (db::schema::is_float_type(declared_type)) return CellConversion::Float;
    if (db::schema::is_date_type(declared_type)) return CellConversion::DateTime;
    return CellConversion::Text;
}

Value convert_cell(const db::Cell& cell, CellConversion conversion) {
    if (cell.is_empty()) return Value::null();
    switch (conversion) {
    case CellConversion::Bool: {
        const auto integer = stored_integer(cell);
        // Any non-zero integer is true, so 2 and -1 are true as well; an unsigned value above
        // kMaxSigned is Null, not true.
        return integer ? Value::boolean(*integer != 0) : Value::null();
    }
    case CellConversion::Integer: {
        const auto integer = stored_integer(cell);
        return integer ? Value::integer(*integer) : Value::null();
    }
    case CellConversion::Float: {
        const auto number = stored_number(cell);
        return number ? Value::real(*number) : Value::null();
    }
    case CellConversion::DateTime:
        switch (cell.kind) {
        case CellKind::Date: {
            domain::DateTime day = cell.date_time;
            // The time fields are cleared so that a Date cell stands for midnight, whatever they
            // held.
            day.hour = day.minute = day.second = 0;
            day.nanosecond = 0;
            return Value::date_time(day);
        }
        case CellKind::DateTime:
        case CellKind::Timestamp: return Value::date_time(cell.date_time);
        // Text that spells a date is not parsed; only cells of a date kind give a DateTime.
        default: return Value::null();
        }
    case CellConversion::Text: break;
    }
    auto text = db::cell_text(cell);
    return text ? Value::text(std::move(*text)) : Value::null();
}

Value cell_value(const db::Row& row, std::size_t position, std::string_view declared_type) {
    if (position >= row.size()) return Value::null();
    return convert_cell(row.cell(position), cell_conversion(declared_type));
}

}  // namespace nuv::catalog::mysql

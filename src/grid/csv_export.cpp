/*
 * Turns a grid and a client's view of it into CSV bytes. export_grid_csv settles the column
 * positions once, then sends captions and cell texts through two stages: field guards the text
 * against formulas and repairs its UTF-8, and write_csv_row quotes and joins. The guard must come
 * before the quoting, because it looks at the first character of the bare text. Header and rows
 * share one buffer of fields, refilled for each line.
 */
#include "grid/csv_export.hpp"

#include "domain/text.hpp"
#include "grid/cell_access.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace nuv::grid {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, then digits with an optional decimal part ('.' or ','), or a decimal
// part alone: what a spreadsheet reads as a number, never as a formula.
bool is_plain_number(std::string_view text) {
    // The whole text has to be consumed: "-5" and "+,5" pass, while "-", "5." and "-5+A1" do not.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t whole_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    const bool whole = i > whole_start;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        const std::size_t fraction_start = ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i == fraction_start) return false;
        return i == text.size();
    }
    return whole && i == text.size();
}

// Whether a spreadsheet would take the field for a formula (or strip a leading control
// character and then take it for one).
bool reads_as_formula(std::string_view text) {
    if (text.empty()) return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    // Of these starts only '+' and '-' can open a plain number, so a text beginning with one of
    // the others always counts as a formula.
    case '\r': return !is_plain_number(text);
    default: return false;
    }
}

// A field as written: guarded against formulas unless it is a length this grid wrote, and
// valid UTF-8.
std::string field(std::string text, bool written_length) {
    // A negative length begins with '-' and its colons fail is_plain_number, so only the flag
    // keeps the apostrophe off it.
    if (!written_length && reads_as_formula(text)) text.insert(text.begin(), '\'');
    if (domain::is_valid_utf8(text)) return text;
    return domain::to_valid_utf8(text);
}

bool needs_quotes(std::string_view text) { return text.find_first_of(";\"\r\n") != std::string_view::npos; }

// The columns of the LengthMark field.
struct MarkColumns {
    std::optional<std::size_t> mark_in;
    std::optional<std::size_t> mark_out;
    std::optional<std::size_t> duration;

    bool written() const { return (mark_in && mark_out) || duration; }

    std::optional<domain::Length> length(const GridData& grid, std::size_t row) const {
        const auto integer = [&](const std::optional<std::size_t>& column) -> std::optional<std::int64_t> {
            if (!column) return std::nullopt;
            return cell_at(grid, row, *column).as_i64();
        };
        // A difference that leaves 64 bits is no length between two marks.
        std::int64_t marked = 0;
        // A mark without an integer counts as 0. Marks 2000 and 5000 give 3000; equal or reversed
        // marks give less than 1 and fall through to the duration.
        if (!__builtin_sub_overflow(integer(mark_out).value_or(0), integer(mark_in).value_or(0), &marked) && marked >= 1)
            return marked;
        if (const auto duration_ms = integer(duration); duration_ms && *duration_ms >= 1) return duration_ms;
        return std::nullopt;
    }
};

}  // namespace

void write_csv_row(std::string& out, std::span<const std::string> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ';';
        const std::string& text = fields[i];
        if (!needs_quotes(text)) {
            out += text;
            continue;
        }
        out += '"';
        for (const char c : text) {
            // Doubling happens inside the outer quotes: a"b;c is written as "a""b;c".
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

std::string export_grid_csv(const GridData& grid, std::span<const std::uint32_t> order, const View& view,
                            std::span<const std::size_t> positions, const domain::LengthStyle& lengths) {
    std::vector<const ViewColumn*> shown;
    for (const ViewColumn& column : view.columns)
        if (column.visible) shown.push_back(&column);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ViewColumn* a, const ViewColumn* b) { return a->display_index < b->display_index; });
    std::vector<std::size_t> columns;
    // Names are resolved to positions here, once, so that the header and every row use the same
    // columns in the same order.
    for (const ViewColumn* column : shown)
        if (const auto index = grid.column_index(column->name)) columns.push_back(*index);
    const MarkColumns marks{grid.column_index("MarkIn"), grid.column_index("MarkOut"), grid.column_index("Duration")};
    const bool length_mark = marks.written();

    std::string out = "\xEF\xBB\xBF";
    std::vector<std::string> fields;
    for (const std::size_t column : columns) fields.push_back(field(grid.schema.columns[column].caption, false));
    if (length_mark) fields.emplace_back("LengthMark");
    write_csv_row(out, fields);

    const auto write_row = [&](std::size_t position) {
        // The first check protects the read of order[position]. Without the second, cell_at would
        // read Null throughout and a row that does not exist would still get a line.
        if (position >= order.size() || order[position] >= grid.rows.size()) return;
        const std::size_t row = order[position];
        fields.clear();
        for (const std::size_t index : columns) {
            const Column& column = grid.schema.columns[index];
            const Value& cell = cell_at(grid, row, index);
            const bool written_length = column.kind == ColumnKind::Time && cell.as_i64().has_value();
            fields.push_back(field(cell_display_text(column, cell), written_length));
        }
        if (length_mark) {
            const auto length = marks.length(grid, row);
            // An empty field rather than no field, so that the row keeps as many fields as the
            // header.
            fields.push_back(length ? domain::format_length(*length, lengths) : std::string());
        }
        write_csv_row(out, fields);
    };
    // No positions means the whole order, so a caller with an empty selection gets all rows and
    // not a bare header.
    if (positions.empty()) {
        for (std::size_t position = 0; position < order.size(); ++position) write_row(position);
    } else {
        // A position given twice is written twice.
        for (const std::size_t position : positions) write_row(position);
    }
    return out;
}

std::string csv_file_name(std::string_view table, const domain::DateTime& local_time) {
    std::string name(table);
    name += '_';
    name += domain::format_date_time_pattern(local_time, "%Y%m%d_%H%M%S");
    name += ".csv";
    return name;
}

}  // namespace nuv::grid

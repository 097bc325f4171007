/*
 * Turns a view and a day's grid into what is printed. The visible columns become grid positions,
 * which give the headings and tell the caller which cells to read. Rows are then pulled one at a
 * time through a cursor that keeps the place within the day. Artists are filled in last, over the
 * collected days, since until then the cells carry song ids.
 */
#include "engine/generation/schedule_print.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace nuv::engine::schedprint {

namespace schedule_print {
namespace {

// A cell's integer reading, none for a cell that gives none.
std::optional<std::int64_t> cell_integer(const grid::GridData& grid, std::size_t row, std::optional<std::size_t> column) {
    if (!column || row >= grid.rows.size() || *column >= grid.rows[row].cells.size()) return std::nullopt;
    return grid.rows[row].cells[*column].as_i64();
}

// A song id as the print puts it into the cell: decimal digits with an optional sign, nothing else.
std::optional<std::int64_t> song_id(std::string_view text) {
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    // from_chars takes a minus but no plus, hence the plus removed above; the digit test keeps
    // "+-5" from then passing as -5.
    if (text.empty() || (plus && !std::isdigit(static_cast<unsigned char>(text.front())))) return std::nullopt;
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

}  // namespace
}  // namespace schedule_print

std::vector<std::size_t> printed_column_indexes(std::span<const grid::ViewColumn> view,
                                                std::span<const grid::Column> columns) {
    std::vector<const grid::ViewColumn*> shown;
    for (const grid::ViewColumn& column : view) {
        if (column.visible) shown.push_back(&column);
    }
    // Display indexes 2, 0, 2 give the second column, then the first and third.
    std::stable_sort(shown.begin(), shown.end(), [](const grid::ViewColumn* left, const grid::ViewColumn* right) {
        return left->display_index < right->display_index;
    });
    std::vector<std::size_t> positions;
    for (const grid::ViewColumn* column : shown) {
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const grid::Column& each) {
            return domain::equals_ascii_ci(each.name, column->name);
        });
        // Only the first column of the name counts: if it is outside the layout, the view column
        // is dropped even when a later one has that name.
        if (found != columns.end() && found->in_layout) positions.push_back(static_cast<std::size_t>(found - columns.begin()));
    }
    return positions;
}

std::vector<protocol::PrintColumnOut> print_columns(std::span<const std::size_t> positions, const grid::GridData& grid) {
    std::vector<protocol::PrintColumnOut> out;
    out.reserve(positions.size());
    for (const std::size_t position : positions) {
        // Positions come from this grid's own columns; any other is passed over.
        if (position >= grid.schema.columns.size()) continue;
        const grid::Column& column = grid.schema.columns[position];
        // Integer data in a column of another kind, such as an image, does not count as a number
        // here.
        const bool number = column.kind == grid::ColumnKind::Normal &&
                            (column.data_type == grid::DataType::Integer || column.data_type == grid::DataType::Decimal);
        out.push_back({column.caption, column.width,
                       column.align == grid::Align::Right || column.kind == grid::ColumnKind::Time || number});
    }
    return out;
}

std::optional<std::size_t> next_printable_row(RowCursor& cursor, const grid::GridData& grid,
                                              std::optional<std::size_t> is_empty_column,
                                              std::optional<std::size_t> clock_begin_hour_column, std::int64_t begin,
                                              std::optional<std::int64_t> end) {
    while (cursor.next < cursor.order.size()) {
        // With order {4, 1, 7} and row 4 empty, one call returns 1 and leaves next at 2, so the
        // following call starts at row 7.
        const std::size_t row = cursor.order[cursor.next++];
        if (schedule_print::cell_integer(grid, row, is_empty_column).value_or(0) != 0) continue;
        const std::int64_t hour = schedule_print::cell_integer(grid, row, clock_begin_hour_column).value_or(0);
        // Both bounds are inclusive: 6 to 8 keeps hours 6, 7 and 8. A row without an hour counts
        // as 0, so it drops out once begin is above 0.
        if (hour < begin || (end && hour > *end)) continue;
        return row;
    }
    return std::nullopt;
}

void fill_artist_cells(std::span<protocol::PrintDayOut> days,
                       const std::map<std::int64_t, std::vector<std::string>>& artists) {
    for (protocol::PrintDayOut& day : days) {
        for (protocol::PrintRowOut& row : day.rows) {
            if (row.cells.empty()) continue;
            // Rows must already carry the extra id cell, or an ordinary last column is
            // overwritten. Run this once: a second pass would take the artists text for an id.
            std::string& cell = row.cells.back();
            const std::optional<std::int64_t> id = schedule_print::song_id(cell);
            const auto found = id ? artists.find(*id) : artists.end();
            cell = found == artists.end() ? std::string() : domain::join_all(found->second, "\n");
        }
    }
}

}  // namespace nuv::engine::schedprint

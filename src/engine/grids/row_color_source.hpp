#pragma once
// Where the colours of a grid's rows come from, for the "rows" command: the colour table
// shows each rule in its own colours; the element tables (songs, clips, filters...) take the
// station's colour rules by their group, category and title; every other grid, and nested
// rows, have none. The rules are kept in the engine's colours cache, read again at most
// every 5 seconds however many pages the browsers ask for, and dropped when the colour table
// changes.

#include "engine/core/engine.hpp"
#include "grid/grid_model.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nuv::schedule::colors {
struct ColorTable;
}  // namespace nuv::schedule::colors

namespace nuv::engine {

// The colours cache is read again when it is at least this old.
inline constexpr std::chrono::seconds kColorsReloadInterval{5};

// The columns of an element table that its colour rules look at.
struct ColorColumns {
    std::string_view group;
    std::string_view category;
    bool title = false;  // whether the title is matched too

    friend bool operator==(const ColorColumns&, const ColorColumns&) = default;
};

// The colour columns of a table; none for a
// table whose rows are not coloured by the rules.
std::optional<ColorColumns> row_color_columns(catalog::TableRef table);

namespace row_color {

// The rows of the colour table itself, in the colours of their own cells.
struct ColorsTable {
    std::size_t back = 0;
    std::size_t fore = 0;
};

// An element table's rows by the colour rules: the positions of the columns matched (none
// when the grid lacks one), the table's SQL name in lower case, the rules and the grid's
// channel.
struct ElementTable {
    std::optional<std::size_t> group;
    std::optional<std::size_t> category;
    std::optional<std::size_t> title;
    std::string table;
    std::shared_ptr<const schedule::colors::ColorTable> colours;
    std::string channel;
};

}  // namespace row_color

// No colours, the colour table's own, or the rules of an element table.
using RowColorSource = std::variant<std::monostate, row_color::ColorsTable, row_color::ElementTable>;

// The source of an open grid's colours, given the colours cache (null: none) and the SQL name
// of the grid's table.
RowColorSource grid_row_colors(const OpenGrid& grid, std::shared_ptr<const schedule::colors::ColorTable> colours,
                               std::string_view sql_table);

// Reads the colour rules into the engine's cache unless the cache holds rules read less than
// kColorsReloadInterval before the engine's time. A failed read leaves no rules (no row is
// coloured) until the next read; nothing here fails a command.
void refresh_colors(Engine& engine);

// The source of a grid's page of rows: the cache is refreshed first when the grid is a
// table's own (not nested) and the table is coloured by the rules.
RowColorSource row_color_source(Engine& engine, const OpenGrid& grid);

// The colours of one row, as "#" and six hexadecimal digits; none where the source gives none.
struct RowPaint {
    std::optional<std::string> back;
    std::optional<std::string> fore;

    friend bool operator==(const RowPaint&, const RowPaint&) = default;
};
RowPaint paint_row(const RowColorSource& source, const grid::Row& row);

}  // namespace nuv::engine

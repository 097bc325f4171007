/*
 * Colouring runs in two steps: row_color_source chooses a source for a grid, and paint_row then
 * applies it to one row at a time. Choosing resolves column names to positions once, so painting
 * only indexes cells. For tables coloured by rules, refresh_colors must run before the engine's
 * cache is handed to grid_row_colors. The source shares ownership of the rules, so a later refresh
 * replaces the cache without disturbing a source in use.
 */
#include "engine/grids/row_color_source.hpp"

#include "catalog/daily_playlists.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "schedule/colours/row_colors.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

struct ColoredTable {
    catalog::TableRef table;
    ColorColumns columns;
};

// The flag says whether the title is matched too. The array's size is written out, so it must be
// raised along with a new row.
constexpr std::array<ColoredTable, 11> kColoredTables{{
    {"dcp", {"GROUPNAME", "CATEGORY", true}},
    {"songs", {"GROUPNAME", "CATEGORY", true}},
    {"clips", {"GROUPNAME", "CATEGORY", true}},
    {"shows", {"GROUPNAME", "CATEGORY", false}},
    {"filters", {"ColorGroup", "ColorCategory", false}},
    {"programs", {"GROUPNAME", "CATEGORY", true}},
    {"voiceover", {"GROUPNAME", "CATEGORY", true}},
    {"announces", {"GROUPNAME", "CATEGORY", true}},
    {"automation", {"GROUPNAME", "CATEGORY", false}},
    {"commercials", {"GROUPNAME", "CATEGORY", true}},
    {"compositions", {"GROUPNAME", "CATEGORY", false}},
}};

// The table prefix that the rules leave out: what stands before "_songs" in the catalog's
// name of the songs table, "zn" when that name is not of this form.
std::string table_prefix(const catalog::TablesAndChannels& catalog) {
    // The length is compared first, since the subtraction would wrap round for a shorter name.
    // "abc_songs" gives "abc", while "songs", with five characters against the suffix's six, gives
    // "zn".
    const std::string songs = catalog.table_name("songs");
    constexpr std::string_view suffix = "_songs";
    if (songs.size() >= suffix.size() && songs.compare(songs.size() - suffix.size(), suffix.size(), suffix) == 0)
        return songs.substr(0, songs.size() - suffix.size());
    return "zn";
}

// A colour cell as "#rrggbb": the low 24 bits of its number, `otherwise` when the row has no
// such cell or it holds no number.
std::string colour_cell(const grid::Row& row, std::size_t column, std::int64_t otherwise) {
    std::int64_t value = otherwise;
    if (column < row.cells.size())
        if (const std::optional<std::int64_t> number = row.cells[column].as_i64()) value = *number;
    // The cast and mask make negative numbers harmless to the format: -1 gives "#ffffff", and 255
    // gives "#0000ff".
    return fmt::format("#{:06x}", static_cast<std::uint64_t>(value) & 0xFFFFFFu);
}

std::string cell_text(const grid::Row& row, const std::optional<std::size_t>& column) {
    // A column the grid lacks and a row too short for it both read as empty text, which is then
    // what the rules are matched against.
    if (!column || *column >= row.cells.size()) return {};
    return row.cells[*column].to_text();
}

}  // namespace

std::optional<ColorColumns> row_color_columns(catalog::TableRef table) {
    for (const ColoredTable& colored : kColoredTables)
        if (colored.table == table) return colored.columns;
    return std::nullopt;
}

RowColorSource grid_row_colors(const OpenGrid& grid, std::shared_ptr<const schedule::colors::ColorTable> colours,
                               std::string_view sql_table) {
    // An empty initialiser is the variant's first alternative, no colours. Past this line
    // grid.data is dereferenced, so a top-level grid with a table must have its data.
    if (grid.parent || !grid.table) return {};
    const grid::GridData& data = *grid.data;
    // Handled ahead of the lookup below, because "colors" has no row in kColoredTables and would
    // end up without colours.
    if (grid.table == catalog::TableRef("colors")) {
        const std::optional<std::size_t> back = data.column_index("BackColor");
        const std::optional<std::size_t> fore = data.column_index("ForeColor");
        if (!back || !fore) return {};
        return row_color::ColorsTable{*back, *fore};
    }
    const std::optional<ColorColumns> columns = row_color_columns(*grid.table);
    // Refusing null rules here is what lets paint_row dereference them without a test.
    if (!columns || !colours) return {};
    row_color::ElementTable source;
    source.group = data.column_index(columns->group);
    source.category = data.column_index(columns->category);
    if (columns->title) source.title = data.column_index("title");
    source.table = domain::ascii_lower(sql_table);
    source.colours = std::move(colours);
    source.channel = grid.channel;
    return source;
}

void refresh_colors(Engine& engine) {
    // Rules 4 seconds old are kept, those exactly 5 seconds old are read again; an empty cache is
    // filled whatever the time.
    if (engine.colors && engine.now - engine.colors_read_at < kColorsReloadInterval) return;
    catalog::CatalogResult<std::vector<catalog::ColorRecord>> rules = daily_playlists(engine).colors();
    // A failed read becomes an empty rule list, not a null cache, so the next attempt also waits
    // for the interval instead of coming with each page.
    std::vector<catalog::ColorRecord> read = rules ? std::move(*rules) : std::vector<catalog::ColorRecord>{};
    engine.colors = std::make_shared<const schedule::colors::ColorTable>(
        schedule::colors::color_table_new(std::move(read), table_prefix(tables(engine))));
    engine.colors_read_at = engine.now;
}

RowColorSource row_color_source(Engine& engine, const OpenGrid& grid) {
    const bool by_rules = !grid.parent && grid.table && row_color_columns(*grid.table).has_value();
    if (by_rules) refresh_colors(engine);
    // The colour table takes this way as well: it needs no rules, only its own cells, so neither
    // the cache nor the catalog's table name is asked for.
    if (!by_rules) return grid_row_colors(grid, nullptr, {});
    return grid_row_colors(grid, engine.colors, tables(engine).table_name(grid.table->name()));
}

RowPaint paint_row(const RowColorSource& source, const grid::Row& row) {
    RowPaint paint;
    if (const auto* own = std::get_if<row_color::ColorsTable>(&source)) {
        // A missing or non-numeric cell paints white behind and black in front, so rows of the
        // colour table get both colours in every case.
        paint.back = colour_cell(row, own->back, 0xFFFFFF);
        paint.fore = colour_cell(row, own->fore, 0);
    } else if (const auto* rules = std::get_if<row_color::ElementTable>(&source)) {
        // When no rule gives colours, both fields stay unset, as they do for a source without
        // colours.
        if (const std::optional<schedule::colors::RowColors> colours =
                schedule::colors::row_colors(*rules->colours, rules->table, cell_text(row, rules->group),
                                             cell_text(row, rules->category), cell_text(row, rules->title),
                                             rules->channel)) {
            paint.back = colours->back;
            paint.fore = colours->fore;
        }
    }
    return paint;
}

}  // namespace nuv::engine

// The grid of an open template: the rows of the day shown, by begin hour, built from the tab's
// rows rather than read from the catalog; the begin hour is typed in its cell.

#include "engine/templates/template_tabs.hpp"

#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace nuv::engine {

namespace {

using domain::Value;
using grid::Column;
using grid::ColumnKind;
using grid::DataType;

// A shown column is also in the layout and a hidden one is not. None can be sorted by the user, so
// the rows keep the order in which grid_data puts them.
Column template_column(std::string name, std::string caption, ColumnKind kind, DataType type, std::uint32_t width,
                       bool shown) {
    Column made(std::move(name), std::move(caption), type);
    made.kind = kind;
    made.width = width;
    made.visible = shown;
    made.in_layout = shown;
    made.sortable = false;
    return made;
}

}  // namespace

// Whole units are cut off by division and what is below a second is dropped, not rounded:
// 90'061'999 ms gives 25:01:01, because the hours are not wrapped at 24. The clamp to zero comes
// first, since a negative value would otherwise put minus signs in the parts.
std::string begin_hour_text(std::int64_t ms) {
    ms = std::max<std::int64_t>(0, ms);
    return fmt::format("{:02}:{:02}:{:02}", ms / 3'600'000, ms % 3'600'000 / 60'000, ms % 60'000 / 1'000);
}

// Builds the grid from the tab's rows as they stand, so edits not yet saved show at once. The
// hidden columns carry the ids along with each row.
grid::GridData OpenTemplate::grid_data(Engine& engine) const {
    const OpenTemplate& tab = *this;
    const catalog::TablesAndChannels& texts = tables(engine);
    const auto tr = [&](std::string_view text) { return texts.translate(text); };

    grid::GridData data;
    std::vector<Column>& columns = data.schema.columns;
    columns.push_back(template_column("ID", tr("ID"), ColumnKind::Normal, DataType::Integer, 100, false));
    Column begin = template_column("BEGINHOUR", tr("Begin hour"), ColumnKind::Normal, DataType::Text, 120, true);
    // Only the begin hour can be typed, and not in a read-only tab.
    begin.editable = !tab.read_only;
    columns.push_back(std::move(begin));
    columns.push_back(template_column("NAME", tr("Clock"), ColumnKind::Normal, DataType::Text, 300, true));
    columns.push_back(template_column("ID_CLOCK", tr("ID Clock"), ColumnKind::Normal, DataType::Integer, 100, false));
    columns.push_back(template_column("CLOCK_NOTE", tr("Note"), ColumnKind::Normal, DataType::Text, 300, true));
    Column length = template_column("DURATION", tr("Length"), ColumnKind::Time, DataType::Integer, 120, true);
    length.align = grid::Align::Right;
    length.length = domain::LengthStyle{tab.length_format, true, false, true, false};
    columns.push_back(std::move(length));
    columns.push_back(template_column("INDEX_MEMORY", "", ColumnKind::Normal, DataType::Integer, 100, false));
    // Rows are identified by their row_id in the tab, the last cell, and not by the catalog id in
    // the first one.
    data.schema.id = "INDEX_MEMORY";

    // These are pointers to rows, so they must not outlive a change of the tab's rows; here they
    // are used up before returning.
    const std::vector<const catalog::TemplateRow*> rows = schedule::templates::day_rows(tab.rows, tab.day);
    data.rows.reserve(rows.size());
    for (const catalog::TemplateRow* row : rows) {
        grid::Row cells;
        // The cells are matched to the columns by position: a column added, removed or moved above
        // needs the same change here.
        cells.cells = {
            Value::integer(row->id),
            Value::text(begin_hour_text(row->begin_hour)),
            Value::text(row->clock_name),
            Value::integer(row->id_clock),
            Value::text(row->clock_note),
            Value::integer(row->clock_duration),
            Value::integer(static_cast<std::int64_t>(row->row_id)),
        };
        data.rows.push_back(std::move(cells));
    }
    return data;
}

}  // namespace nuv::engine

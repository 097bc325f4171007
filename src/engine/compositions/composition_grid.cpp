// The grid of an open composition: one row per composition row, in the composition's order
// (no column sorts), built from the tab rather than read from the database, with the cells
// the editor may change marked editable unless the tab is read-only.

#include "engine/compositions/composition_tabs.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/grids/grid_icons.hpp"
#include "schedule/composition/composition_model.hpp"

#include <algorithm>
#include <utility>

namespace nuv::engine {

namespace {

using domain::Value;
using grid::Align;
using grid::Column;
using grid::ColumnKind;
using grid::DataType;
namespace composition = schedule::composition;

// The caption of a table's kind.
struct KindCaption {
    // Compared through RowTable::is rather than by text, so the test for a match is the table
    // type's own.
    catalog::TableRef table;
    std::string_view caption;
};
// Captions are the untranslated texts; grid_data passes them through the catalog's translation
// when it builds the Table column's list.
constexpr KindCaption kKindCaptions[] = {
    {"songs", "Song"},         {"clips", "Clip"},           {"announces", "Announces"},
    {"programs", "Program"},   {"automation", "Automation"}, {"commercials", "Commercial"},
};

// Takes the first matching kind. A table outside the list gets an empty caption, so its entry in
// the Table list carries the code without a readable name.
std::string_view kind_caption(const catalog::RowTable& table) {
    for (const auto& [kind, caption] : kKindCaptions)
        if (table.is(kind)) return caption;
    return {};
}

// Read twice by grid_data: for the title of a command row and for the entries of the Command
// column. A command added here appears in both, but its code must be spelled exactly as
// canonical_command returns it.
constexpr std::pair<std::string_view, std::string_view> kCommandCaptions[] = {
    {"END", "End background"},
    {"WAIT", "Wait"},
    {"WAIT END BACKGROUND", "Wait end background"},
    {"RESYNC TIME", "Resync time"},
};

// The comparison is exact, so callers pass the canonical form and not the row's raw command. An
// unlisted code gives an empty caption, which leaves the row's title blank.
std::string_view command_caption(std::string_view command) {
    for (const auto& [code, caption] : kCommandCaptions)
        if (code == command) return caption;
    return {};
}

// The reverse of what the mode edit accepts: "F", "B" and "WB". Any value other than the two
// background ones reads as "F", so the cell always holds a code found in the Mode list.
std::string_view mode_code(std::uint8_t mode) {
    if (mode == composition::kBackground) return "B";
    if (mode == composition::kWholeBackground) return "WB";
    return "F";
}

// Sets what the column kinds share. Alignment, length style and list items are added by the
// lambdas of grid_data, and sortable and editable by the loop that follows the column list.
Column grid_column(std::string name, std::string caption, ColumnKind kind, DataType type, std::uint32_t width,
                   bool visible, bool in_layout) {
    Column made(std::move(name), std::move(caption), type);
    made.kind = kind;
    made.width = width;
    made.visible = visible;
    made.in_layout = in_layout;
    return made;
}

}  // namespace

// Builds the lookup lists, then the columns, then one row of cells per model row. Cells carry no
// column name and are matched to columns by position alone.
grid::GridData OpenComposition::grid_data(Engine& engine) const {
    const OpenComposition& tab = *this;
    const catalog::TablesAndChannels& texts = tables(engine);
    const auto tr = [&](std::string_view text) { return texts.translate(text); };
    const std::vector<schedule::CompositionRow>& rows = tab.model.rows.rows();

    // The Table list holds just the tables present in this composition, each once, in order of
    // first appearance: rows from songs, clips and songs give two entries.
    std::vector<grid::ValueItem> table_items;
    for (const schedule::CompositionRow& row : rows) {
        // A row that names no table adds nothing to the list; its Table cell is then an empty
        // text.
        if (row.table_element.empty()) continue;
        const Value code = Value::text(row.table_element.text());
        if (std::any_of(table_items.begin(), table_items.end(), [&](const grid::ValueItem& item) { return item.code == code; }))
            continue;
        table_items.push_back({code, tr(kind_caption(row.table_element)), std::nullopt});
    }

    // The tab's length format is also the one typed_cell parses with, so a length is shown in the
    // same form in which the user has to type it.
    domain::LengthStyle length;
    length.format = tab.length_format;
    length.delete_zero = true;
    const auto normal = [&](std::string name, std::string_view caption, DataType type, std::uint32_t width,
                            bool visible = true, bool in_layout = true) {
        return grid_column(std::move(name), tr(caption), ColumnKind::Normal, type, width, visible, in_layout);
    };
    const auto time = [&](std::string name, std::string_view caption, bool visible) {
        Column made = grid_column(std::move(name), tr(caption), ColumnKind::Time, DataType::Integer, 120, visible, true);
        made.align = Align::Right;
        made.length = length;
        return made;
    };
    const auto combo = [&](std::string name, std::string_view caption, std::uint32_t width, bool visible, bool in_layout,
                           std::vector<grid::ValueItem> items) {
        Column made = grid_column(std::move(name), tr(caption), ColumnKind::ComboBox, DataType::Text, width, visible, in_layout);
        made.items = std::move(items);
        return made;
    };
    const auto image = [&](std::string name, std::string_view caption, std::vector<grid::ValueItem> items) {
        Column made = grid_column(std::move(name), tr(caption), ColumnKind::Image, DataType::Integer, 80, true, true);
        made.items = std::move(items);
        return made;
    };

    // These codes must stay equal to those mode_code writes into the cells and the mode edit
    // accepts.
    std::vector<grid::ValueItem> modes = {{Value::text("F"), tr("Foreground"), std::nullopt},
                                          {Value::text("B"), tr("Background"), std::nullopt},
                                          {Value::text("WB"), tr("Whole Background"), std::nullopt}};
    // Rows that are elements carry the file command in their Command cell, which kCommandCaptions
    // does not list, so its entry is added by hand before the others.
    std::vector<grid::ValueItem> commands = {{Value::text("File"), tr("File"), std::nullopt}};
    for (const auto& [code, caption] : kCommandCaptions) commands.push_back({Value::text(std::string(code)), tr(caption), std::nullopt});
    // The codes 0 and 1 are what the agc cell holds; a command row's cell is null and matches
    // neither picture.
    std::vector<grid::ValueItem> agc = {
        {Value::integer(0), tr("No"),
         svg_data_url("<rect x='2.5' y='2.5' width='11' height='11' fill='none' stroke='#888' stroke-width='1.5'/>")},
        {Value::integer(1), tr("Yes"),
         svg_data_url("<rect x='2.5' y='2.5' width='11' height='11' fill='none' stroke='#3c3' stroke-width='1.5'/>"
                      "<path d='M4.5 8l2.5 2.5 4.5-5' fill='none' stroke='#3c3' stroke-width='1.8'/>")}};

    grid::GridData data;
    std::vector<Column>& columns = data.schema.columns;
    // The order of these 24 columns is a contract with the cell list below: adding, removing or
    // moving one here needs the same change there, or every later value lands under the wrong
    // heading.
    columns.push_back(combo("Mode", "Mode", 160, true, true, std::move(modes)));
    columns.push_back(normal("Title", "Title", DataType::Text, 300));
    columns.push_back(normal("Artist", "Artist", DataType::Text, 300, false));
    columns.push_back(normal("Filename", "Filename", DataType::Text, 200));
    columns.push_back(time("Markin", "Mark IN", true));
    columns.push_back(time("Markout", "Mark OUT", true));
    // The length this row has in the composition, which an edit can change; FileLength further
    // down shows the duration read from the element itself.
    columns.push_back(time("Length", "Length", true));
    columns.push_back(normal("Volume", "Volume", DataType::Integer, 80));
    columns.push_back(normal("Source", "Source", DataType::Text, 80));
    columns.push_back(normal("Category", "Category", DataType::Text, 140));
    columns.push_back(normal("Groupname", "Group", DataType::Text, 140));
    columns.push_back(normal("ID_Element", "ID", DataType::Integer, 100, false));
    columns.push_back(time("FileLength", "File length", false));
    columns.push_back(combo("Table_element", "Table", 150, true, true, std::move(table_items)));
    columns.push_back(normal("Channel", "Channel", DataType::Text, 100, false));
    // A hidden lookup of the command names, hence its narrow width.
    columns.push_back(combo("Command", "Command", 10, false, false, std::move(commands)));
    // The model keeps the validity in milliseconds and the cell converts it to whole minutes, the
    // unit typed_cell reads back: 120000 is shown as 2.
    columns.push_back(normal("ValidityTime", "Validity time (minutes)", DataType::Integer, 150));
    columns.push_back(image("chain", "Chain", chain_icon(tr)));
    columns.push_back(normal("ValidityGroup", "Validity group", DataType::Integer, 150, false, false));
    columns.push_back(normal("ValidityDayOfWeek", "Validity day of week", DataType::Integer, 150, false, false));
    columns.push_back(normal("GainDB", "Gain (Db)", DataType::Integer, 150));
    columns.push_back(image("agc", "Agc", std::move(agc)));
    columns.push_back(grid_column("idstr", "", ColumnKind::Normal, DataType::Integer, 100, false, false));
    columns.push_back(grid_column("position", "", ColumnKind::Normal, DataType::Integer, 100, false, false));
    // Applied after all columns exist, so it overrides whatever the helpers left. Mode is changed
    // by its own edit and the other four names by the cell edit, where typed_cell must know them.
    // Chain and agc stay out because they are toggled by separate edits.
    for (Column& made : columns) {
        made.sortable = false;
        made.editable = !tab.read_only && (made.name == "Mode" || made.name == "Length" || made.name == "ValidityTime" ||
                                           made.name == "ValidityGroup" || made.name == "GainDB");
    }
    // The row ids in this column are the model's, the same keys that edits send back and
    // composition_row_ids turns into RowId; the position column could not serve, since it changes
    // when rows move.
    data.schema.id = "idstr";

    data.rows.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const schedule::CompositionRow& row = rows[i];
        // Holds a value for a command row and nothing for an element row; the cells below branch
        // on it.
        const std::optional<std::string_view> command = composition::canonical_command(row.command);
        // True for an element whose catalog row is loaded and which is not an automation. The
        // other rows get null in the columns for artist, file, marks, file length, volume and
        // source.
        const bool media = !command && row.row && !catalog::is_automation_table(row.table_element);
        const auto text_of = [&](std::string_view column) {
            return media ? Value::text(catalog::row_text(*row.row, column)) : Value::null();
        };
        const auto int_of = [&](std::string_view column) {
            return media ? Value::integer(catalog::row_int(*row.row, column)) : Value::null();
        };
        // Looser than text_of: automations show their category, group and channel too. An element
        // without a catalog row gets an empty text, and a command gets null.
        const auto element_text = [&](std::string_view column) {
            if (command) return Value::null();
            return Value::text(row.row ? catalog::row_text(*row.row, column) : std::string());
        };
        // Commands show their translated caption, automations the "name" column and other elements
        // "title". An element whose catalog row is missing keeps an empty title, though its id and
        // table cells are still filled.
        std::string title;
        if (command)
            title = tr(command_caption(*command));
        else if (row.row)
            title = catalog::row_text(*row.row, catalog::is_automation_table(row.table_element) ? "name" : "title");
        grid::Row cells;
        cells.cells = {
            Value::text(std::string(mode_code(row.mode))),
            Value::text(std::move(title)),
            text_of("artist"),
            text_of("filename"),
            int_of("markin"),
            int_of("markout"),
            Value::integer(row.duration),
            text_of("volume"),
            text_of("source"),
            element_text("category"),
            element_text("groupname"),
            Value::integer(row.id_element),
            int_of("duration"),
            Value::text(row.table_element.text()),
            element_text("channel"),
            Value::text(std::string(command ? *command : composition::kFileCommand)),
            Value::integer(composition::validity_ms_to_minutes(row.validitytime)),
            Value::integer(row.chain),
            Value::integer(row.validitygroup),
            Value::integer(row.validitydayofweek),
            command ? Value::null() : Value::integer(row.gaindb),
            command ? Value::null() : Value::integer(row.agc ? 1 : 0),
            Value::integer(static_cast<std::int64_t>(row.row_id)),
            Value::integer(static_cast<std::int64_t>(i + 1)),
        };
        data.rows.push_back(std::move(cells));
    }
    return data;
}

}  // namespace nuv::engine

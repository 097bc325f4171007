/*
 * Turns an open clock tab into the grid the browser draws: first a schema of columns, then a row
 * of cells for each element of the clock. Columns and cells are paired by position alone, so the
 * two lists in grid_data must change together. Note rows take their label and title from the note
 * description, the others from their own table and title. The tab is read and not changed, and the
 * grid is built anew at each call.
 */
#include "engine/clocks/clock_tabs.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/grids/grid_icons.hpp"
#include "schedule/notes/note_description.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace nuv::engine {

namespace {

using domain::Value;
using grid::Align;
using grid::Column;
using grid::ColumnKind;
using grid::DataType;

// The caption of an element row's table.
struct TableCaption {
    catalog::TableRef table;
    std::string_view caption;
};
// The keys are catalog table names, and the captions are still untranslated: grid_data passes them
// through the translation. A table left out of this list gets an empty caption from table_caption.
constexpr TableCaption kTableCaptions[] = {
    {"songs", "Song"},          {"clips", "Clip"},
    {"shows", "Show"},          {"rules", "Rule"},
    {"blocks", "Block"},        {"filters", "Filter"},
    {"programs", "Program"},    {"voiceover", "Voice over"},
    {"announces", "Announces"}, {"automation", "Automation"},
    {"commercials", "Commercial"}, {"compositions", "Composition"},
    {"manual_playlist", "Manual playlist"}, {"programs_segment", "Program segment"},
};

std::string table_caption(const catalog::RowTable& table) {
    for (const auto& [named, caption] : kTableCaptions)
        if (table.is(named)) return std::string(caption);
    return {};
}

Column column(std::string name, std::string caption, ColumnKind kind, DataType type, std::uint32_t width,
              bool visible, bool in_layout = true) {
    // A column with in_layout false is still part of the schema and still needs its cell in each
    // row. Sorting is not decided here but for the whole list at once, at the end of the schema.
    Column made(std::move(name), std::move(caption), type);
    made.kind = kind;
    made.width = width;
    made.visible = visible;
    made.in_layout = in_layout;
    return made;
}

// 1: chained to the next row, the first of its chain; 2: chained, inside a chain; 3: the last
// row of a chain; 0: outside any chain.
std::int64_t chain_state(const std::vector<schedule::ClockElement>& rows, std::size_t i) {
    // The flag links a row to the next one, so the last row of a chain has no flag itself and is
    // known by the flag of the row above. Chain flags 0, 1, 1, 0, 0 give the states 0, 1, 2, 3, 0.
    // The first row has nothing above it, hence the test on i before the access.
    const bool before = i > 0 && rows[i - 1].chain;
    if (rows[i].chain) return before ? 2 : 1;
    return before ? 3 : 0;
}

}  // namespace

grid::GridData OpenClock::grid_data(Engine& engine) const {
    const OpenClock& tab = *this;
    const catalog::TablesAndChannels& texts = tables(engine);
    const auto tr = [&](std::string_view text) { return texts.translate(text); };
    domain::LengthStyle length;
    length.format = tab.length_format;
    length.delete_zero = true;
    // Takes the caption untranslated and translates it itself, whereas callers of column pass text
    // that is already translated. The time columns share one length style, built from the tab's
    // format, so they read alike across the grid.
    const auto time = [&](std::string name, std::string caption, bool visible) {
        Column made = column(std::move(name), tr(caption), ColumnKind::Time, DataType::Integer, 120, visible);
        made.align = Align::Right;
        made.length = length;
        return made;
    };

    grid::GridData data;
    std::vector<Column>& columns = data.schema.columns;
    columns.push_back(column("ID", tr("ID"), ColumnKind::Normal, DataType::Integer, 100, false));
    columns.push_back(column("POSITION", tr("Position"), ColumnKind::Normal, DataType::Integer, 80, false));
    columns.push_back(column("ID_ELEMENT", tr("ID Element"), ColumnKind::Normal, DataType::Integer, 100, false));
    columns.push_back(column("TABLE_ELEMENT", tr("Element"), ColumnKind::Normal, DataType::Text, 200, true));
    // Two arrows for a row that may be shortened, two bars for one that may be dropped.
    const auto flag = [&](std::string name, std::string_view caption, std::string_view path) {
        Column made = column(std::move(name), tr(caption), ColumnKind::Image, DataType::Integer, 80, true);
        made.items = yes_no_icon(tr, path);
        return made;
    };
    columns.push_back(flag("ADJUSTABLE", "Adjustable", "M2 8h12M5 5l-3 3 3 3M11 5l3 3-3 3"));
    columns.push_back(flag("SUSPENDED", "Suspendable", "M5 3v10M11 3v10"));
    Column chain = column("CHAIN", tr("Chain"), ColumnKind::Image, DataType::Integer, 80, true);
    chain.items = chain_icon(tr);
    columns.push_back(std::move(chain));
    columns.push_back(column("CATEGORY", tr("Category"), ColumnKind::Normal, DataType::Text, 140, false));
    columns.push_back(column("TITLE", tr("Title"), ColumnKind::Normal, DataType::Text, 240, true));
    columns.push_back(time("LengthMark", "Length", true));
    // The cell holds the number and the item gives its text. Type 0 has an empty text, so a block
    // without a type looks blank.
    Column block_type = column("BLOCKTYPE", tr("Block Type"), ColumnKind::ComboBox, DataType::Integer, 100, true);
    block_type.items = {{Value::integer(0), "", std::nullopt},
                        {Value::integer(1), tr("Copy"), std::nullopt},
                        {Value::integer(2), tr("Mirror"), std::nullopt}};
    columns.push_back(std::move(block_type));
    columns.push_back(column("BLOCKDAYS", tr("Block Days"), ColumnKind::Normal, DataType::Text, 110, true));
    columns.push_back(time("DURATION", "File Length", true));
    columns.push_back(time("RUNTIME", "Time from begin", true));
    columns.push_back(column("ARTIST", tr("Artist"), ColumnKind::Normal, DataType::Text, 240, false));
    Column modes = column("EXECUTIONMODE", tr("Execution mode"), ColumnKind::ComboBox, DataType::Integer, 200, false);
    // clock_modes returns a list of its own, so the captions can be moved out of it. The reply to
    // opening a clock uses the same function, which keeps codes and order the same in both places.
    for (auto& [code, caption] : clock_modes(texts))
        modes.items.push_back({Value::integer(code), std::move(caption), std::nullopt});
    columns.push_back(std::move(modes));
    columns.push_back(column("VOLUME", tr("Volume"), ColumnKind::Normal, DataType::Integer, 200, false));
    // These are the raw marks, hidden by default. A markout of 0 is shown as 0 here, while
    // LengthMark counts with the file's duration in that case.
    for (const auto& [name, caption] : {std::pair{"markin", "Mark IN"}, std::pair{"markout", "Mark OUT"},
                                        std::pair{"mixin", "Mix IN"}, std::pair{"mixout", "Mix OUT"},
                                        std::pair{"intro", "Intro"}, std::pair{"outtro", "Outtro"}})
        columns.push_back(time(name, caption, false));
    // The last four columns have no caption and stay out of the layout. They carry the row's key,
    // its two flags and the note text along with the cells the user sees.
    columns.push_back(column("INDEX_MEMORY", "", ColumnKind::Normal, DataType::Integer, 100, false, false));
    columns.push_back(column("MODIFIEDBYUSER", "", ColumnKind::CheckBox, DataType::Bool, 100, false, false));
    columns.push_back(column("ISNOTE", "", ColumnKind::CheckBox, DataType::Bool, 100, false, false));
    columns.push_back(column("NOTE", "", ColumnKind::Normal, DataType::Text, 100, false, false));
    for (Column& made : columns) {
        // The order of the rows is the clock itself: chain states and times from the beginning
        // depend on the rows above, and would mislead in any other order.
        made.sortable = false;
        // A show's clock hides these five columns but keeps them in the schema, so the rows below
        // are built the same way for both kinds of clock.
        if (tab.show && (made.name == "ADJUSTABLE" || made.name == "SUSPENDED" || made.name == "CHAIN" ||
                         made.name == "BLOCKTYPE" || made.name == "BLOCKDAYS"))
            made.visible = false;
    }
    // The key is the row_id of the row in the tab, not the ID in the first column. clock_state
    // sends the row modes under the same number, and the note form command finds its row by it.
    data.schema.id = "INDEX_MEMORY";

    const std::vector<schedule::ClockElement>& rows = tab.rows.rows.rows();
    data.rows.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const schedule::ClockElement& row = rows[i];
        // A row without a table counts as a note. This is tested first, so element_table_class is
        // not asked about an empty name. The note form command applies the same test, and the two
        // must agree on what a note is.
        const bool is_note =
            row.table_element.empty() || catalog::element_table_class(row.table_element) == catalog::TableClass::Note;
        std::string element;
        std::string title = row.title;
        if (is_note) {
            schedule::NoteDescription described = schedule::notes::describe_note(row.title, row.note, -1, std::nullopt, tr);
            element = std::move(described.label);
            title = std::move(described.description);
            if (row.note.size() >= 10 && row.note.starts_with("TIMESIGNAL")) {
                // A time signal without a title gets a general one, and then the category is added
                // if there is one: with no title and the category News, the untranslated result is
                // "Time Signal [Category : News]".
                if (title.empty()) title = tr("Time Signal");
                if (!row.category.empty()) title = fmt::format("{} [{} : {}]", title, tr("Category"), row.category);
            } else if (row.note.size() >= 7 && row.note.starts_with("RULEOFF")) {
                // For this kind of note the described title is read as a rule number and looked up
                // among the rules the tab loaded when it opened. The text 12 becomes the name of
                // rule 12; a number with no such rule leaves the title as it is.
                const std::int64_t rule = catalog::vb_clng(title);
                const auto found = std::find_if(tab.rules.begin(), tab.rules.end(),
                                                [&](const catalog::IdText& known) { return known.id == rule; });
                if (found != tab.rules.end()) title = found->text;
            }
        } else {
            element = tr(table_caption(row.table_element));
        }
        // A markout of 0 counts as not set, so the length runs to the end of the file. With
        // duration 180 and markin 5 the length is 175; with markout 60 it is 55. A markin beyond
        // the end gives 0 and not a negative length.
        const std::int64_t mark_out = row.marks.markout != 0 ? row.marks.markout : row.duration;
        grid::Row cells;
        // Block type is null for an element that is not a block, which differs from a block of
        // type 0. The days are an empty text while the type is 0, so a leftover number is not
        // shown.
        cells.cells = {
            Value::integer(row.id),
            Value::integer(row.position),
            Value::integer(row.id_element),
            Value::text(std::move(element)),
            Value::integer(row.adjustable ? 1 : 0),
            Value::integer(row.suspended ? 1 : 0),
            Value::integer(chain_state(rows, i)),
            Value::text(row.category),
            Value::text(std::move(title)),
            Value::integer(std::max<std::int64_t>(0, mark_out - row.marks.markin)),
            catalog::is_blocks_table(row.table_element) ? Value::integer(row.block_type) : Value::null(),
            Value::text(row.block_type != 0 ? std::to_string(row.block_days) : std::string()),
            Value::integer(row.duration),
            Value::integer(row.run_time),
            Value::text(row.artist),
            Value::integer(row.marks.executionmode),
            Value::integer(row.marks.volume),
            Value::integer(row.marks.markin),
            Value::integer(row.marks.markout),
            Value::integer(row.marks.mixin),
            Value::integer(row.marks.mixout),
            Value::integer(row.marks.intro),
            Value::integer(row.marks.outtro),
            Value::integer(static_cast<std::int64_t>(row.row_id)),
            Value::boolean(row.modified_by_user),
            Value::boolean(is_note),
            Value::text(row.note),
        };
        data.rows.push_back(std::move(cells));
    }
    return data;
}

}  // namespace nuv::engine

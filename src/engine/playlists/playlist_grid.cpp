// The grid of an open manual playlist or Filler: one row per playlist row, in the playlist's
// order (no column sorts), built from the tab rather than read from the database. Each cell
// comes from the row itself, from its element's catalog row, or for a note row from the
// note's description; the hidden columns carry what the browser's editor reads by key.

#include "engine/playlists/playlist_tabs.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/saturating.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/grids/grid_icons.hpp"
#include "schedule/notes/note_description.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace nuv::engine {

namespace {

using catalog::MarkFields;
using catalog::TableKind;
using domain::Value;
using grid::Align;
using grid::Column;
using grid::ColumnKind;
using grid::DataType;

// The tables whose rows the Table column names, each with its caption, in the column's order.
struct TableCaption {
    catalog::TableRef table;
    std::string_view caption;
};
// The order here is the order of the items in the Table column's list. A table missing from it
// gets no item there, though its rows still carry their table text in the cell.
constexpr TableCaption kTableCaptions[] = {
    {"songs", "Song"},         {"automation", "Automation"}, {"clips", "Clip"},           {"voiceover", "Voice over"},
    {"announces", "Announces"}, {"commercials", "Commercial"}, {"programs", "Program"},
};

constexpr std::string_view kArrow = "M2 8h12M5 5l-3 3 3 3M11 5l3 3-3 3";

// The columns of the grid, in order; their cells follow the same order (Cells below).
enum Col : std::size_t {
    // The values serve as indexes into a row's cells, so they must start at 0 without gaps and
    // match the list in playlist_columns place for place: Length is 8, and "MNL_length" is the
    // ninth column. ColumnCount has to stay last, since it sizes each row's cells.
    Adjustable, Chain, RunTime, Artist, Title, Filename, MarkIn, MarkOut, Length, Intro, Outtro, RefrainIn,
    RefrainOut, CropL, CropT, CropR, CropB, Volume, Source, Category, Group, TableElement, IdElement, Channel,
    FileDuration, ShowAdjustable, MixIn, MixOut, FadeIn, FadeOut, IdStr, Position, Note, ExecutionMode,
    IntermissionType, IntermissionStartAt, SmFadeIn, SmFadeOut, SmMixIn, SmMixOut, RfFadeIn, RfFadeOut, RfMixIn,
    RfMixOut, ModifiedByUser, ColumnCount
};

// The marks that the time columns of a media row show, with their columns.
constexpr std::pair<Col, std::int64_t MarkFields::*> kMarkCells[] = {
    {MarkIn, &MarkFields::markin},
    {MarkOut, &MarkFields::markout},
    {Intro, &MarkFields::intro},
    {Outtro, &MarkFields::outtro},
    {RefrainIn, &MarkFields::refrainin},
    {RefrainOut, &MarkFields::refrainout},
    {Volume, &MarkFields::volume},
    {MixIn, &MarkFields::mixin},
    {MixOut, &MarkFields::mixout},
    {FadeIn, &MarkFields::fadeinoffset},
    {FadeOut, &MarkFields::fadeoutoffset},
    {ExecutionMode, &MarkFields::executionmode},
    {SmFadeIn, &MarkFields::shortmarkfadeinoffset},
    {SmFadeOut, &MarkFields::shortmarkfadeoutoffset},
    {SmMixIn, &MarkFields::shortmarkmixin},
    {SmMixOut, &MarkFields::shortmarkmixout},
    {RfFadeIn, &MarkFields::refrainfadeinoffset},
    {RfFadeOut, &MarkFields::refrainfadeoutoffset},
    {RfMixIn, &MarkFields::refrainmixin},
    {RfMixOut, &MarkFields::refrainmixout},
};

// 1: chained to the next row, the first of its chain; 2: inside a chain; 3: the last row of
// a chain; 0: outside any chain.
std::int64_t chain_state(const std::vector<schedule::PlaylistRow>& rows, std::size_t i) {
    // A row's chain flag links it to the row after it, so the state needs the previous row's flag
    // too; the first row has none before it. Flags true, true, false, false give the states 1, 2,
    // 3, 0.
    const bool before = i > 0 && rows[i - 1].chain;
    if (rows[i].chain) return before ? 2 : 1;
    return before ? 3 : 0;
}

// One item per source table that a row names, coded with the first such row's whole table
// text.
std::vector<grid::ValueItem> table_items(const std::vector<schedule::PlaylistRow>& rows, const Translate& tr) {
    std::vector<grid::ValueItem> items;
    for (const auto& [table, caption] : kTableCaptions) {
        // The init-capture copies the structured binding, which a lambda could not capture by its
        // plain name before C++20.
        const auto found = std::find_if(rows.begin(), rows.end(), [table = table](const schedule::PlaylistRow& row) {
            return row.table_element.is(table);
        });
        // The item's value is the row's own table text because the TableElement cells of element
        // rows hold that text too, and the two have to match for the caption to apply. Tables that
        // no row names add nothing, so an empty playlist has an empty list.
        if (found != rows.end()) items.push_back({Value::text(found->table_element.text()), tr(caption), std::nullopt});
    }
    return items;
}

std::vector<Column> playlist_columns(const OpenPlaylist& tab, const Translate& tr) {
    domain::LengthStyle length;
    length.format = tab.length_format;
    length.delete_zero = true;
    // The other column helpers all go through this one, which leaves an empty caption empty
    // instead of sending it to the translation.
    const auto column = [&](std::string name, std::string_view caption, ColumnKind kind, DataType type,
                            std::uint32_t width, bool visible, bool in_layout) {
        Column made(std::move(name), caption.empty() ? std::string() : tr(caption), type);
        made.kind = kind;
        made.width = width;
        made.visible = visible;
        made.in_layout = in_layout;
        return made;
    };
    // With `visible` false the column still belongs to the layout, unlike those made by `hidden`,
    // which are out of it as well.
    const auto normal = [&](std::string name, std::string_view caption, DataType type, std::uint32_t width,
                            bool visible = true) {
        return column(std::move(name), caption, ColumnKind::Normal, type, width, visible, true);
    };
    // Never shown: what the browser's editor reads by key.
    const auto hidden = [&](std::string name, DataType type) {
        return column(std::move(name), "", type == DataType::Bool ? ColumnKind::CheckBox : ColumnKind::Normal, type, 100,
                      false, false);
    };
    // The length style is captured by reference, so it must be complete before the first time
    // column is made.
    const auto time = [&](std::string name, std::string_view caption, bool visible = true) {
        Column made = column(std::move(name), caption, ColumnKind::Time, DataType::Integer, 120, visible, true);
        made.align = Align::Right;
        made.length = length;
        return made;
    };
    // Takes the column by value and hands it back, so that items can be attached within the list
    // of columns below.
    const auto with_items = [](Column made, std::vector<grid::ValueItem> items) {
        made.items = std::move(items);
        return made;
    };

    std::vector<grid::ValueItem> modes = {{Value::text(""), "", std::nullopt}};
    for (const auto& [code, caption] : catalog::execution_mode_captions)
        modes.push_back({Value::integer(code), tr(caption), std::nullopt});

    // Cells are matched to columns by place alone, never by name: a column added here needs its
    // Col value at the same place, or every later cell lands under the wrong caption.
    std::vector<Column> columns = {
        with_items(column("MNL_adjustable", "Adjustable", ColumnKind::Image, DataType::Integer, 80, true, true),
                   yes_no_icon(tr, kArrow)),
        with_items(column("MNL_chain", "Chain", ColumnKind::Image, DataType::Integer, 80, true, true), chain_icon(tr)),
        time("MNL_runtime", "RunTime"),
        normal("MNL_artist", "Artist", DataType::Text, 300),
        normal("MNL_title", "Title", DataType::Text, 300),
        normal("MNL_filename", "Filename", DataType::Text, 200),
        time("MNL_markin", "Mark IN"),
        time("MNL_markout", "Mark OUT"),
        time("MNL_length", "Length"),
        time("MNL_intro", "Intro"),
        time("MNL_outtro", "Outro"),
        time("MNL_refrainIn", "Refrain IN"),
        time("MNL_refrainOut", "Refrain OUT"),
        normal("MNL_cropL", "Crop Left", DataType::Integer, 80),
        normal("MNL_cropT", "Crop Top", DataType::Integer, 80),
        normal("MNL_cropR", "Crop Right", DataType::Integer, 80),
        normal("MNL_cropB", "Crop Bottom", DataType::Integer, 80),
        normal("MNL_volume", "Volume", DataType::Integer, 80),
        normal("MNL_source", "Source", DataType::Text, 80),
        normal("MNL_category", "Category", DataType::Text, 140),
        normal("MNL_groupname", "Group", DataType::Text, 140),
        with_items(column("MNL_table_element", "Table", ColumnKind::ComboBox, DataType::Text, 150, true, true),
                   table_items(tab.model.rows.rows(), tr)),
        normal("MNL_id_element", "ID", DataType::Integer, 100),
        normal("MNL_channel", "Channel", DataType::Text, 100, false),
        time("MNL_fileduration", "File length", false),
        hidden("MNL_SHOW_ADJUSTABLE", DataType::Bool),
        time("MNL_mixin", "Mix In"),
        time("MNL_mixout", "Mix Out"),
        time("MNL_fadeinoffset", "Fade In"),
        time("MNL_fadeoutoffset", "Fade Out"),
        hidden("MNL_idstr", DataType::Integer),
        hidden("MNL_position", DataType::Integer),
        hidden("MNL_note", DataType::Text),
        with_items(column("MNL_executionmode", "Execution mode", ColumnKind::ComboBox, DataType::Integer, 200, false, true),
                   std::move(modes)),
        hidden("MNL_intermissiontype", DataType::Integer),
        hidden("MNL_intermissionstartat", DataType::Integer),
        time("MNL_shortmarkfadeinoffset", "Short Mark Fade In", false),
        time("MNL_shortmarkfadeoutoffset", "Short Mark Fade Out", false),
        time("MNL_shortmarkmixin", "Short Mark Mix In", false),
        time("MNL_shortmarkmixout", "Short Mark Mix Out", false),
        time("MNL_refrainfadeinoffset", "Refrain Fade In", false),
        time("MNL_refrainfadeoutoffset", "Refrain Fade Out", false),
        time("MNL_refrainmixin", "Refrain Mix In", false),
        time("MNL_refrainmixout", "Refrain Mix Out", false),
        hidden("MNL_modifiedbyuser", DataType::Bool),
    };
    // The run times and chain states hold only in playing order; sorted by another column, rows
    // would stand away from the neighbours their values were worked out from.
    for (Column& made : columns) made.sortable = false;
    return columns;
}

// The cells of the row at `i`: Null wherever its kind has no value.
std::vector<Value> playlist_cells(const OpenPlaylist& tab, std::size_t i, const Translate& tr) {
    const std::vector<schedule::PlaylistRow>& rows = tab.model.rows.rows();
    const schedule::PlaylistRow& row = rows[i];
    const TableKind kind = catalog::table_kind(row.table_element);
    // An element without its catalog row gives empty text here and 0 in map_int, not Null; Null is
    // left for the cells that the row's kind never fills.
    const auto map_text = [&](std::string_view column) {
        return Value::text(row.row ? catalog::row_text(*row.row, column) : std::string());
    };
    const auto map_int = [&](std::string_view column) {
        return Value::integer(row.row ? catalog::row_int(*row.row, column) : 0);
    };

    // Starting from Null lets each kind return early below with its remaining cells already right.
    // The cells common to all kinds therefore have to be set before the first return.
    std::vector<Value> cells(ColumnCount, Value::null());
    cells[Chain] = Value::integer(chain_state(rows, i));
    // run_time counts from the start of the playlist, so the start time is added only for display:
    // a start of 3600000 and a run time of 240000 show 3840000. The saturating sum stops at the
    // limit of the type instead of overflowing.
    cells[RunTime] = Value::integer(domain::sat_add(tab.model.start_time, row.run_time));
    cells[IdElement] = Value::integer(row.id_element);
    cells[Channel] = map_text("channel");
    cells[ShowAdjustable] = Value::boolean(kind == TableKind::Media);
    // This is the key that the edit commands send back to name a row. It stays with the row when
    // it moves, whereas Position is the row's current place, counted from 1.
    cells[IdStr] = Value::integer(static_cast<std::int64_t>(row.row_id));
    cells[Position] = Value::integer(static_cast<std::int64_t>(i + 1));
    cells[IntermissionType] = Value::integer(row.intermissiontype ? 1 : 0);
    // Without an intermission the cell says 0 even if the row keeps a start; the row's own value
    // is untouched, and the save stores that one.
    cells[IntermissionStartAt] = Value::integer(row.intermissiontype ? row.intermissionstartat : 0);
    cells[ModifiedByUser] = Value::boolean(row.modified_by_user);

    if (kind == TableKind::Note) {
        schedule::NoteDescription described = schedule::notes::describe_note(row.title, row.note, -1, std::nullopt, tr);
        // A note has its length in the mark out alone, so no mark in is subtracted as it is for
        // elements.
        cells[Length] = Value::integer(row.marks.markout);
        cells[Title] = Value::text(std::move(described.description));
        cells[Category] = Value::text(row.category);
        // For a note the Table column shows the label from its description, not the table's text,
        // so no item of table_items is needed for it.
        cells[TableElement] = Value::text(std::move(described.label));
        cells[Note] = Value::text(row.note);
        return cells;
    }
    // Marks in the wrong order count as no length: in 5000 and out 185000 give 180000, while in
    // 5000 and out 0 give -5000, raised to 0.
    cells[Length] = Value::integer(std::max<std::int64_t>(domain::sat_sub(row.on_air_mark_out, row.on_air_mark_in), 0));
    // The title kept in the playlist row stands in only when the element's catalog row is absent,
    // as after a refresh that did not find it. A catalog row with an empty title still wins.
    cells[Title] = row.row ? map_text(kind == TableKind::Automation ? "name" : "title") : Value::text(row.title);
    cells[Category] = map_text("category");
    cells[Group] = map_text("groupname");
    cells[TableElement] = Value::text(row.table_element.text());
    cells[Note] = map_text("note");
    // Other kinds stop here, so their marks, crops, artist and file cells stay Null and not 0.
    if (kind != TableKind::Media) return cells;

    cells[Adjustable] = Value::integer(row.adjustable ? 1 : 0);
    cells[Artist] = map_text("artist");
    cells[Filename] = map_text("filename");
    // The marks are the playlist row's own, the ones the save stores, not those of the element's
    // catalog row. Volume and the execution mode are filled here too, since they are fields of the
    // same structure.
    for (const auto& [column, mark] : kMarkCells) cells[column] = Value::integer(row.marks.*mark);
    cells[CropL] = map_int("cropl");
    cells[CropT] = map_int("cropt");
    cells[CropR] = map_int("cropr");
    cells[CropB] = map_int("cropb");
    cells[Source] = map_text("source");
    // The duration of the element in the catalog, separate from the Length cell, which follows the
    // on-air marks.
    cells[FileDuration] = map_int("duration");
    return cells;
}

grid::GridData playlist_grid_data(Engine& engine, const OpenPlaylist& tab) {
    const catalog::TablesAndChannels& texts = tables(engine);
    const Translate tr = [&](std::string_view text) { return texts.translate(text); };
    grid::GridData data;
    // The columns are made anew with the rows because the Table column's items depend on which
    // tables the rows name now.
    data.schema.columns = playlist_columns(tab, tr);
    // Must be the name of the column at IdStr, whose row ids are unique keys; an element's id
    // would not do, as a playlist can hold the same element more than once.
    data.schema.id = "MNL_idstr";
    const std::size_t count = tab.model.rows.size();
    data.rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        grid::Row cells;
        cells.cells = playlist_cells(tab, i, tr);
        data.rows.push_back(std::move(cells));
    }
    return data;
}

}  // namespace

// Reads the tab without changing it, so edits not yet saved appear in the grid and the modified
// flag stays as it was.
grid::GridData OpenPlaylist::grid_data(Engine& engine) const { return playlist_grid_data(engine, *this); }

}  // namespace nuv::engine

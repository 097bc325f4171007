// The grid of an open day: one grid row per row of the day and one empty row per gap in its
// timing, in the day's order, built whole from the tab after every change. The columns are
// the same for every channel and day (only the length format of the time columns is the
// channel's); the hidden columns at the end carry what the browser's editor reads by key:
// the row's id for the edits, where an insertion at the row goes, whether it can be dragged,
// which switches it offers, its colours and its text style.

#include "engine/schedule/schedule_tabs.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/row_table.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "db/sql_text.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/grids/grid_icons.hpp"
#include "schedule/daily/day_slots.hpp"
#include "schedule/notes/note_description.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::engine {

namespace {

using domain::Value;
using grid::Align;
using grid::Column;
using grid::ColumnKind;
using grid::DataType;
using catalog::DailyRow;

// The columns in order; the cells of a row follow the same order.
enum Col : std::size_t {
    // The enumerators are indexes into the cells vector, and schedule_columns fills its vector by
    // position, so a column added, moved or removed here needs the same change there. Otherwise
    // values appear under a neighbour's caption. String1 and Copyr each stand for a run of
    // columns: String1 is 57, Copyr is 57 + 20 = 77 and FadeInOffset is 77 + 9 = 86.
    Id, Position, RunTime, IdElement, TableElement, Adjustable, Suspended, Chain, Category, Title, OnAirDuration,
    MarkIn, MarkOut, IntroActual, OuttroActual, Intro, Outtro, Artist, Album, SoundCode, Country, Voice, TextureIn,
    TextureOut, Layer, Mood, Bpm, Energy, Opener, GroupName, ShowsTitle, EpisodeTitle, EpisodesNumber, RunTimeEnd,
    BlockType, BlockDays, IdShows, IdEpisode, Errors, BlockDate, ClockBeginHour, Segment, Note, IgnoreMark, Filename,
    IdId, BreakDate, Year, FilterId, FilterTitle, MixIn, MixOut, Duration, ExecutionMode, Volume, RefrainIn,
    RefrainOut,
    String1,
    Copyr = String1 + 20,
    FadeInOffset = Copyr + 9, FadeOutOffset, SmFadeIn, SmFadeOut, SmMixIn, SmMixOut, RfFadeIn, RfFadeOut, RfMixIn,
    RfMixOut, IgnoredUnimportantRules,
    // Never shown.
    IndexMemory, At, IsEmpty, IsNote, ShowAdjustable, ShowSuspended, ModifiedByUser, CheckBit, Recalc, BackColor,
    ForeColor, Font,
    ColumnCount
};
static_assert(ColumnCount == 109);

// The copyright columns in the order the grid shows them (there is no COPYR1).
constexpr std::pair<int, std::string_view> kCopyrights[] = {
    {3, "Origin"},     {4, "Nationality"}, {2, "Program Details"}, {5, "Production Year"}, {6, "Trademark"},
    {7, "Code ISRC"}, {8, "Copyright8"},  {9, "Copyright9"},      {10, "Fingerprint date"},
};

// The element text of a row by its table's own name (after the channel, lower-cased).
struct TableText {
    // Compared with a row's table through RowTable::is, so the channel part of the row's table
    // name plays no role in the entry.
    catalog::TableRef table;
    std::string_view text;
};
// The index of an entry is also the index of its translated text in Texts::tables, which grid_data
// fills from this list. The names are all different, so their order does not affect which one
// matches.
constexpr TableText kTableTexts[] = {
    {"dcp", "Digital Cinema"},
    {"clips", "Clips"},
    {"songs", "Songs"},
    {"shows", "Shows"},
    {"rules", "Enable rule"},
    {"blocks", "Block"},
    {"filters", "Filters"},
    {"programs", "Programs"},
    {"voiceover", "Voice over"},
    {"announces", "Announces"},
    {"automation", "Automation"},
    {"commercials", "Commercials"},
    {"compositions", "Compositions"},
    {"shows_episodes", "Shows Episodes"},
    {"manual_playlist", "Manual Playlist"},
    {"programs_segment", "Programs Segment"},
    {"shows_episodes_segment", "Episodes Segment"},
};
// Sizes Texts::tables as well, so a new entry above gets its translated slot without further
// change.
constexpr std::size_t kTableCount = std::size(kTableTexts);

// The tables whose rows play with an execution mode.

// The marks of the time columns 87 to 96, in column order from FadeInOffset.
constexpr std::int64_t catalog::MarkFields::*kLateMarks[] = {
    &catalog::MarkFields::fadeinoffset,          &catalog::MarkFields::fadeoutoffset,
    &catalog::MarkFields::shortmarkfadeinoffset, &catalog::MarkFields::shortmarkfadeoutoffset,
    &catalog::MarkFields::shortmarkmixin,        &catalog::MarkFields::shortmarkmixout,
    &catalog::MarkFields::refrainfadeinoffset,   &catalog::MarkFields::refrainfadeoutoffset,
    &catalog::MarkFields::refrainmixin,          &catalog::MarkFields::refrainmixout,
};
// 86 + 10 = 96, the column right after the marks. The build stops here if a mark is added to the
// list without its enumerator, or the other way round.
static_assert(FadeInOffset + std::size(kLateMarks) == IgnoredUnimportantRules);

// The lower-case names of the STRING and COPYR columns, the element columns they show.
struct MapNames {
    std::array<std::string, 20> strings;
    std::array<std::string, std::size(kCopyrights)> copyrights;
};

// Built on the first call and kept for the life of the program, so the 29 names are not formatted
// again for every row. The initialisation of a local static is thread safe, and nothing changes
// the names afterwards.
const MapNames& map_names() {
    static const MapNames names = [] {
        MapNames made;
        for (std::size_t n = 0; n < made.strings.size(); ++n) made.strings[n] = fmt::format("string{}", n + 1);
        for (std::size_t n = 0; n < made.copyrights.size(); ++n)
            made.copyrights[n] = fmt::format("copyr{}", kCopyrights[n].first);
        return made;
    }();
    return names;
}

// The texts translated once per build.
struct Texts {
    // grid_data puts a lambda here that refers to the engine's catalog texts, so a Texts is meant
    // to live no longer than the build it was made for.
    Translate tr;
    std::array<std::string, kTableCount> tables;
    std::string parametric;
};

// Builds the schema in the order of Col: first the written-out list, then the numbered and late
// runs, then the hidden columns. The helper lambdas differ only in column kind, data type and the
// extra settings of their kind, and the captions pass through tr on the way.
std::vector<Column> schedule_columns(const OpenSchedule& tab, const Translate& tr) {
    domain::LengthStyle length;
    length.format = tab.length_format;
    length.delete_zero = true;
    const auto made = [&](std::string name, std::string_view caption, ColumnKind kind, DataType type,
                          std::uint32_t width, bool visible) {
        Column column(std::move(name), tr(caption), type);
        column.kind = kind;
        column.width = width;
        column.visible = visible;
        return column;
    };
    const auto text = [&](std::string name, std::string_view caption, std::uint32_t width, bool visible) {
        return made(std::move(name), caption, ColumnKind::Normal, DataType::Text, width, visible);
    };
    const auto integer = [&](std::string name, std::string_view caption, std::uint32_t width, bool visible) {
        return made(std::move(name), caption, ColumnKind::Normal, DataType::Integer, width, visible);
    };
    const auto flag = [&](std::string name, std::string_view caption, std::uint32_t width, bool visible) {
        return made(std::move(name), caption, ColumnKind::CheckBox, DataType::Bool, width, visible);
    };
    // The cell stays a plain integer and the length style of the column turns it into text, so
    // row_cells and empty_cells never format a time. The style is captured once from the tab's
    // length format and copied into each time column.
    const auto time = [&](std::string name, std::string_view caption, std::uint32_t width, bool visible) {
        Column column = made(std::move(name), caption, ColumnKind::Time, DataType::Integer, width, visible);
        column.align = Align::Right;
        column.length = length;
        return column;
    };
    // The items map the stored integer to the caption to display, so the cells carry codes and not
    // translated words.
    const auto list = [&](std::string name, std::string_view caption, std::uint32_t width, bool visible,
                          std::vector<grid::ValueItem> items) {
        Column column = made(std::move(name), caption, ColumnKind::ComboBox, DataType::Integer, width, visible);
        column.items = std::move(items);
        return column;
    };
    // A yes/no flag drawn as its path: grey for "No", green for "Yes".
    const auto icon = [&](std::string name, std::string_view caption, std::string_view path) {
        Column column = made(std::move(name), caption, ColumnKind::Image, DataType::Integer, 80, true);
        column.items = yes_no_icon(tr, path);
        return column;
    };
    // What only the browser's editor reads: no caption, never shown nor laid out.
    const auto hidden = [](std::string name, DataType type) {
        // Does not go through the made helper, so no empty caption is sent to the translation.
        // With in_layout off as well as visible, the column is kept out of the layout and not
        // merely hidden in it.
        Column column(std::move(name), std::string(), type);
        column.visible = false;
        column.in_layout = false;
        return column;
    };

    // Code 0 has a blank caption, so a row that belongs to no copy or mirror shows nothing here;
    // row_cells blanks BLOCKDAYS for the same code.
    std::vector<grid::ValueItem> block_types = {{Value::integer(0), "", std::nullopt},
                                                {Value::integer(1), tr("Copy"), std::nullopt},
                                                {Value::integer(2), tr("Mirror"), std::nullopt}};
    // 3 is both marks at once, 1 + 2. Its caption is put together from the two single ones, so it
    // needs no translation of its own.
    std::vector<grid::ValueItem> ignore_marks = {
        {Value::integer(0), tr("None"), std::nullopt},
        {Value::integer(1), tr("Mark Out"), std::nullopt},
        {Value::integer(2), tr("Mark In"), std::nullopt},
        {Value::integer(3), tr("Mark In") + " + " + tr("Mark Out"), std::nullopt}};
    // The blank choice is keyed by an empty text rather than a number, which keeps it apart from
    // every execution mode code added by the loop below.
    std::vector<grid::ValueItem> modes = {{Value::text(""), "", std::nullopt}};
    for (const auto& [code, caption] : catalog::execution_mode_captions)
        modes.push_back({Value::integer(code), tr(caption), std::nullopt});
    // Made apart from the icon helper because a chain cell has four states, 0 to 3 as given by
    // chain_state, where the helper's items are a yes/no pair.
    Column chain = made("CHAIN", "Chain", ColumnKind::Image, DataType::Integer, 80, true);
    chain.items = chain_icon(tr);

    // These 57 entries cover Id to RefrainOut, one for one with the enumerators. The runs appended
    // afterwards rely on that: one entry too many or too few here shifts STRING1 and everything
    // behind it.
    std::vector<Column> columns = {
        integer("ID", "ID", 100, false),
        integer("POSITION", "Position", 80, false),
        time("RUNTIME", "Begin Hour", 100, true),
        integer("ID_ELEMENT", "ID Element", 100, false),
        text("TABLE_ELEMENT", "Element", 200, true),
        // Two arrows for a row that may be shortened, two bars for one that may be dropped.
        icon("ADJUSTABLE", "Adjustable", "M2 8h12M5 5l-3 3 3 3M11 5l3 3-3 3"),
        icon("SUSPENDED", "Suspendable", "M5 3v10M11 3v10"),
        std::move(chain),
        text("CATEGORY", "Category", 140, true),
        text("TITLE", "Title", 240, true),
        time("ONAIRDURATION", "Length", 120, true),
        time("MARKIN", "Mark In", 120, true),
        time("MARKOUT", "Mark Out", 120, true),
        time("INTROACTUAL", "Intro", 120, true),
        time("OUTTROACTUAL", "Outro", 120, true),
        time("INTRO", "Original Intro", 120, false),
        time("OUTTRO", "Original Outro", 120, false),
        text("ARTIST", "Artist", 240, true),
        text("ALBUM", "Album", 240, true),
        text("SOUNDCODE", "Sound Code", 140, true),
        text("COUNTRY", "Country", 140, true),
        text("VOICE", "Voice", 140, true),
        text("TEXTUREIN", "Texture IN", 140, true),
        text("TEXTUREOUT", "Texture OUT", 140, true),
        integer("LAYER", "Layer", 80, true),
        integer("MOOD", "Mood", 80, true),
        integer("BPM", "BPM", 80, true),
        integer("ENERGY", "Energy", 80, true),
        flag("OPENER", "Opener", 80, true),
        text("GROUPNAME", "Group", 140, true),
        text("SHOWS_TITLE", "Shows", 240, true),
        text("EPISODE_TITLE", "Program / Episode", 240, true),
        integer("EPISODESNUMBER", "Episode Number", 120, true),
        time("RUNTIMEEND", "End Hour", 100, true),
        list("BLOCKTYPE", "Block Type", 100, true, std::move(block_types)),
        text("BLOCKDAYS", "Block Days", 110, true),
        integer("ID_SHOWS", "ID Shows", 100, false),
        integer("ID_EPISODE", "ID Episode", 100, false),
        flag("ERRORS", "Error", 100, false),
        text("BLOCKDATE", "Block Date", 100, false),
        time("CLOCKBEGINHOUR", "Clock Begin Hour", 120, true),
        integer("SEGMENT", "Segment", 100, false),
        text("NOTE", "Note", 300, false),
        list("IGNOREMARK", "Ignore Mark", 150, false, std::move(ignore_marks)),
        text("FILENAME", "Filename", 200, false),
        text("ID_ID", "Unique ID", 100, false),
        text("BREAKDATE", "Break Date", 100, false),
        integer("YEAR", "Year", 80, false),
        integer("FILTER_ID", "Filter ID", 150, false),
        text("FILTER_TITLE", "Filter", 150, false),
        time("MIXIN", "Mix In", 120, false),
        time("MIXOUT", "Mix Out", 120, false),
        time("DURATION", "File Length", 120, false),
        list("EXECUTIONMODE", "Execution mode", 200, false, std::move(modes)),
        integer("VOLUME", "Volume", 200, false),
        time("REFRAININ", "Refrain In", 120, false),
        time("REFRAINOUT", "Refrain Out", 120, false),
    };
    // Makes room for the 52 columns still to come, so the appends below do not move the columns
    // already built.
    columns.reserve(ColumnCount);
    // Keys count from 1 while cells count from 0: STRING1 is cell String1 + 0 and STRING20 is cell
    // String1 + 19.
    for (int n = 1; n <= 20; ++n)
        columns.push_back(text(fmt::format("STRING{}", n), fmt::format("String{}", n), 200, false));
    // Walks the same list as map_names, so caption and value stay together even if the list is
    // reordered. The first column added is COPYR3, "Origin".
    for (const auto& [n, caption] : kCopyrights) columns.push_back(text(fmt::format("COPYR{}", n), caption, 200, false));
    // Has to follow the order of kLateMarks, because row_cells fills these ten cells by index from
    // that list. The assertion next to it compares only the number of marks, so two swapped names
    // here would go unnoticed by the build.
    for (const auto& [name, caption] :
         {std::pair{"FADEINOFFSET", "Fade In"}, std::pair{"FADEOUTOFFSET", "Fade Out"},
          std::pair{"SHORTMARKFADEINOFFSET", "Short Mark Fade In"},
          std::pair{"SHORTMARKFADEOUTOFFSET", "Short Mark Fade Out"}, std::pair{"SHORTMARKMIXIN", "Short Mark Mix In"},
          std::pair{"SHORTMARKMIXOUT", "Short Mark Mix Out"}, std::pair{"REFRAINFADEINOFFSET", "Refrain Fade In"},
          std::pair{"REFRAINFADEOUTOFFSET", "Refrain Fade Out"}, std::pair{"REFRAINMIXIN", "Refrain Mix In"},
          std::pair{"REFRAINMIXOUT", "Refrain Mix Out"}})
        columns.push_back(time(name, caption, 120, false));
    columns.push_back(flag("IGNOREDUNIMPORTANTRULES", "Ignored Unimportant Rules", 150, false));
    // Same order as the enumerators from IndexMemory to Font. The browser finds these columns by
    // key, but the cells are still written by position.
    for (const auto& [name, type] :
         {std::pair{"INDEX_MEMORY", DataType::Integer}, std::pair{"AT", DataType::Integer},
          std::pair{"ISEMPTY", DataType::Bool}, std::pair{"ISNOTE", DataType::Bool},
          std::pair{"SHOW_ADJUSTABLE", DataType::Bool}, std::pair{"SHOW_SUSPENDED", DataType::Bool},
          std::pair{"MODIFIEDBYUSER", DataType::Bool}, std::pair{"CHECKBIT", DataType::Integer},
          std::pair{"RECALC", DataType::Bool}, std::pair{"BACKCOLOR", DataType::Text},
          std::pair{"FORECOLOR", DataType::Text}, std::pair{"FONT", DataType::Text}})
        columns.push_back(hidden(name, type));
    // The order of the rows has meaning: a gap lies between its neighbours and a chain state is
    // read from the row before. Sorting by a column would make both wrong on screen.
    for (Column& column : columns) column.sortable = false;
    return columns;
}

// A missing date becomes an empty text, so the date cells of a filled row are texts and not null.
std::string date_text(const std::optional<domain::Date>& date) {
    return date ? db::format_date(*date) : std::string();
}

// The element text of a row that is not a note: its table's text, "Parametric : " before it
// for a parametric row, or the table as written when its name is not one of the list.
std::string element_text(const catalog::RowTable& row_table, const Texts& texts) {
    constexpr std::string_view kParametric = "PARAMETRIC-";
    // The test is on the exact upper-case prefix including its hyphen. What follows the prefix is
    // looked up like any other table: if it matches the "songs" entry, the result is the
    // translated "Parametric", then " : ", then the translated "Songs".
    const bool parametric = row_table.text().starts_with(kParametric);
    // A parametric row names its parameter's table after its class.
    const catalog::RowTable table =
        parametric ? catalog::RowTable(std::string_view(row_table.text()).substr(kParametric.size())) : row_table;
    // Stops at the first match. The texts were translated before the rows were built, so this only
    // copies strings.
    for (std::size_t i = 0; i < kTableCount; ++i)
        if (table.is(kTableTexts[i].table))
            return parametric ? texts.parametric + " : " + texts.tables[i] : texts.tables[i];
    // For a parametric row with an unknown table this is the name after the prefix, since table
    // was already cut above.
    return table.text();
}

// 1: chained to the next row, the first of its chain; 2: inside a chain; 3: the last row of a
// chain; 0: outside any chain.
std::int64_t chain_state(bool chained, bool previous) {
    // The row's own flag says it is tied to the next one, so the last row of a chain has no flag
    // and is known only by the row before. Flags true, true, false, false in a row give 1, 2, 3,
    // 0.
    if (chained) return previous ? 2 : 1;
    return previous ? 3 : 0;
}

// The caller supplies a negative id, which identifies the gap in the grid, and the index in the
// day's rows at which a row inserted into the gap would go.
std::vector<Value> empty_cells(const OpenSchedule& tab, const schedule::daily::GapSlot& gap, std::int64_t id,
                               std::size_t at) {
    // Cells not set below stay null, among them IsNote and the two switches ShowAdjustable and
    // ShowSuspended, so code reading them has to accept null for an empty row.
    std::vector<Value> cells(ColumnCount, Value::null());
    cells[IndexMemory] = Value::integer(id);
    cells[At] = Value::integer(static_cast<std::int64_t>(at));
    cells[IsEmpty] = Value::boolean(true);
    // The three picture columns choose their image by value, so they get an explicit 0, the "No"
    // or "outside any chain" state, instead of null.
    cells[Adjustable] = Value::integer(0);
    cells[Suspended] = Value::integer(0);
    cells[Chain] = Value::integer(0);
    cells[RunTime] = Value::integer(gap.start);
    // A saturating sum: a gap whose start and length would overflow ends at the limit of the
    // integer and does not wrap to a negative hour.
    cells[RunTimeEnd] = Value::integer(domain::sat_add(gap.start, gap.length));
    cells[OnAirDuration] = Value::integer(gap.length);
    cells[ClockBeginHour] = Value::integer(gap.clock_begin_hour);
    // "EMPTYROW" takes the place of the table name in the colour lookup. Group, category and title
    // are empty and the error flag is false, as a gap has none of them.
    schedule::colors::RowColors colours =
        schedule::colors::schedule_row_colors(tab.row_colors, "EMPTYROW", "", "", "", false, tab.channel);
    cells[BackColor] = Value::text(std::move(colours.back));
    cells[ForeColor] = Value::text(std::move(colours.fore));
    return cells;
}

// p is the index in the day's stored rows, not the line in the grid. previous_chain is the chain
// flag of the row just before this one in start order, or false when a gap comes before it or the
// row is the first.
std::vector<Value> row_cells(const OpenSchedule& tab, std::size_t p, bool previous_chain, const Texts& texts) {
    const DailyRow& row = tab.day.rows.rows()[p];
    const catalog::MarkFields& marks = row.marks;
    // A row may have no element loaded. The two lookups then give an empty text or 0, so the cells
    // below need no test of their own.
    const auto map_text = [&](std::string_view column) {
        return row.element ? catalog::row_text(*row.element, column) : std::string();
    };
    const auto map_int = [&](std::string_view column) {
        return Value::integer(row.element ? catalog::row_int(*row.element, column) : 0);
    };
    // Taken from the class of the row's table. It decides where label and title come from and is
    // sent on as ISNOTE.
    const bool is_note = catalog::element_table_class(row.table_element) == catalog::TableClass::Note;
    // Category and group are kept because each is used twice: in its own cell and in the colour
    // lookup at the end. Both must see the same value for the colours to agree with what the row
    // shows.
    const std::string category = schedule::daily_row_category(row);
    const std::string group = map_text("groupname");

    // Starts as null so that a cell skipped on purpose, such as the execution mode of a row
    // without a file of its own, shows as empty and not as 0.
    std::vector<Value> cells(ColumnCount, Value::null());
    cells[Id] = Value::integer(row.id);
    cells[Position] = Value::integer(row.position);
    cells[RunTime] = Value::integer(row.run_time);
    cells[IdElement] = Value::integer(row.id_element);
    if (is_note) {
        // A break's or a space's note holds its own time or label; other notes show none.
        const bool own_note = row.note.starts_with("BREAK") || row.note.starts_with("ADVSPACE");
        // The row's note is passed on only when it starts with "BREAK" or "ADVSPACE"; for other
        // notes the description gets an empty view. The full text still reaches the browser in the
        // NOTE cell.
        schedule::NoteDescription described = schedule::notes::describe_note(
            row.title, own_note ? std::string_view(row.note) : std::string_view(), row.clock_begin_hour,
            row.break_date, texts.tr);
        // A note with an error shows no label, while its description is still written to the
        // title.
        cells[TableElement] = Value::text(row.errors ? std::string() : std::move(described.label));
        cells[Title] = Value::text(std::move(described.description));
    } else {
        cells[TableElement] = Value::text(element_text(row.table_element, texts));
        cells[Title] = Value::text(schedule::daily_row_title(row));
    }
    cells[Adjustable] = Value::integer(row.adjustable ? 1 : 0);
    cells[Suspended] = Value::integer(row.suspended ? 1 : 0);
    // Needs the flag of the row before, which is why grid_data hands it down: the stored row knows
    // only its own link to the next.
    cells[Chain] = Value::integer(chain_state(row.chain, previous_chain));
    cells[Category] = Value::text(category);
    cells[OnAirDuration] = Value::integer(row.on_air_duration);
    cells[MarkIn] = Value::integer(marks.markin);
    cells[MarkOut] = Value::integer(marks.markout);
    // Intro and outro as heard: counted from the mark in when they lie after it.
    cells[IntroActual] = Value::integer(marks.intro > marks.markin ? marks.intro - marks.markin : marks.intro);
    // With a mark in of 5000, an outro of 200000 shows as 195000. One of 3000 lies before the mark
    // in and stays 3000, so the cell does not turn negative. OUTTRO below keeps the stored value.
    cells[OuttroActual] = Value::integer(marks.outtro > marks.markin ? marks.outtro - marks.markin : marks.outtro);
    cells[Intro] = Value::integer(marks.intro);
    cells[Outtro] = Value::integer(marks.outtro);
    std::string artist = map_text("artist");
    // An element without an artist shows the title of its parent instead. That same parent title
    // also fills EPISODE_TITLE.
    cells[Artist] = Value::text(artist.empty() ? map_text("parent_title") : std::move(artist));
    cells[Album] = Value::text(map_text("album"));
    cells[SoundCode] = Value::text(map_text("soundcode"));
    cells[Country] = Value::text(map_text("country"));
    cells[Voice] = Value::text(map_text("voice"));
    cells[TextureIn] = Value::text(map_text("texturein"));
    cells[TextureOut] = Value::text(map_text("textureout"));
    cells[Layer] = map_int("layer");
    cells[Mood] = map_int("mood");
    cells[Bpm] = map_int("bpm");
    cells[Energy] = map_int("energy");
    cells[Opener] = Value::boolean(row.element && catalog::row_int(*row.element, "opener") != 0);
    cells[GroupName] = Value::text(group);
    cells[ShowsTitle] = Value::text("");
    cells[EpisodeTitle] = Value::text(map_text("parent_title"));
    cells[EpisodesNumber] = Value::integer(row.episodes_number);
    cells[RunTimeEnd] = Value::integer(row.run_time_end);
    cells[BlockType] = Value::integer(row.block_type);
    // The days mean something only for a copy or mirror; for block type 0 the cell is an empty
    // text and not "0".
    cells[BlockDays] = Value::text(row.block_type != 0 ? std::to_string(row.block_days) : std::string());
    cells[IdShows] = Value::integer(row.id_shows);
    cells[IdEpisode] = Value::integer(row.id_episode);
    cells[Errors] = Value::boolean(row.errors);
    cells[BlockDate] = Value::text(date_text(row.block_date));
    cells[ClockBeginHour] = Value::integer(row.clock_begin_hour);
    cells[Segment] = Value::integer(row.segment);
    cells[Note] = Value::text(row.note);
    cells[IgnoreMark] = map_int("ignoremark");
    // The file name stored on the row wins, and the element's own is used only when the row has
    // none.
    cells[Filename] = Value::text(row.filename.empty() ? map_text("filename") : row.filename);
    cells[IdId] = Value::text(row.key);
    cells[BreakDate] = Value::text(date_text(row.break_date));
    cells[Year] = map_int("year");
    cells[FilterId] = Value::integer(row.id_filter);
    // An id without an entry in the tab's filter names gives an empty title, while FILTER_ID still
    // shows the number. The lookup uses find, so it adds nothing to the map.
    const auto filter = tab.filter_names.find(row.id_filter);
    cells[FilterTitle] = Value::text(filter == tab.filter_names.end() ? std::string() : filter->second);
    cells[MixIn] = Value::integer(marks.mixin);
    cells[MixOut] = Value::integer(marks.mixout);
    cells[Duration] = Value::integer(row.duration);
    // Only the elements that play a file of their own have a mode; other rows leave the cell empty.
    if (const auto table = row.table_element.table(); table && catalog::has_own_file(*table))
        cells[ExecutionMode] = Value::integer(marks.executionmode);
    cells[Volume] = Value::integer(marks.volume);
    cells[RefrainIn] = Value::integer(marks.refrainin);
    cells[RefrainOut] = Value::integer(marks.refrainout);
    const MapNames& names = map_names();
    // Index n pairs the name "string" + (n + 1) with cell String1 + n: n = 0 reads "string1" into
    // cell 57, n = 19 reads "string20" into cell 76.
    for (std::size_t n = 0; n < names.strings.size(); ++n) cells[String1 + n] = Value::text(map_text(names.strings[n]));
    for (std::size_t n = 0; n < names.copyrights.size(); ++n)
        cells[Copyr + n] = Value::text(map_text(names.copyrights[n]));
    // Each list entry is a pointer to a member of MarkFields, applied here to this row's marks. n
    // = 0 puts fadeinoffset in cell 86 and n = 9 puts refrainmixout in cell 95.
    for (std::size_t n = 0; n < std::size(kLateMarks); ++n) cells[FadeInOffset + n] = Value::integer(marks.*kLateMarks[n]);
    cells[IgnoredUnimportantRules] = Value::boolean(row.ignored_unimportant_rules);

    // The grid knows the row by row_id, not by the id shown in the ID column; the schema names
    // this column as its key. Edits sent back by the browser refer to this value.
    cells[IndexMemory] = Value::integer(static_cast<std::int64_t>(row.row_id));
    // For a filled row this is its own index, so an insertion here goes before it. The gap that
    // follows row p carries p + 1.
    cells[At] = Value::integer(static_cast<std::int64_t>(p));
    cells[IsEmpty] = Value::boolean(false);
    cells[IsNote] = Value::boolean(is_note);
    // Both questions are asked with the index in the whole day, which is right in a one-clock tab
    // too, because p is never renumbered there.
    cells[ShowAdjustable] = Value::boolean(schedule::daily::can_adjust(tab.day, p));
    cells[ShowSuspended] = Value::boolean(schedule::daily::can_suspend(tab.day, p));
    cells[ModifiedByUser] = Value::boolean(row.modified_by_user);
    cells[CheckBit] = Value::integer(row.check_bit);
    // Both parts are needed: a filter on the row and a generation mark that can be parsed from
    // radiofileaudio. With only one of them the row is not offered for recalculation.
    cells[Recalc] = Value::boolean(row.id_filter > 0 && parse_generation_mark(row.radiofileaudio).has_value());
    schedule::colors::RowColors colours = schedule::colors::schedule_row_colors(
        tab.row_colors, row.table_element.text(), group, category, row.title, row.errors, tab.channel);
    cells[BackColor] = Value::text(std::move(colours.back));
    cells[ForeColor] = Value::text(std::move(colours.fore));
    // Bold for a row the timing marked late; struck through for a suspended row that takes
    // no time.
    std::string font = row.late ? "b" : "";
    // The letters add up, so a late row that is also struck through gets "bs". A suspended row
    // with no time on air is struck if its execution mode is 0 or its duration is 0; with mode 2
    // and a duration of 1000 it is not.
    if (row.suspended && row.on_air_duration == 0 && (marks.executionmode == 0 || row.duration == 0)) font += 's';
    cells[Font] = Value::text(std::move(font));
    return cells;
}

// One pass over the day in start order. Three values travel from slot to slot, the last empty id,
// the next insertion index and the previous chain flag, and all three are kept up to date for
// slots that a one-clock tab leaves out.
grid::GridData grid_data(Engine& engine, const OpenSchedule& tab) {
    const catalog::TablesAndChannels& catalog_texts = tables(engine);
    Texts texts;
    texts.tr = [&](std::string_view text) { return catalog_texts.translate(text); };
    // Done before the loop over the slots, so a day with many rows translates each table name
    // once.
    for (std::size_t i = 0; i < kTableCount; ++i) texts.tables[i] = texts.tr(kTableTexts[i].text);
    texts.parametric = texts.tr("Parametric");

    grid::GridData data;
    data.schema.columns = schedule_columns(tab, texts.tr);
    // The key must be a column whose value differs on every row: filled rows give their row_id,
    // and gaps give the negative numbers counted below.
    data.schema.id = "INDEX_MEMORY";

    const std::vector<schedule::daily::DaySlot> slots = schedule::daily::rows_by_start(tab.day);
    const std::span<const DailyRow> rows = tab.day.rows.rows();
    // The number of slots is the upper limit; a one-clock tab ends with fewer rows.
    data.rows.reserve(slots.size());
    std::int64_t empty_id = 0;
    // The index just after the last filled row met. For the slots gap, row 0, row 1, gap, the AT
    // cells are 0, 0, 1, 2: the first gap inserts at the front and the last one at the end.
    std::size_t next_position = 0;
    bool previous_chain = false;
    for (const schedule::daily::DaySlot& slot : slots) {
        grid::Row made;
        if (const auto* gap = std::get_if<schedule::daily::GapSlot>(&slot)) {
            // Counted before the clock test, so hidden gaps use up a number. If a day has three
            // gaps and the tab's clock holds only the third, that one is still -3, the same id it
            // has in the whole-day view.
            --empty_id;
            // A gap breaks the chain on screen: the row after it gets state 1 or 0, never 2 or 3,
            // whatever the row before the gap says.
            previous_chain = false;
            // A one-clock tab shows only its clock; the ids of the empty rows stay those of the
            // whole day.
            if (tab.clock && gap->clock_begin_hour != *tab.clock) continue;
            made.cells = empty_cells(tab, *gap, empty_id, next_position);
        } else {
            const std::size_t p = std::get<schedule::daily::RowSlot>(slot).index;
            // Set before the clock test for the same reason as the empty ids: a gap shown after a
            // hidden row must still insert behind that row in the whole day.
            next_position = p + 1;
            const bool chained = rows[p].chain;
            // A row of another clock still counts as the row before the next one shown.
            if (tab.clock && rows[p].clock_begin_hour != *tab.clock) {
                previous_chain = chained;
                continue;
            }
            made.cells = row_cells(tab, p, previous_chain, texts);
            // Only after row_cells has used the old value; set earlier, the row would be taken for
            // its own predecessor.
            previous_chain = chained;
        }
        data.rows.push_back(std::move(made));
    }
    return data;
}

}  // namespace

// Gives other files access to the builder, which has internal linkage in the unnamed namespace
// above.
grid::GridData schedule_grid_data(Engine& engine, const OpenSchedule& tab) {
    return grid_data(engine, tab);
}

// Calls the free function under its other name because inside the class a plain grid_data would
// find this member first and hide the builder of the same name.
grid::GridData OpenSchedule::grid_data(Engine& engine) const { return schedule_grid_data(engine, *this); }

}  // namespace nuv::engine

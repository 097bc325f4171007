// "schedule_print": a range of a channel's days laid out as the tab's grid shows them, for the
// browser to print. The tab's own day prints with its unsaved edits; every other day is read
// from the catalog and shown in the tab only for the time its grid is built, the tab's own day
// (rows, undo history, modified flag) coming back right after.

#include "catalog/daily_playlists.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/generation/commands.hpp"
#include "engine/generation/schedule_print.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "domain/date.hpp"
#include "grid/grid_query.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/genwindow/generation_window.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

// At most this many days are printed at once: a month.
constexpr std::int64_t kMaxDays = 31;

// Shows another day in the tab while it lives, for the one grid build that reads the tab; the
// tab's own day comes back however the scope is left.
class DayShownInTab {
public:
    DayShownInTab(OpenSchedule& tab, schedule::DailyPlaylist& other) : tab_(tab), other_(other) {
        std::swap(tab_.day, other_);
    }
    ~DayShownInTab() { std::swap(tab_.day, other_); }
    DayShownInTab(const DayShownInTab&) = delete;
    DayShownInTab& operator=(const DayShownInTab&) = delete;

private:
    OpenSchedule& tab_;
    schedule::DailyPlaylist& other_;
};

// The order and filter the print applies: the tab grid's own query without the rows it keeps
// in view by id (a print shows what the filter lets through, nothing more), or no query at all
// when the browser has not opened the grid.
struct PrintQuery {
    grid::GridQuery query;
    domain::LengthFormat format = domain::LengthFormat::Millisecond;
};

PrintQuery print_query(Engine& engine, const OpenSchedule& tab) {
    PrintQuery made;
    made.format = tab.length_format;
    if (!tab.grid) return made;
    const auto open = engine.open_grids.find(*tab.grid);
    if (open == engine.open_grids.end()) return made;
    made.query = open->second.query;
    made.query.keep_ids.clear();
    made.format = open->second.length_format;
    return made;
}

// A day as the tab would show it: its grid, and the element ids of its song rows by row id.
struct PrintedDay {
    grid::GridData grid;
    std::map<std::int64_t, std::int64_t> songs;
};

std::map<std::int64_t, std::int64_t> song_rows(const schedule::DailyPlaylist& day) {
    std::map<std::int64_t, std::int64_t> songs;
    for (const catalog::DailyRow& row : day.rows.rows()) {
        if (catalog::element_table_class(row.table_element) != catalog::TableClass::Note && row.id_element > 0 &&
            row.table_element.is("songs"))
            songs.emplace(static_cast<std::int64_t>(row.row_id), row.id_element);
    }
    return songs;
}

// The tab's own day as it is now, or the channel's stored day of the date, read before it is
// shown in the tab so that a failed read leaves the tab as it was.
EngineResult<PrintedDay> printed_day(Engine& engine, OpenSchedule& tab, const domain::Date& date) {
    if (date == tab.day.date) return PrintedDay{schedule_grid_data(engine, tab), song_rows(tab.day)};
    catalog::DailyPlaylists& catalog = daily_playlists(engine);
    std::vector<catalog::DailyRow> rows = NUV_TRY(catalog.read_playlist(tab.channel, date));
    const std::vector<catalog::PlaylistStatusRecord> statuses = NUV_TRY(catalog.playlist_statuses(tab.channel, date, date));
    std::int64_t day_start = 0;
    for (const catalog::PlaylistStatusRecord& status : statuses)
        if (status.day == date) day_start = status.runtime_start_day;
    schedule::DailyPlaylist day =
        schedule::daily::new_day(date, tab.channel, day_start, tab.time_correction_mode, tab.truncate_intro);
    schedule::daily::replace_all_rows(day, std::move(rows));
    PrintedDay printed;
    printed.songs = song_rows(day);
    const DayShownInTab shown(tab, day);
    printed.grid = schedule_grid_data(engine, tab);
    return printed;
}

// The grid columns the print reads by name, each of which a grid may lack.
struct KeyColumns {
    std::optional<std::size_t> is_empty;
    std::optional<std::size_t> clock_begin_hour;
    std::optional<std::size_t> index_memory;
    std::optional<std::size_t> back;
    std::optional<std::size_t> fore;
    std::optional<std::size_t> font;
};

KeyColumns key_columns(const grid::GridData& grid) {
    return {grid.column_index("ISEMPTY"),   grid.column_index("CLOCKBEGINHOUR"), grid.column_index("INDEX_MEMORY"),
            grid.column_index("BACKCOLOR"), grid.column_index("FORECOLOR"),      grid.column_index("FONT")};
}

const domain::Value* cell_at(const grid::GridData& grid, std::size_t row, std::optional<std::size_t> column) {
    if (!column || *column >= grid.rows[row].cells.size()) return nullptr;
    return &grid.rows[row].cells[*column];
}

std::string text_at(const grid::GridData& grid, std::size_t row, std::optional<std::size_t> column) {
    const domain::Value* cell = cell_at(grid, row, column);
    return cell ? cell->to_text() : std::string();
}

// The printed rows of a day, in the query's order; the song ids put into the artists cells
// join `songs_asked`.
std::vector<protocol::PrintRowOut> day_rows(const PrintedDay& day, const PrintQuery& query,
                                            std::span<const std::size_t> printed_columns,
                                            const protocol::command::SchedulePrint& command,
                                            std::vector<std::int64_t>& songs_asked) {
    const grid::GridData& grid = day.grid;
    const KeyColumns keys = key_columns(grid);
    const grid::QueryOrder applied = grid::apply_query(grid, query.query, {}, query.format);
    const std::vector<std::size_t> order(applied.order.begin(), applied.order.end());
    schedprint::RowCursor cursor{order};
    std::vector<protocol::PrintRowOut> rows;
    while (const std::optional<std::size_t> row = schedprint::next_printable_row(
               cursor, grid, keys.is_empty, keys.clock_begin_hour, command.hour_from, command.hour_to)) {
        protocol::PrintRowOut printed;
        for (const std::size_t position : printed_columns) {
            const grid::Column& column = grid.schema.columns[position];
            const domain::Value* cell = cell_at(grid, *row, position);
            if (!cell) {
                printed.cells.emplace_back();
                continue;
            }
            // An image prints its caption only where it shows one: a set flag.
            const bool shown = column.kind != grid::ColumnKind::Image || cell->as_i64().value_or(0) != 0;
            printed.cells.push_back(shown ? grid::cell_display_text(column, *cell) : std::string());
        }
        if (command.artists) {
            std::string song;
            const domain::Value* id = cell_at(grid, *row, keys.index_memory);
            if (const std::optional<std::int64_t> row_id = id ? id->as_i64() : std::nullopt) {
                if (const auto found = day.songs.find(*row_id); found != day.songs.end()) {
                    song = std::to_string(found->second);
                    songs_asked.push_back(found->second);
                }
            }
            printed.cells.push_back(std::move(song));
        }
        printed.back = text_at(grid, *row, keys.back);
        printed.fore = text_at(grid, *row, keys.fore);
        printed.font = text_at(grid, *row, keys.font);
        rows.push_back(std::move(printed));
    }
    return rows;
}

}  // namespace

EngineResult<protocol::SchedulePrintOut> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::SchedulePrint& command) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    if (command.to < command.from)
        return fail(CommandError::invalid("il giorno finale è prima di quello iniziale"));
    if (domain::day_number(command.to) - domain::day_number(command.from) >= kMaxDays)
        return fail(CommandError::invalid(fmt::format("si stampano al massimo {} giorni", kMaxDays)));
    if (command.hour_to && *command.hour_to < command.hour_from)
        return fail(CommandError::invalid("l'ora finale è prima dell'ora iniziale"));

    const PrintQuery query = print_query(engine, *tab);
    protocol::SchedulePrintOut out;
    out.channel = tab->channel;
    std::vector<std::size_t> printed_columns;
    std::vector<std::int64_t> songs_asked;
    bool first = true;
    for (const domain::Date& date : schedule::days_between(command.from, command.to)) {
        const PrintedDay day = NUV_TRY(printed_day(engine, *tab, date));
        // Every day's grid has the same columns: the first day's decide them.
        if (std::exchange(first, false)) {
            printed_columns = schedprint::printed_column_indexes(command.view.columns, day.grid.schema.columns);
            out.columns = schedprint::print_columns(printed_columns, day.grid);
            if (command.artists) out.columns.push_back({"Artisti", 200, false});
        }
        std::vector<protocol::PrintRowOut> rows = day_rows(day, query, printed_columns, command, songs_asked);
        if (!rows.empty()) out.days.push_back({date, std::move(rows)});
    }
    if (command.artists) {
        std::sort(songs_asked.begin(), songs_asked.end());
        songs_asked.erase(std::unique(songs_asked.begin(), songs_asked.end()), songs_asked.end());
        const std::map<std::int64_t, std::vector<std::string>> artists =
            NUV_TRY(daily_playlists(engine).artists_by_song(songs_asked));
        schedprint::fill_artist_cells(out.days, artists);
    }
    return out;
}

}  // namespace nuv::engine

// "history": when the element behind a row (of an open schedule, or of one of the caller's
// grids), or its artist, was played and is planned, one row per day. The catalog gives the
// plays on air and the stored days; the open schedule's own rows, saved or not, come from
// memory, so that the view shows the day as the user is editing it.

#include "catalog/daily_playlists.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/row_table.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/sheets/commands.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/history/day_history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace nuv::engine {

namespace history_command {
namespace {

constexpr std::uint8_t kTitleMode = 0;
constexpr std::uint8_t kArtistMode = 1;
constexpr std::uint8_t kBothMode = 2;

// The element a history follows.
struct Followed {
    std::optional<catalog::TableRef> table;  // none for a row of a table the catalog does not know
    std::int64_t id = 0;
    std::string title;
    std::string artist;
};

std::uint8_t mode_of(std::string_view mode) {
    if (mode == "artist") return kArtistMode;
    if (mode == "both") return kBothMode;
    return kTitleMode;
}

std::string row_artist(const catalog::DailyRow& row) {
    return row.element ? catalog::row_text(*row.element, "artist") : std::string();
}

// The row of one of the caller's grids of the table whose id cell is the id, kind and value.
bool in_callers_grid(const Engine& engine, const SessionContext& context, const std::string& table,
                     const domain::Value& id) {
    for (const auto& [number, grid] : engine.open_grids) {
        if (!owned_by(grid.session, context) || !grid.table || grid.table->name() != table || !grid.data) continue;
        const auto column = grid.data->column_index(grid.data->schema.id);
        if (!column) continue;
        const auto same = [&](const grid::Row& row) { return *column < row.cells.size() && row.cells[*column] == id; };
        if (std::any_of(grid.data->rows.begin(), grid.data->rows.end(), same)) return true;
    }
    return false;
}

EngineResult<Followed> library_row(Engine& engine, const SessionContext& context,
                                   const protocol::command::History& command) {
    if (!command.table || !command.id) return fail(CommandError::invalid("scegli una riga"));
    const std::string& table = *command.table;
    const std::optional<catalog::TableRef> named = catalog::TableRef::named(table);
    if (has_right(engine, context, named) == Access::None)
        return fail(CommandError::invalid(fmt::format("tabella {} non permessa", table)));
    if (!in_callers_grid(engine, context, table, *command.id)) return fail(row_not_found_error());
    const std::int64_t* id = command.id->if_int();
    if (!id) return fail(CommandError::invalid("ID non valido"));
    const std::array<std::int64_t, 1> ids{*id};
    const auto records = NUV_TRY(daily_playlists(engine).playlist_element_refs(tables(engine).table_name(table), ids));
    if (records.empty()) return fail(CommandError::invalid("elemento non trovato"));
    return Followed{named, *id, catalog::row_text(records.front(), "title"),
                    catalog::row_text(records.front(), "artist")};
}

bool applies(const Followed& element, std::uint8_t mode) {
    // A table whose plays the history log keeps.
    if (!element.table || !(*element.table)->has(catalog::TableTrait::History)) return false;
    if (mode == kArtistMode) return !element.artist.empty();
    if (mode == kBothMode) return element.id > 0 || !element.artist.empty();
    return element.id > 0;
}

// The moment a row of the open day starts: its day's midnight plus its start, so that a row
// of 25:30 falls at 01:30 of the next day. A start beyond a year either way is none a day
// can have; it is held there rather than carried into dates past the calendar's range.
domain::DateTime row_start(const domain::Date& day, std::int64_t run_time_ms) {
    constexpr std::int64_t kYearMs = 366LL * 86'400'000;
    run_time_ms = std::clamp(run_time_ms, -kYearMs, kYearMs);
    const domain::DateTime midnight{day.year, day.month, day.day, 0, 0, 0, 0};
    const std::int64_t seconds = run_time_ms >= 0 ? run_time_ms / 1000 : -((-run_time_ms + 999) / 1000);
    domain::DateTime start = domain::add_seconds(midnight, seconds);
    start.nanosecond = static_cast<std::uint32_t>((run_time_ms - seconds * 1000) * 1'000'000);
    return start;
}

}  // namespace

}  // namespace history_command

EngineResult<protocol::HistoryOut> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::History& command) {
    using namespace history_command;
    const OpenSchedule* tab = nullptr;
    Followed element;
    if (command.sheet) {
        tab = NUV_TRY(owned_schedule(engine, context, *command.sheet));
        if (command.key) {
            const auto& rows = tab->day.rows.rows();
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const catalog::DailyRow& candidate) {
                return *command.key >= 0 && candidate.row_id == static_cast<std::uint64_t>(*command.key);
            });
            if (row == rows.end()) return fail(row_not_found_error());
            element = {row->table_element.table(), row->id_element, schedule::daily_row_title(*row),
                       row_artist(*row)};
        } else {
            element = NUV_TRY(library_row(engine, context, command));
        }
    } else if (command.key) {
        return fail(CommandError::invalid("la riga è di un palinsesto aperto"));
    } else {
        element = NUV_TRY(library_row(engine, context, command));
    }
    const std::string channel = tab ? tab->channel : NUV_TRY(resolve_channel(engine, context.channel)).code;

    const std::uint8_t mode = mode_of(command.mode);
    protocol::HistoryOut out;
    out.title = schedule::history::entry_label({element.title, element.artist, element.id}, mode == kArtistMode);
    out.element_title = element.title;
    out.show_hours = command.show_hours;
    if (!applies(element, mode)) return out;

    catalog::DailyPlaylists& stored = daily_playlists(engine);
    schedule::HistoryFilter filter{{element.artist}, {}, element.id, mode};
    if (mode != kTitleMode && element.table == catalog::TableRef("songs") && element.id > 0 && !element.artist.empty()) {
        catalog::ArtistSongs shared = NUV_TRY(stored.songs_sharing_artists(channel, element.id, element.artist));
        for (std::string& name : shared.artists) {
            const auto known = [&](const std::string& kept) { return domain::equals_ascii_ci(kept, name); };
            if (std::none_of(filter.names.begin(), filter.names.end(), known)) filter.names.push_back(std::move(name));
        }
        filter.ids = std::move(shared.song_ids);
    }

    catalog::PlayHistoryQuery query;
    query.channel = channel;
    query.table = *element.table;
    query.artists = filter.names;
    query.song_ids = filter.ids;
    query.element_id = element.id;
    query.subject = mode == kTitleMode    ? catalog::HistorySubject::Element
                    : mode == kArtistMode ? catalog::HistorySubject::Artists
                                          : catalog::HistorySubject::ArtistsOrElement;
    const bool only_transmitted = command.only == "transmitted";
    if (only_transmitted) query.only = catalog::HistorySource::Transmitted;
    else if (command.only == "scheduled") query.only = catalog::HistorySource::Scheduled;
    std::vector<catalog::PlayHistoryRecord> plays;
    if (tab && !only_transmitted) {
        // The open day's planned rows come from memory, edits included; the stored ones would
        // repeat them. What that day already put on air stays: it is asked for on its own.
        query.exclude_date = tab->day.date;
        plays = NUV_TRY(stored.play_history(query));
        if (!query.only) {
            std::erase_if(plays, [](const catalog::PlayHistoryRecord& play) { return play.kind == 'T'; });
            catalog::PlayHistoryQuery aired = query;
            aired.only = catalog::HistorySource::Transmitted;
            aired.exclude_date.reset();
            auto on_air = NUV_TRY(stored.play_history(aired));
            plays.insert(plays.end(), std::make_move_iterator(on_air.begin()), std::make_move_iterator(on_air.end()));
            std::stable_sort(plays.begin(), plays.end(),
                             [](const catalog::PlayHistoryRecord& a, const catalog::PlayHistoryRecord& b) {
                                 return a.at < b.at;
                             });
        }
    } else {
        plays = NUV_TRY(stored.play_history(query));
    }

    std::vector<schedule::HistoryEntry> entries;
    entries.reserve(plays.size());
    for (const catalog::PlayHistoryRecord& play : plays)
        entries.push_back({play.title, play.artist, play.id, play.kind, play.at, play.filter == 0});
    if (tab && !only_transmitted) {
        for (const catalog::DailyRow& row : tab->day.rows.rows()) {
            if (row.table_element.table() != element.table) continue;
            std::string artist = row_artist(row);
            if (!schedule::history_entry_matches(filter, row.id_element, artist)) continue;
            entries.push_back({schedule::daily_row_title(row), std::move(artist), row.id_element, std::nullopt,
                               row_start(tab->day.date, row.run_time), row.id_filter == 0});
        }
    }

    const std::int64_t span = stored.scheduler_color_timespan(channel);
    schedule::history::DayHistory days = schedule::history::day_history(entries, filter, mode, command.show_hours, span);
    out.applicable = true;
    out.columns = days.columns;
    out.rows = std::move(days.rows);
    return out;
}

}  // namespace nuv::engine

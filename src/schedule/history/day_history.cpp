/*
 * Files plays by day and hour, then lays out each day as a row of coloured cells. day_history
 * first fills an ordered map, where an hour counts its plays but keeps one cell per distinct
 * second, and then walks the map backwards to make the rows. The column count is settled before
 * the first row, because the filled-in empty rows need it too. The order of the entries matters: a
 * day's first play sets its kind, and an hour's first cell sets the colour in the grid.
 * history_entry_matches is a separate test that goes by the filter's own mode, while day_history
 * takes its mode as an argument.
 */
#include "schedule/history/day_history.hpp"

#include "domain/date.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>

namespace nuv::schedule {

namespace day_history {
namespace {

constexpr std::uint8_t kTitleMode = 0;
constexpr std::uint8_t kArtistMode = 1;
constexpr std::uint8_t kBothMode = 2;

// One play kept in its hour's cells.
struct CellEntry {
    std::string title;
    std::string artist;
    std::int64_t time_ms = 0;  // time of day, whole seconds
    std::int64_t id = 0;
    bool own = false;  // a play of the element itself, in both mode
    bool manual = false;
};

// `plays` counts plays that share a second separately while `cells` keeps one of them, so the list
// can be shorter than the count. It is empty only when the count is 0.
struct Hour {
    std::uint64_t plays = 0;
    std::uint64_t own_plays = 0;
    std::vector<CellEntry> cells;
};

struct Day {
    // Tells a day without plays so far from one whose first play had no kind; a later play's kind
    // must not fill that in.
    bool started = false;
    std::optional<char> kind;  // of the day's first play
    std::array<Hour, 24> hours;
};

// Steps back over month and year ends: 1 March 2024 gives 29 February, and 1 January gives 31
// December of the year before.
domain::Date previous_day(const domain::Date& date) {
    if (date.day > 1) return {date.year, date.month, static_cast<std::uint8_t>(date.day - 1)};
    if (date.month > 1) {
        const auto month = static_cast<std::uint8_t>(date.month - 1);
        return {date.year, month, static_cast<std::uint8_t>(domain::days_in_month(date.year, month))};
    }
    return {date.year - 1, 12, 31};
}

// The pair of hexadecimal shades of the minute within the colour span.
std::pair<std::string_view, std::string_view> shades(std::int64_t minute, std::int64_t span) {
    // The span divides the hour into equal parts, each with its own pair; with 60 the whole hour
    // has one. Minute 40 is in the second half for a span of 30 and in the last third for 20.
    if (span == 60) return {"33", "ff"};
    if (span == 30) return minute < 30 ? std::pair{"8c", "ff"} : std::pair{"00", "80"};
    if (span == 20) {
        if (minute < 20) return {"8c", "ff"};
        return minute < 40 ? std::pair{"33", "ff"} : std::pair{"00", "80"};
    }
    // Quarter hours, which also serve any span not tested above.
    if (minute < 15) return {"8c", "ff"};
    if (minute < 30) return {"33", "ff"};
    return minute < 45 ? std::pair{"00", "c0"} : std::pair{"00", "80"};
}

// 08:47:10 is 31,630,000 ms, or 527 whole minutes, which leaves minute 47.
std::int64_t minute_of(const CellEntry& cell) { return cell.time_ms / 60000 % 60; }

// The second shade goes to the green channel and the first to the other two: minute 10 with span
// 60 gives #33ff33, where blue gives #3333ff.
std::string green(std::int64_t minute, std::int64_t span) {
    const auto [a, b] = shades(minute, span);
    return fmt::format("#{}{}{}", a, b, a);
}

std::string blue(std::int64_t minute, std::int64_t span) {
    const auto [a, b] = shades(minute, span);
    return fmt::format("#{}{}{}", a, a, b);
}

std::string clock_text(std::int64_t time_ms) {
    const std::int64_t seconds = time_ms / 1000;
    return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// A full line reads "* 08:47:10  Title  (12)  [Artist]". The id depends on the title: without a
// title it is left out as well.
std::string tip_line(const CellEntry& cell) {
    std::string line = cell.own ? "* " : "";
    line += clock_text(cell.time_ms);
    if (!cell.title.empty()) {
        line += "  " + cell.title;
        if (cell.id > 0) line += fmt::format("  ({})", cell.id);
    }
    if (!cell.artist.empty()) line += "  [" + cell.artist + "]";
    return line;
}

protocol::HistoryCellOut hour_cell(const Hour& hour, std::uint8_t mode, std::int64_t span) {
    protocol::HistoryCellOut cell;
    // Two own plays among five read "2+3"; when all or none are the element's own, the plain total
    // is shown.
    if (mode == kBothMode && hour.own_plays > 0 && hour.own_plays < hour.plays)
        cell.text = fmt::format("{}+{}", hour.own_plays, hour.plays - hour.own_plays);
    else
        cell.text = std::to_string(hour.plays);
    // The hour must have a cell, since front() of an empty vector is undefined; day_history checks
    // this before the call.
    const CellEntry& first = hour.cells.front();
    // In both mode one own play turns the whole cell green, even when the first cell, which gives
    // the shade, is another song's.
    const bool in_green = mode == kBothMode ? hour.own_plays > 0 : mode != kArtistMode;
    cell.back = in_green ? green(minute_of(first), span) : blue(minute_of(first), span);
    cell.manual = first.manual;
    for (const CellEntry& entry : hour.cells) {
        if (!cell.tip.empty()) cell.tip += '\n';
        cell.tip += tip_line(entry);
    }
    return cell;
}

protocol::HistoryCellOut list_cell(const CellEntry& entry, std::uint8_t mode, std::int64_t span) {
    protocol::HistoryCellOut cell;
    cell.text = clock_text(entry.time_ms);
    cell.manual = entry.manual;
    // The list colours differ from the grid: title mode is blue here, and plays that are not the
    // element's own in both mode get one fixed blue whatever their minute.
    if (mode == kTitleMode) cell.back = blue(minute_of(entry), span);
    else if (mode == kBothMode && entry.own) cell.back = green(minute_of(entry), span);
    else cell.back = "#0000ff";
    return cell;
}

protocol::HistoryRowOut empty_row(const domain::Date& date, std::uint64_t columns) {
    protocol::HistoryRowOut row;
    row.date = date;
    row.empty = true;
    row.cells.resize(columns);
    return row;
}

}  // namespace

}  // namespace day_history

bool history_entry_matches(const HistoryFilter& filter, std::int64_t id, std::string_view name) {
    const auto by_artist = [&] {
        return std::any_of(filter.names.begin(), filter.names.end(),
                           [&](const std::string& candidate) { return domain::equals_ascii_ci(candidate, name); }) ||
               std::find(filter.ids.begin(), filter.ids.end(), id) != filter.ids.end();
    };
    switch (filter.mode) {
        case day_history::kArtistMode: return by_artist();
        case day_history::kBothMode:
            if (id == filter.id) return true;
            // Without a first name only the element's own id counts; the list of ids is not
            // consulted either.
            if (filter.names.empty() || filter.names.front().empty()) return false;
            return by_artist();
        default: return id == filter.id;
    }
}

namespace history {

std::string entry_label(const HistoryElement& element, bool artist_only) {
    if (artist_only) return element.artist;
    if (element.id <= 0) return {};
    if (!element.artist.empty()) return fmt::format("{} ({})", element.title, element.artist);
    return element.title;
}

DayHistory day_history(const std::vector<HistoryEntry>& entries, const HistoryFilter& filter, std::uint8_t mode,
                       bool list_layout, std::int64_t span) {
    using namespace day_history;
    DayHistory history;
    history.columns = list_layout ? 0 : 24;
    if (entries.empty()) return history;

    std::map<domain::Date, Day> days;
    for (const HistoryEntry& entry : entries) {
        Day& day = days[domain::Date{entry.at.year, entry.at.month, entry.at.day}];
        if (!day.started) {
            day.started = true;
            day.kind = entry.kind;
        }
        // An hour above 23 goes into the last slot instead of past the array; the cell's time
        // still keeps the hour as given.
        Hour& hour = day.hours[std::min<std::size_t>(entry.at.hour, 23)];
        const bool own = mode == kBothMode && entry.id == filter.id;
        ++hour.plays;
        if (own) ++hour.own_plays;
        CellEntry cell{entry.title, entry.artist,
                       (std::int64_t{entry.at.hour} * 3600 + entry.at.minute * 60 + entry.at.second) * 1000,
                       entry.id, own, entry.manual};
        // Plays in the same second share a cell. The first one stays unless a later one is the
        // element's own, which then takes its place in the list, so the order of the cells is
        // kept. Both have already been counted above.
        const auto same_time = std::find_if(hour.cells.begin(), hour.cells.end(),
                                            [&](const CellEntry& kept) { return kept.time_ms == cell.time_ms; });
        if (same_time == hour.cells.end()) hour.cells.push_back(std::move(cell));
        else if (own) *same_time = std::move(cell);
    }

    if (list_layout) {
        for (const auto& [date, day] : days) {
            std::uint64_t cells = 0;
            for (const Hour& hour : day.hours) cells += hour.cells.size();
            history.columns = std::max(history.columns, cells);
        }
    }

    // One allowance for the whole history, not one per gap.
    std::size_t empty_rows_left = kMaxEmptyRows;
    std::optional<domain::Date> newer;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const auto& [date, day] = *it;
        if (newer) {
            // Between 10 May and 7 May lie two days, the 9th and the 8th. The keys are distinct
            // and walked downwards, so this is never negative. A gap too large for the allowance
            // takes nothing from it, and a smaller, older gap can still be filled.
            const auto between = static_cast<std::size_t>(domain::day_number(*newer) - domain::day_number(date) - 1);
            if (between <= empty_rows_left) {
                empty_rows_left -= between;
                domain::Date gap = *newer;
                for (std::size_t n = 0; n < between; ++n) {
                    gap = previous_day(gap);
                    history.rows.push_back(empty_row(gap, history.columns));
                }
            }
        }
        newer = date;

        protocol::HistoryRowOut row;
        row.date = date;
        if (day.kind) row.kind = std::string(1, *day.kind);
        if (list_layout) {
            for (const Hour& hour : day.hours)
                for (const CellEntry& entry : hour.cells) row.cells.push_back(list_cell(entry, mode, span));
            // Shorter days are padded with blank cells to the width of the fullest day.
            row.cells.resize(history.columns);
        } else {
            // An hour without plays gets a blank cell, which keeps the row at 24 and keeps
            // hour_cell away from an empty list.
            for (const Hour& hour : day.hours)
                row.cells.push_back(hour.cells.empty() ? protocol::HistoryCellOut{} : hour_cell(hour, mode, span));
        }
        history.rows.push_back(std::move(row));
    }
    return history;
}

}  // namespace history

}  // namespace nuv::schedule

#pragma once
// The play-history view: the plays of a song, of its artist's songs, or of both, laid out one
// row per day, newest first, either as 24 hour cells counting the plays of each hour or as the
// list of the day's play times, each cell coloured by the part of the hour the play falls in;
// which rows of an open day belong to a history; and the label of the element shown. Pure:
// nothing fails, whatever the plays hold.

#include "domain/date_time.hpp"
#include "protocol/replies/history_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

// What the history follows. Mode 0: the song itself (`id`); 1: its artists (`names`, ASCII
// case folded, and the songs that share them, `ids`); 2: both.
struct HistoryFilter {
    std::vector<std::string> names;
    std::vector<std::int64_t> ids;
    std::int64_t id = 0;
    std::uint8_t mode = 0;
};

// One play: from the rows that went on air, the stored days or the open day.
struct HistoryEntry {
    std::string title;
    std::string artist;
    std::int64_t id = 0;
    std::optional<char> kind;  // passed on as the day's kind
    domain::DateTime at;
    bool manual = false;  // placed by hand, not by a filter
};

// The element whose history is shown.
struct HistoryElement {
    std::string title;
    std::string artist;
    std::int64_t id = 0;
};

// Whether a row of an open day, with that element and artist, belongs to the history.
bool history_entry_matches(const HistoryFilter& filter, std::int64_t id, std::string_view name);

namespace history {

// The most empty rows one history fills in between days with plays: three years of days. A
// stray play of 1970, or of the year 1, would otherwise make a row for every day since; a gap
// that does not fit what is left of this is not filled, and the older day follows directly.
inline constexpr std::size_t kMaxEmptyRows = 3 * 366;

// The artist with `artist_only`; otherwise "Title (Artist)", the title alone without an
// artist, and the empty text for an element without an id.
std::string entry_label(const HistoryElement& element, bool artist_only);

struct DayHistory {
    std::uint64_t columns = 0;  // cells in every row
    std::vector<protocol::HistoryRowOut> rows;
};

// The days of the plays, newest first, the days between them as empty rows (within
// kMaxEmptyRows). Grid layout: 24 hour cells; list layout: one cell per distinct play time,
// as many columns as the fullest day. `span` is the channel's colour span in minutes (15, 20,
// 30 or 60; any other counts as 15).
DayHistory day_history(const std::vector<HistoryEntry>& entries, const HistoryFilter& filter, std::uint8_t mode,
                       bool list_layout, std::int64_t span);

}  // namespace history

}  // namespace nuv::schedule

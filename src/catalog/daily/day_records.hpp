#pragma once
// The records of a channel's stored day beside its rows (DailyRow): what the engine hands to
// the catalog to store a day and what it gets back, and the day's status row (its timing
// summary and the mark of its last export to the playout) as the schedule reads it.

#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/log_entry.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// A day to store: all its rows in playing order and the values of its status row. Borrows
// from the caller.
struct PlaylistSave {
    std::string_view channel;  // acronym, empty for the common channel; the key with `day`
    std::span<const DailyRow> rows;
    std::string_view updater;  // who changed the tables (the computer's name)
    std::int64_t runtime_start = 0;
    std::int64_t runtime_end = 0;
    std::int64_t missing_time = 0;
    // A negative value keeps the value stored in the status row (0 without one).
    std::int64_t runtime_start_day = 0;
    domain::Date day;
    domain::DateTime last_update;
};

struct PlaylistSaveOutcome {
    std::vector<std::int64_t> ids;  // the stored row of each row, in the order of the rows
    std::vector<LogEntry> log;      // "Playlist saved ..."

    friend bool operator==(const PlaylistSaveOutcome&, const PlaylistSaveOutcome&) = default;
};

// The status row of a stored day.
struct PlaylistStatusRecord {
    domain::Date day;
    std::int64_t missing_time = 0;
    std::int64_t runtime_start = 0;
    std::int64_t runtime_end = 0;
    std::int64_t runtime_start_day = 0;
    std::optional<domain::DateTime> exported;  // none: not exported since its last save

    friend bool operator==(const PlaylistStatusRecord&, const PlaylistStatusRecord&) = default;
};

}  // namespace nuv::catalog

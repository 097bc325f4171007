#pragma once
// Edits carried to the channels that share a playlist, on the MySQL backend. A channel whose
// row names another in RefChannel_Playlist plays copies of that channel's rows, each with
// the same Id_Id; when a day of the source channel is saved, the element, duration and marks
// of each edited row go into all its copies, whatever their day, and every channel touched
// is stamped so that its playout reloads. The updates and the stamps are one transaction: a
// failure leaves every copy as it was and stamps nothing.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/log_entry.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// The log kind of a carried edit, as of a saved day.
inline constexpr std::uint8_t kCarriedEditLogKind = 4;

// The row's time in the log: the day's midnight plus the run time, "%d-%m-%Y %I:%M:%S" (the
// playout's log shows the hour on the 12-hour clock, without AM or PM).
std::string carried_edit_time(const domain::Date& day, std::int64_t run_time_ms);

// One log line per edited row that has copies: "Propagated [A]  Playlist element [time] edit
// to Channel(s) B, C", a channel named once per copy. Rows with a blank key are skipped;
// without a playlist table nothing is done.
CatalogResult<std::vector<LogEntry>> propagate_playlist_edit(Backend& backend, std::string_view channel,
                                                             const domain::Date& day,
                                                             std::span<const DailyRow> rows,
                                                             std::string_view update_name);

}  // namespace nuv::catalog::mysql::daily_db

#pragma once
// The small readings of one row of a channel's day (a song, a clip, a commercial, a note...)
// that the day's editor, the generator, the playout formats and the advertising merge share.
// The row itself is catalog::DailyRow: one record serves the catalog's reads and saves of a
// day and every module that edits it.

#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::schedule {

// A daily row made from a catalog row of any element table; the row becomes its element.
catalog::DailyRow element_info_from_row(const catalog::RowTable& table, catalog::RowMap row);
// The same from a catalog row already held for sharing: every row made from it holds that one
// map (an import of a file that names one song ten thousand times keeps one copy of its row).
// The row must be there.
catalog::DailyRow element_info_from_row(const catalog::RowTable& table, std::shared_ptr<const catalog::RowMap> row);

// The title and category a row shows: its element's when it has one, else its own.
std::string daily_row_title(const catalog::DailyRow& row);
std::string daily_row_category(const catalog::DailyRow& row);

// Whether the table's own name is one whose elements carry the title a row shows.
bool is_titled_element_table(const catalog::RowTable& table);

// Notes other than time signals, manual playlists and compositions may never be shortened.
bool adjustable_allowed_for_row(const catalog::DailyRow& row);

// Gives a BREAK or ADVSPACE note the date it belongs to: the day after `date` when its time
// falls before the day start (a day that starts at 06:00 owns its 05:30 break of the night).
void set_break_date(catalog::DailyRow& row, const domain::Date& date, std::int64_t day_start);

}  // namespace nuv::schedule

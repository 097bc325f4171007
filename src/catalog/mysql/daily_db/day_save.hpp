#pragma once
// The save and the deletion of a channel's day on the MySQL backend, each one transaction
// with the day's status row and the change stamps: the playout and the desktop program read
// the same tables and must see a day whole or not at all.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/day_records.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <string_view>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// A copy of the row as the day's table keeps it. The rows of the nine element tables
// (songs, clips, dcp, voiceover, announces, commercials, programs_segment, automation,
// shows_episodes_segment under the prefix, letter case ignored) store no Category, Filename
// or Fileaudio, and no Title unless Errors is set: the element's own row holds them. A
// "NOTE" row (exactly) stores no Category and the first 100 characters of its Title, but a
// "TIMESIGNAL" note is kept whole; any other row stores no Category.
DailyRow row_for_storage(const DailyRow& row, std::string_view prefix);

// Stores the rows of the day over its stored rows: row i rewrites the i-th stored row in ID
// order, further rows are added and the stored rows left over deleted in one statement.
// Each row is stored with its place in the day as Position and its start on air (the day
// plus RunTime) as DT_StartAt; columns the table lacks are left out. The status row (the
// one of lowest ID) is rewritten or added with Exported cleared and the RuntimeStartDay of
// the save, or, for a negative one, the stored one (0 when none is stored, NULL counting as
// none). The playlist and transmitted tables are stamped for the channel. Refused before any
// statement: a database without the playlist table ("tabella playlist sconosciuta") and a
// row whose start on air falls outside the dates the table can hold ("riga {}: ...", its
// place in the day).
CatalogResult<PlaylistSaveOutcome> save_playlist(Backend& backend, const PlaylistSave& save);

// The same on the caller's transaction, which commits it or rolls it back.
CatalogResult<PlaylistSaveOutcome> save_playlist_body(db::Connection& conn, const Backend& backend,
                                                      const PlaylistSave& save);

// Deletes the day's rows and its status row and stamps both tables as the save does; the
// number of rows deleted. "tabella playlist sconosciuta" without the playlist table.
CatalogResult<std::int64_t> delete_playlist(Backend& backend, std::string_view channel, const domain::Date& day,
                                            std::string_view updater);

}  // namespace nuv::catalog::mysql::daily_db

/*
 * Finds the stored playlist rows that hold copies of changed elements and brings them up to date
 * or deletes them, reporting the channels and days concerned. The rewrites first select the rows
 * with a lock, turn them into sorted days through channel_days, then change them with the same
 * condition in the same transaction. Playlist rows name their element's table by its plain
 * prefixed name in Table_Element, while the SQL text uses table_sql_name. Stamping a day's status
 * row is a separate call outside those transactions.
 */
#include "catalog/mysql/plupdate_db/playlist_rewrites.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace nuv::catalog::mysql::plupdate_db {

namespace playlist_rewrites {
namespace {

// The days of the rows (columns Channel and DT_Element), by channel (bytes), then day, each
// once; rows without a readable day are left out. With an ID column, the number of distinct
// playlist rows among them too.
ChangedDays channel_days(db::Rows& rows) {
    ChangedDays found;
    std::set<std::int64_t> ids;
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef channel = rows.column("Channel");
    const db::ColumnRef day = rows.column("DT_Element");
    for (db::Row row : rows) {
        // Collected before the date is read, so a row without a readable day still counts. The set
        // keeps a row that a join returns twice from counting twice.
        if (id.found()) ids.insert(db::column_i64(row, id));
        // The time of day is dropped, so rows at different hours of a date become equal and merge
        // below.
        if (const auto date = db::column_datetime(row, day))
            found.days.push_back({db::column_text(row, channel).value_or(""), {date->year, date->month, date->day}});
    }
    // std::unique removes neighbouring duplicates only, so the sort must come first. Days 3, 2, 3
    // of one channel become 2, 3.
    std::sort(found.days.begin(), found.days.end(), [](const ChannelDay& a, const ChannelDay& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.day < b.day;
    });
    found.days.erase(std::unique(found.days.begin(), found.days.end()), found.days.end());
    // Stays 0 for queries without an ID column; such callers take the days alone or set the count
    // themselves.
    found.rows = ids.size();
    return found;
}

}  // namespace

}  // namespace playlist_rewrites

bool update_playlists_on_media_modified(Backend& backend, std::string_view channel) {
    if (!backend.has_table("channel")) return false;
    auto conn = backend.pool().acquire();
    if (!conn) return false;
    // With SELECT * a database that lacks the column still answers the query, and the lookup by
    // name below settles on false.
    auto rows = (*conn)->query("SELECT * FROM " + table_sql_name(backend.prefix(), "channel") + " WHERE Acronym=?",
                               {channel});
    if (!rows || !rows->next()) return false;
    return db::column_bool(rows->row(), "UpdatePlaylistsOnMediaModified").value_or(false);
}

// Reports days from `first_day` on, that day included, and changes nothing. No ID is selected, so
// the row count of channel_days is dropped here.
CatalogResult<std::vector<ChannelDay>> playlists_with_elements(Backend& backend, TableRef table,
                                                               std::span<const std::int64_t> ids,
                                                               const domain::Date& first_day) {
    // An empty ID list can match no row, and it returns before an IN condition is built from it.
    if (ids.empty() || !backend.has_table("playlist")) return std::vector<ChannelDay>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(
        conn->query(fmt::format("SELECT DISTINCT Channel, DT_Element FROM {} WHERE Table_Element=? AND {} "
                                "AND DT_Element>=?",
                                table_sql_name(backend.prefix(), "playlist"), db::ids_in_condition("ID_Element", ids)),
                    {plain_sql_name(backend.prefix(), table.name()), db::format_date(first_day)}));
    return playlist_rewrites::channel_days(rows).days;
}

// Matches copies by parent and segment number rather than by the old element ID. If segment 2 of
// parent 50 now has row 310, playlist rows with ID_Episode 50 and Segment 2 get ID_Element 310,
// whatever ID they held before. The caller must have a transaction open, as the locks taken here
// last until it ends, and must commit it.
CatalogResult<ChangedDays> refresh_playlist_segment_on(db::Connection& conn, const Backend& backend,
                                                       const SegmentRef& segment) {
    ChangedDays changed;
    if (!backend.has_table("playlist") || !backend.has_table(segment.table))
        return changed;
    // The copies of the segment are the rows of its parent (ID_Episode) with its number.
    const std::string join = fmt::format("{} p INNER JOIN {} s ON p.Segment=s.Segment AND p.ID_Episode=s.ID_Element",
                                         table_sql_name(backend.prefix(), "playlist"),
                                         table_sql_name(backend.prefix(), segment.table.name()));
    // Shared by the SELECT and the UPDATE, with the same four values in the same order; changing
    // it for one alone would make the reported days differ from the rows changed. The UPDATE sets
    // none of the playlist columns tested here or in the join.
    const std::string where = " WHERE p.Table_Element=? AND p.DT_Element>=? AND s.ID_Element=? AND s.Segment=?";
    const std::string element = plain_sql_name(backend.prefix(), segment.table.name());
    const std::string first_day = db::format_date(segment.first_day);
    // Locked, so that the update changes the very rows found here.
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT p.ID AS ID, p.Channel AS Channel, p.DT_Element AS DT_Element FROM " + join + where + " FOR UPDATE",
        {element, first_day, segment.parent_id, segment.segment}));
    changed = playlist_rewrites::channel_days(rows);
    // The days were read before the update, and the empty list means there is no copy to write.
    if (changed.days.empty()) return changed;
    NUV_TRY(conn.execute("UPDATE " + join +
                             " SET p.ID_Element=s.ID, p.Title='', p.MarkOut=s.MarkOut, p.MarkIn=s.MarkIn, "
                             "p.Duration=s.Duration, p.Volume=s.Volume" +
                             where,
                         {element, first_day, segment.parent_id, segment.segment}));
    // The count is that of the copies found, not the client's count of changed rows: a copy
    // already up to date was refreshed all the same.
    return changed;
}

// Gives the refresh a transaction of its own and commits it even when no copy was found. An error
// from the refresh returns before the commit.
CatalogResult<ChangedDays> refresh_playlist_segment(Backend& backend, const SegmentRef& segment) {
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    ChangedDays changed = NUV_TRY(refresh_playlist_segment_on(transaction.connection(), backend, segment));
    NUV_TRY(transaction.commit());
    return changed;
}

// Deletes the parent's copies numbered above its last remaining segment, from `first_day` on. If
// the highest number left is 2, copies of segments 3 and up go. The segment table must already
// hold its new rows, since the limit is read from there.
CatalogResult<ChangedDays> drop_removed_segments(Backend& backend, TableRef table, std::int64_t parent_id,
                                                 const domain::Date& first_day) {
    ChangedDays changed;
    if (!backend.has_table("playlist") || !backend.has_table(table))
        return changed;
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    // The parent's last segment; a parent without segments keeps none of its copies.
    db::Rows last_rows = NUV_TRY(conn.query(
        "SELECT MAX(Segment) AS m FROM " + table_sql_name(backend.prefix(), table.name()) + " WHERE ID_Element=? FOR UPDATE",
        {parent_id}));
    // MAX over no rows gives one row holding NULL, read as empty text, and the limit stays at -1
    // so that segment 0 matches too. Taking NULL for 0 would leave the copies of segment 0 in
    // place.
    std::int64_t last = -1;
    if (last_rows.next()) {
        const db::Row row = last_rows.row();
        const std::string m = db::column_text(row, "m").value_or("");
        if (!domain::trim_white_space(m).empty()) last = db::column_i64(row, "m");
    }
    const std::string playlist = table_sql_name(backend.prefix(), "playlist");
    // Used by both the locking SELECT and the DELETE, so the days reported are those of the rows
    // removed.
    const std::string condition = " WHERE Table_Element=? AND ID_Episode=? AND Segment>? AND DT_Element>=?";
    const std::string element = plain_sql_name(backend.prefix(), table.name());
    const std::string day = db::format_date(first_day);
    db::Rows rows = NUV_TRY(conn.query("SELECT Channel, DT_Element FROM " + playlist + condition + " FOR UPDATE",
                                       {element, parent_id, last, day}));
    // The days have to be read before the DELETE, as nothing is left to read them from afterwards.
    changed.days = playlist_rewrites::channel_days(rows).days;
    // Nothing has been written at this point, so leaving without a commit loses no change.
    if (changed.days.empty()) return changed;
    // The count comes from the DELETE itself, because the SELECT above has no ID column to count
    // by.
    changed.rows = NUV_TRY(conn.execute("DELETE FROM " + playlist + condition, {element, parent_id, last, day}));
    NUV_TRY(transaction.commit());
    return changed;
}

// The day is matched exactly by channel and date. No transaction is opened, since a single UPDATE
// is the only write. Sending the same stamp twice gives true both times: the second UPDATE changes
// 0 rows, but the count below still finds the row.
CatalogResult<bool> touch_playlist_status(Backend& backend, const ChannelDay& day, const domain::DateTime& stamp) {
    if (!backend.has_table("playlist_status")) return false;
    const std::string table = table_sql_name(backend.prefix(), "playlist_status");
    const std::string date = db::format_date(day.day);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const std::uint64_t changed = NUV_TRY(conn->execute(
        "UPDATE " + table + " SET LastUpdate=? WHERE DT_Element=? AND Channel=?", {stamp, date, day.channel}));
    if (changed > 0) return true;
    // The client counts changed rows: a row that already held this stamp is there all the same.
    const auto rows = NUV_TRY(
        conn->query_i64("SELECT COUNT(*) FROM " + table + " WHERE DT_Element=? AND Channel=?", {date, day.channel}));
    return rows.value_or(0) > 0;
}

}  // namespace nuv::catalog::mysql::plupdate_db

/*
 * Carries edits of daily rows over to the playlist rows of the channels whose RefChannel_Playlist
 * is the edited channel. For each row with a key, propagate_playlist_edit finds the copies,
 * rewrites their element, duration and marks, and gathers a log line and the stamps of the
 * channels reached. All rows share one transaction and the stamps are touched just before its
 * commit, so an error on the way gives up the whole set.
 */
#include "catalog/mysql/daily_db/carried_edits.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::mysql::daily_db {

namespace carried_edits {
namespace {

// A run time is at most a few days from midnight; beyond a century the text would name a
// date the calendar cannot hold, so the time is held there (it only dates a log line).
constexpr std::int64_t kRunTimeLimitMs = 100LL * 366 * 86'400'000;

// Parallel lists: channels[i] is the channel of the row ids[i].
struct Copies {
    std::vector<std::int64_t> ids;
    std::vector<std::string> channels;  // one per copy, in the order of the ids
};

// A copy carries the key of the edited row in Id_Id. A channel holding two copies is listed twice,
// and so appears twice in the log line.
CatalogResult<Copies> copies_of(db::Connection& conn, const std::string& channel_table,
                                const std::string& playlist_table, std::string_view channel, std::string_view key) {
    Copies copies;
    db::Rows rows = NUV_TRY(conn.query(
        fmt::format("SELECT p.ID, c.Acronym FROM {} c INNER JOIN {} p ON p.Channel=c.Acronym "
                    "WHERE c.RefChannel_Playlist=? AND p.Id_Id=? ORDER BY p.ID",
                    channel_table, playlist_table),
        {channel, key}));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef acronym = rows.column("Acronym");
    for (db::Row row : rows) {
        copies.ids.push_back(db::column_i64(row, id));
        copies.channels.push_back(db::column_text(row, acronym).value_or(""));
    }
    return copies;
}

}  // namespace

}  // namespace carried_edits

std::string carried_edit_time(const domain::Date& day, std::int64_t run_time_ms) {
    using carried_edits::kRunTimeLimitMs;
    // The clamp also keeps the negation below from overflowing, which it would for the lowest
    // 64-bit value.
    const std::int64_t ms = std::clamp(run_time_ms, -kRunTimeLimitMs, kRunTimeLimitMs);
    // Rounds down on both sides of midnight, where plain division would round towards zero: 1999
    // ms gives 1, -1 ms gives -1 (23:59:59 of the day before) and -1000 ms also gives -1.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const domain::DateTime time =
        domain::add_seconds(domain::DateTime{day.year, day.month, day.day, 0, 0, 0, 0}, seconds);
    return domain::format_date_time_pattern(time, "%d-%m-%Y %I:%M:%S");
}

// The day does not narrow the search for copies, which goes by channel and key; it only dates the
// log lines.
CatalogResult<std::vector<LogEntry>> propagate_playlist_edit(Backend& backend, std::string_view channel,
                                                             const domain::Date& day,
                                                             std::span<const DailyRow> rows,
                                                             std::string_view update_name) {
    if (!backend.has_table("playlist")) return std::vector<LogEntry>();
    // The bare name is for the stamp keys, the quoted one for the statements.
    const std::string playlist_name = plain_sql_name(backend.prefix(), "playlist");
    const std::string playlist = db::quote_ident(playlist_name);
    const std::string channels = table_sql_name(backend.prefix(), "channel");

    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    // Declared after the pooled connection, so it is destroyed first and is over before the
    // connection goes back to the pool.
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    WriteTrail trail;
    for (const DailyRow& row : rows) {
        // A blank key identifies no row and could match unrelated rows whose Id_Id is blank too.
        if (domain::trim_white_space(row.key).empty()) continue;
        const carried_edits::Copies copies =
            NUV_TRY(carried_edits::copies_of(conn, channels, playlist, channel, row.key));
        if (copies.ids.empty()) continue;
        // The update goes by the ids just read, so the rows written are those whose channels are
        // logged and stamped below.
        NUV_TRY(conn.execute(fmt::format("UPDATE {} SET Table_Element=?, ID_Element=?, Duration=?, MarkOut=?, "
                                         "MarkIn=? WHERE {}",
                                         playlist, db::ids_in_condition("ID", copies.ids)),
                             {row.table_element.text(), row.id_element, row.duration, row.marks.markout, row.marks.markin}));
        trail.log(std::string(channel),
                  fmt::format("Propagated [{}]  Playlist element [{}] edit to Channel(s) {}", channel,
                              carried_edit_time(day, row.run_time), domain::join_all(copies.channels, ", ")),
                  kCarriedEditLogKind);
        // A channel reached by several rows is still stamped once, because the trail keeps its
        // keys in a set.
        for (const std::string& acronym : copies.channels) trail.stamp_channel(playlist_name, acronym);
    }
    NUV_TRY(trail.touch_stamps(conn, update_name));
    // The log lines are handed back only after the commit, so none reports an edit that was rolled
    // back.
    NUV_TRY(transaction.commit());
    return trail.take_log();
}

}  // namespace nuv::catalog::mysql::daily_db

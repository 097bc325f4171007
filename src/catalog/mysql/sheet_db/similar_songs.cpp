/*
 * Brings the stored pairs of one song in line with a wanted list of similar songs. It first reads
 * the pairs already stored, then inserts the missing ones in both directions, and last deletes the
 * unwanted ones of the given channel. Unwanted pairs of other channels stay, and their labels are
 * returned. The first failed statement ends the call; no transaction is started here, so grouping
 * the writes is up to the caller.
 */
#include "catalog/mysql/sheet_db/similar_songs.hpp"

#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

#include <algorithm>
#include <unordered_set>

namespace nuv::catalog::mysql::sheet_db {

namespace {

// A stored pair seen from the origin song: the other song, and the channel the row belongs to,
// empty also for NULL.
struct StoredPair {
    std::int64_t similar = 0;
    std::string channel;
};

}  // namespace

db::DbResult<std::vector<std::string>> similar_songs(db::Connection& conn, std::string_view packet_table,
                                                     std::string_view songs_table,
                                                     std::span<const std::int64_t> similar, std::string_view channel,
                                                     std::int64_t origin,
                                                     const std::optional<std::vector<std::string>>& channels) {
    const std::string packets = db::quote_ident(packet_table);
    const std::string title_of = "SELECT IFNULL(Title,'') FROM " + db::quote_ident(songs_table) + " WHERE ID=?";
    // A song without a row and one with a NULL title both give empty text, not an error.
    const auto title = [&](std::int64_t id) -> db::DbResult<std::string> {
        db::Rows rows = NUV_TRY(conn.query(title_of, {id}));
        return rows.next() ? db::column_text(rows.row(), db::ColumnRef(0)).value_or("") : std::string();
    };

    const db::BoundSql in_channels = db::sql_in_condition("Channel", channels);
    // The origin's placeholder stands before those of the channel condition.
    std::vector<db::Param> params = {origin};
    for (const db::Param& param : in_channels.params()) params.push_back(param);
    std::vector<StoredPair> stored;
    {
        db::Rows rows = NUV_TRY(conn.query("SELECT CAST(IdSongSimilar AS SIGNED) AS ID,Channel FROM " + packets +
                                               " WHERE IdSongOrigin=? AND " + in_channels.sql,
                                           params));
        for (db::Row row : rows)
            stored.push_back({db::column_i64(row, db::ColumnRef(0)), db::column_text(row, db::ColumnRef(1)).value_or("")});
    }

    const std::string origin_title = NUV_TRY(title(origin));
    // Starts with the stored partners, so one set skips both known pairs and repeats in the list.
    // With origin 7, stored partner 9 and wanted 9, 12, 12, 7, only 12 is inserted, as 7 to 12 and
    // 12 to 7.
    std::unordered_set<std::int64_t> paired;
    for (const StoredPair& pair : stored) paired.insert(pair.similar);
    const std::string insert =
        "INSERT INTO " + packets + " (Title,Value,Channel,IdSongOrigin,IdSongSimilar) VALUES (?,?,?,?,?)";
    for (std::int64_t song : similar) {
        if (song == origin || !paired.insert(song).second) continue;
        const std::string song_title = NUV_TRY(title(song));
        NUV_TRY(conn.execute(insert, {origin_title, song_title, channel, origin, song}));
        // The mirrored row lets the pair be found from the other song as well; titles and ids swap
        // together.
        NUV_TRY(conn.execute(insert, {song_title, origin_title, channel, song, origin}));
    }

    std::vector<std::string> kept;
    for (const StoredPair& pair : stored) {
        if (std::find(similar.begin(), similar.end(), pair.similar) != similar.end()) continue;
        if (pair.channel == channel) {
            // Removes both directions, but only on this channel, so the same pair stored under
            // another channel survives.
            NUV_TRY(conn.execute("DELETE FROM " + packets +
                                     " WHERE Channel=? AND ((IdSongOrigin=? AND IdSongSimilar=?) OR "
                                     "(IdSongOrigin=? AND IdSongSimilar=?))",
                                 {channel, origin, pair.similar, pair.similar, origin}));
            continue;
        }
        // Not this channel's pair to delete, so it is reported, as in "Title (channel)"; a pair
        // without a channel shows "comune".
        const std::string song_title = NUV_TRY(title(pair.similar));
        kept.push_back(song_title + " (" + (pair.channel.empty() ? std::string("comune") : pair.channel) + ")");
    }
    return kept;
}

}  // namespace nuv::catalog::mysql::sheet_db

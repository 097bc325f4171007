/*
 * Reads lists for the playlist generator from MySQL: the artists of given songs, the songs of
 * given artists, and the artist and song packets of given channels. Each read returns an empty
 * list before it takes a connection when an input list is empty or a table is not listed, so the
 * IN lists built after that hold at least one value. It then takes one pooled connection, sends
 * its SELECT and copies the rows into plain records. The two packet reads share one template; only
 * the songs of artists may need several statements, whose rows are merged to look like the result
 * of one.
 */
#include "catalog/mysql/generation_db/artists_and_packets.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/generation_db/generation_sql.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"

#include <algorithm>

namespace nuv::catalog::mysql::generation_db {

namespace artists_and_packets {
namespace {

// The artist names bound in one statement: the server takes at most 65,535 parameters.
constexpr std::size_t kNamesPerStatement = 10'000;

// A NULL cell becomes the empty text, so the records do not tell a NULL name from an empty one.
std::string text(const db::Row& row, db::ColumnRef column) { return db::column_text(row, column).value_or(""); }

// The rows of the packet table of the channels by `order` and then ID, each read by the
// reader that `reader_of` makes for the result (its columns found once).
template <class Record, class ReaderOf>
CatalogResult<std::vector<Record>> packet_rows(Backend& backend, std::string_view table, std::string_view columns,
                                               std::string_view order, std::span<const std::string> channels,
                                               ReaderOf&& reader_of) {
    std::vector<Record> records;
    // Without this check the condition would be "Channel IN ()", which MySQL rejects as a syntax
    // error.
    if (channels.empty()) return records;
    const auto listed = listed_table(backend, table);
    if (!listed) return records;
    const db::BoundSql in = bound_list("Channel", channels);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The columns and the order go into the statement as written, so they must stay constants of
    // this code; only the channel codes are bound. ID as the last sort key fixes the order of rows
    // with the same name.
    db::Rows rows = NUV_TRY(conn->query("SELECT " + std::string(columns) + " FROM " + db::quote_ident(*listed) +
                                            " WHERE " + in.sql + " ORDER BY " + std::string(order) + ",ID",
                                        in.params()));
    const auto read = reader_of(rows);
    records.reserve(rows.size());
    for (db::Row row : rows) records.push_back(read(row));
    return records;
}

}  // namespace

}  // namespace artists_and_packets

CatalogResult<std::vector<SongArtist>> song_artists(Backend& backend, std::span<const std::int64_t> songs) {
    std::vector<SongArtist> artists;
    if (songs.empty()) return artists;
    const auto listed = listed_table(backend, "songs_artist");
    if (!listed) return artists;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The song IDs are integers written into the statement text, so this query has no parameters
    // and the limit on bound values does not touch it.
    db::Rows rows = NUV_TRY(conn->query("SELECT IDSong,Artist FROM " + db::quote_ident(*listed) + " WHERE " +
                                        db::ids_in_condition("IDSong", songs) + " ORDER BY IDSong,ID"));
    const db::ColumnRef song = rows.column("IDSong");
    const db::ColumnRef artist = rows.column("Artist");
    artists.reserve(rows.size());
    for (db::Row row : rows) artists.push_back({db::column_i64(row, song), artists_and_packets::text(row, artist)});
    return artists;
}

CatalogResult<std::vector<ArtistSongRow>> songs_of_artists(Backend& backend, std::span<const std::string> artists,
                                                           std::span<const std::string> channels) {
    std::vector<ArtistSongRow> songs;
    if (artists.empty() || channels.empty()) return songs;
    const auto songs_table = listed_table(backend, "songs");
    const auto artist_table = listed_table(backend, "songs_artist");
    if (!songs_table || !artist_table) return songs;
    // The join gives a row per matching artist row, and DISTINCT drops the repeats when a song
    // lists one artist twice. Sub is the name that matched in the artist table, Artist the song's
    // own column: song 7 with the asked artists X and Y gives one row with Sub X and one with Sub
    // Y.
    const std::string from = "SELECT DISTINCT b.Artist AS Sub,a.Artist,a.ID FROM " + db::quote_ident(*songs_table) +
                             " a INNER JOIN " + db::quote_ident(*artist_table) + " b ON a.ID=b.IDSong WHERE ";
    // The channel condition is the same for every part of the artists, so it is built once and
    // appended to each statement.
    const db::BoundSql of_channels = bound_list("a.Channel", channels);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The artists of a whole library are more names than one statement may bind: a part of
    // them per statement, the rows put together in the song order one statement gives.
    for (std::size_t first = 0; first < artists.size(); first += artists_and_packets::kNamesPerStatement) {
        db::BoundSql statement{from, {}};
        // With 25,000 artists the parts start at 0, 10,000 and 20,000, and the last one holds
        // 5,000 names. The channel codes are bound on top of these in each statement.
        statement += bound_list("b.Artist", artists.subspan(first, std::min(artists_and_packets::kNamesPerStatement,
                                                                            artists.size() - first)));
        statement.sql += " AND ";
        // The values must be appended in the order of their placeholders: the artists first, then
        // the channels.
        statement += of_channels;
        statement.sql += " ORDER BY a.ID";
        db::Rows rows = NUV_TRY(conn->query(statement.sql, statement.params()));
        const db::ColumnRef sub = rows.column("Sub");
        const db::ColumnRef artist = rows.column("Artist");
        const db::ColumnRef id = rows.column("ID");
        for (db::Row row : rows)
            songs.push_back({artists_and_packets::text(row, sub), artists_and_packets::text(row, artist),
                             db::column_i64(row, id)});
    }
    // A single statement is already sorted and distinct by the server; only a split list needs the
    // merge below.
    if (artists.size() <= artists_and_packets::kNamesPerStatement) return songs;
    // Each part is sorted only within itself. This sort brings the rows of one song from different
    // parts together, which the search for duplicates below relies on.
    std::stable_sort(songs.begin(), songs.end(),
                     [](const ArtistSongRow& a, const ArtistSongRow& b) { return a.id < b.id; });
    // Two names the collation takes for one (eve, ève) in two statements found the same rows.
    std::vector<ArtistSongRow> distinct;
    distinct.reserve(songs.size());
    for (ArtistSongRow& song : songs) {
        bool seen = false;
        // The kept rows of the same song are the last ones, so the walk goes back from the end and
        // stops at another ID. With the sorted IDs 4, 7, 7, the second 7 is compared with the
        // first 7 only.
        for (auto kept = distinct.rbegin(); kept != distinct.rend() && kept->id == song.id; ++kept)
            seen = seen || *kept == song;
        if (!seen) distinct.push_back(std::move(song));
    }
    return distinct;
}

CatalogResult<std::vector<ArtistPacketRow>> artist_packets(Backend& backend, std::span<const std::string> channels) {
    return artists_and_packets::packet_rows<ArtistPacketRow>(
        backend, "artist_packet", "Artist,Value", "Artist", channels, [](const db::Rows& rows) {
            // The column positions are captured by value, because this inner reader is used after
            // the outer function has returned.
            return [artist = rows.column("Artist"), value = rows.column("Value")](const db::Row& row) {
                return ArtistPacketRow{artists_and_packets::text(row, artist), artists_and_packets::text(row, value)};
            };
        });
}

CatalogResult<std::vector<SongPacketRow>> song_packets(Backend& backend, std::span<const std::string> channels) {
    return artists_and_packets::packet_rows<SongPacketRow>(
        backend, "song_packet", "Title,Value,IdSongOrigin,IdSongSimilar", "Title", channels,
        [](const db::Rows& rows) {
            // Each column looked up here must also stand in the column list passed above.
            return [title = rows.column("Title"), value = rows.column("Value"), origin = rows.column("IdSongOrigin"),
                    similar = rows.column("IdSongSimilar")](const db::Row& row) {
                return SongPacketRow{artists_and_packets::text(row, title), artists_and_packets::text(row, value),
                                     db::column_i64(row, origin), db::column_i64(row, similar)};
            };
        });
}

}  // namespace nuv::catalog::mysql::generation_db

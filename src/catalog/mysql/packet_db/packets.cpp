/*
 * Reads, saves and deletes two kinds of packet: a head song with its similar songs, and an artist
 * with a list of values. Calls resolve the channel text into a selection, take a pooled connection
 * and query through the Packets class, which holds the backend for table names. An artist packet
 * has no row of its own: it is the set of rows sharing one Channel and Artist, so any row's ID
 * leads to the whole set. Writes stamp the table and channel on the connection of their open
 * transaction before the commit, so data and stamps are committed together.
 */
#include "catalog/mysql/packet_db/packets.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/sheet_db/similar_songs.hpp"
#include "catalog/mysql/sheet_db/songs_channels.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <algorithm>

namespace nuv::catalog::mysql::packet_db {

namespace {

constexpr std::uint8_t kDeletedLogKind = 7;
constexpr std::string_view kOtherChannel = "i pacchetti sono di un altro canale (comune o di riferimento)";

// Counts UTF-8 sequences rather than bytes, so "è" (two bytes) adds 1. Where no sequence length is
// given (0) the loop steps over one byte and counts it, which also keeps it from standing still.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        const std::size_t length = domain::utf8_sequence_length(text.substr(at));
        at += length == 0 ? 1 : length;
    }
    return count;
}

// NULL and the empty string come back alike as "", so a caller can't tell them apart.
std::string text_at(const db::Row& row, std::size_t position) {
    return db::column_text(row, db::ColumnRef(position)).value_or("");
}

// The channel text that pairs and packets of the selection are written with.
std::string channel_text(const ChannelSelection& selection) {
    return selection.channel ? selection.channel->acronym : std::string();
}

// Stamps both the table as a whole and the table for one channel. It has to run on the connection
// of the caller's open transaction: on another connection the stamps could be committed while the
// rows they announce are rolled back.
db::DbResult<void> touch_packet_table(db::Connection& conn, const std::string& sql_table, std::string_view channel,
                                      std::string_view updater) {
    WriteTrail trail;
    trail.stamp(sql_table);
    trail.stamp_channel(sql_table, channel);
    return trail.touch_stamps(conn, updater);
}

// "{title} - {artist}", or one of the two alone when the other is empty or the same.
std::string title_and_artist(const std::string& title, const std::string& artist) {
    // "Intro" by "INTRO" gives "Intro", while "Intro" by "Rossi" gives "Intro - Rossi". An empty
    // artist is tested first, so two empty texts give an empty result without a dash.
    if (artist.empty() || (title.size() == artist.size() && domain::equals_ascii_ci(title, artist))) return title;
    if (title.empty()) return artist;
    return title + " - " + artist;
}

// Holds a reference to the backend, not a copy, so an instance must not outlive it. Its two
// readers take a connection from the caller, which lets a save or a delete read on the connection
// it then writes with.
class Packets {
public:
    explicit Packets(Backend& backend) : backend_(backend) {}

    // The unquoted name, for log texts and for helpers that take a table name; text pasted into a
    // statement needs quoted() instead.
    std::string sql_name(std::string_view table) const { return plain_sql_name(backend_.prefix(), table); }
    std::string quoted(std::string_view table) const { return db::quote_ident(sql_name(table)); }
    // Both tables are required because the pairs are joined to songs. Whichever one is absent, the
    // error names song_packet.
    CatalogResult<void> check_song_tables() const {
        if (!backend_.has_table("songs") || !backend_.has_table("song_packet")) return fail(CatalogError::unknown_table("song_packet"));
        return {};
    }

    CatalogResult<std::optional<SongPacketRecord>> song_packet(db::Connection& conn, std::int64_t song,
                                                               const ChannelSelection& selection);
    // When `rows` is given, the IDs of the packet's rows are appended to it in ascending order,
    // matching `values` position by position. It isn't cleared first, so pass an empty vector.
    CatalogResult<std::optional<ArtistPacket>> artist_packet(db::Connection& conn, std::int64_t id,
                                                             const ChannelSelection& selection,
                                                             std::vector<std::int64_t>* rows = nullptr);

private:
    Backend& backend_;
};

CatalogResult<std::optional<SongPacketRecord>> Packets::song_packet(db::Connection& conn, std::int64_t song,
                                                                    const ChannelSelection& selection) {
    // Reads by position, so the two SELECTs below must keep the same seven columns in the same
    // order: ID, title, artist, album, year, code, channel.
    const auto to_song = [](const db::Row& row) {
        return PacketSong{db::column_i64(row, db::ColumnRef(0)), text_at(row, 1), text_at(row, 2), text_at(row, 3),
                          db::column_i64(row, db::ColumnRef(4)), text_at(row, 5), text_at(row, 6)};
    };
    db::Rows head = NUV_TRY(conn.query(
        "SELECT CAST(ID AS SIGNED) AS ID,IFNULL(Title,'') AS Title,IFNULL(Artist,'') AS Artist,IFNULL(Album,'') AS "
        "Album,CAST(IFNULL(Year,0) AS SIGNED) AS Year,IFNULL(Code,'') AS Code,Channel AS PacketChannel FROM " +
            quoted("songs") + " WHERE ID=?",
        {song}));
    std::optional<SongPacketRecord> record;
    for (db::Row row : head) record = SongPacketRecord{to_song(row), {}};
    // Without the head song there is no record, even if pairs naming it as origin are still
    // stored.
    if (!record) return record;
    // Pairs are looked up under the channels that ref_songs_channel gives for the selection, which
    // need not be the channel's own acronym.
    const db::BoundSql channels = db::sql_in_condition("p.Channel", sheet_db::ref_songs_channel(selection.channel));
    // The song goes in first because its placeholder precedes those of the channel condition in
    // the SQL text.
    std::vector<db::Param> params = {song};
    for (const db::Param& param : channels.params()) params.push_back(param);
    // The LEFT JOIN keeps a pair whose similar song is gone from songs: its title then falls back
    // to the pair's own Value, its artist, album and code are empty and its year is 0.
    db::Rows pairs = NUV_TRY(conn.query(
        "SELECT CAST(p.IdSongSimilar AS SIGNED) AS ID,IFNULL(s.Title,p.Value) AS Title,IFNULL(s.Artist,'') AS Artist,"
        "IFNULL(s.Album,'') AS Album,CAST(IFNULL(s.Year,0) AS SIGNED) AS Year,IFNULL(s.Code,'') AS Code,p.Channel AS "
        "PacketChannel FROM " + quoted("song_packet") + " p LEFT JOIN " + quoted("songs") +
            " s ON s.ID=p.IdSongSimilar WHERE p.IdSongOrigin=? AND " + channels.sql + " ORDER BY p.ID",
        params));
    for (db::Row row : pairs) {
        PacketSong similar = to_song(row);
        // Several channels can hold the same pair, so a similar song is listed once, at the place
        // of its lowest pair ID. With pairs for songs 8, 5, 8 the list is 8, 5.
        const bool listed = std::any_of(record->packets.begin(), record->packets.end(),
                                        [&](const PacketSong& known) { return known.id == similar.id; });
        if (!listed) record->packets.push_back(std::move(similar));
    }
    return record;
}

// Works in two steps: the row with this ID gives the channel and artist, then the rows sharing
// both give the values. The result's id is the lowest of them, not necessarily the one asked for:
// if rows 4, 7 and 9 form a packet, asking for 7 returns id 4 with three values.
CatalogResult<std::optional<ArtistPacket>> Packets::artist_packet(db::Connection& conn, std::int64_t id,
                                                                  const ChannelSelection& selection,
                                                                  std::vector<std::int64_t>* rows) {
    // The channel limit applies to the first lookup; without a condition the row is found by ID
    // alone. The second query uses the Channel text read from that row, so a packet never mixes
    // rows found under different channel texts.
    const auto condition = channel_condition(selection, "artist_packet");
    std::vector<db::Param> params = {id};
    std::string sql = "SELECT Channel,Artist FROM " + quoted("artist_packet") + " WHERE ID=?";
    if (condition) {
        sql += " AND " + condition->sql;
        for (const db::Param& param : condition->params()) params.push_back(param);
    }
    db::Rows found = NUV_TRY(conn.query(sql, params));
    std::optional<ArtistPacket> packet;
    for (db::Row row : found) packet = ArtistPacket{std::nullopt, text_at(row, 0), text_at(row, 1), {}};
    if (!packet) return packet;
    db::Rows values = NUV_TRY(conn.query("SELECT CAST(ID AS SIGNED) AS ID,Value FROM " + quoted("artist_packet") +
                                             " WHERE Channel=? AND Artist=? ORDER BY ID",
                                         {packet->channel, packet->artist}));
    for (db::Row row : values) {
        const std::int64_t row_id = db::column_i64(row, db::ColumnRef(0));
        // Rows arrive by ascending ID, so the first one sets the packet's id.
        if (!packet->id) packet->id = row_id;
        if (rows) rows->push_back(row_id);
        packet->values.push_back(text_at(row, 1));
    }
    return packet;
}

}  // namespace

// Returns a cleaned copy or the first message that applies, leaving the input untouched. The id
// and channel pass through unchecked. Values " A ", "A", "" and "a" come out as "A" and "a".
Result<ArtistPacket, std::string> validate_artist_packet(const ArtistPacket& packet) {
    ArtistPacket cleaned{packet.id, packet.channel, std::string(domain::trim_white_space(packet.artist)), {}};
    if (cleaned.artist.empty()) return fail(std::string("Inserisci l'artista"));
    // The limit is in characters, so accented letters don't use it up twice as fast; the text is
    // measured after trimming.
    if (characters(cleaned.artist) > kMaxPacketArtist)
        return fail("L'artista è più lungo di " + std::to_string(kMaxPacketArtist) + " caratteri");
    for (const std::string& value : packet.values) {
        const std::string_view trimmed = domain::trim_white_space(value);
        if (trimmed.empty()) continue;
        // Only the same text, byte for byte, is the same value: a name in another letter
        // case is another value, kept as written.
        if (std::find(cleaned.values.begin(), cleaned.values.end(), trimmed) != cleaned.values.end()) continue;
        // Measured after the duplicate test, which is enough: a repeated value equals one that has
        // already passed this limit.
        if (characters(trimmed) > kMaxPacketArtist)
            return fail(std::string(trimmed) + ": più lungo di " + std::to_string(kMaxPacketArtist) + " caratteri");
        cleaned.values.emplace_back(trimmed);
    }
    // Blank values were dropped above, so a list of nothing but blanks ends here too. Saving
    // relies on at least one value being left.
    if (cleaned.values.empty()) return fail(std::string("Inserisci almeno un artista"));
    return cleaned;
}

CatalogResult<std::optional<SongPacketRecord>> song_packet(Backend& backend, std::int64_t song,
                                                           std::string_view channel) {
    Packets packets(backend);
    // The tables and the channel are checked before a connection is taken, so a failure there
    // doesn't occupy one from the pool.
    NUV_TRY(packets.check_song_tables());
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return packets.song_packet(*conn, song, selection);
}

// Replies with the texts that similar_songs returns, and only once the commit has succeeded. An
// error at any earlier step returns with the transaction uncommitted.
CatalogResult<std::vector<std::string>> save_song_packet(Backend& backend, std::int64_t song,
                                                         std::string_view channel,
                                                         std::span<const std::int64_t> similar,
                                                         std::string_view updater) {
    Packets packets(backend);
    NUV_TRY(packets.check_song_tables());
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    // `text` is the selected channel's own acronym, or empty when the selection has no channel. It
    // is passed beside the reference channel list, which is the same list that song_packet reads
    // pairs with.
    const std::string text = channel_text(selection);
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    // The head song is counted inside the transaction, before the pairs are touched, so a song
    // that has been deleted meanwhile gives a message instead of pairs without a head.
    const auto heads = NUV_TRY(conn.query_i64("SELECT COUNT(*) FROM " + packets.quoted("songs") + " WHERE ID=?", {song}));
    if (heads.value_or(0) == 0) return fail(CatalogError::composed("la canzone di testa non c'è più"));
    std::vector<std::string> kept = NUV_TRY(sheet_db::similar_songs(conn, packets.sql_name("song_packet"),
                                                                    packets.sql_name("songs"), similar, text, song,
                                                                    sheet_db::ref_songs_channel(selection.channel)));
    // The stamps come after the pairs and before the commit; moved below it, they would fall
    // outside the transaction.
    NUV_TRY(touch_packet_table(conn, packets.sql_name("song_packet"), text, updater));
    NUV_TRY(transaction.commit());
    return kept;
}

CatalogResult<std::optional<ArtistPacket>> read_artist_packet(Backend& backend, std::int64_t id,
                                                              std::string_view channel) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return Packets(backend).artist_packet(*conn, id, selection);
}

// Merges the artists of songs, limited to the channel where a condition exists, with those of
// songs_artist, which are not limited by channel. A missing table is left out of the union, and
// with neither table the list is empty and no connection is taken.
CatalogResult<std::vector<std::string>> artist_names(Backend& backend, std::string_view channel) {
    Packets packets(backend);
    std::vector<std::string> selects;
    std::vector<domain::Value> values;
    if (backend.has_table("songs")) {
        const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
        std::string select = "SELECT DISTINCT Artist AS A FROM " + packets.quoted("songs");
        if (const auto condition = channel_condition(selection, "songs")) {
            select += " WHERE " + condition->sql;
            // The bound values belong to the songs SELECT, the one part of the union with
            // placeholders. Another SELECT with placeholders would have to add its values in the
            // order of the selects.
            values.insert(values.end(), condition->values.begin(), condition->values.end());
        }
        selects.push_back(std::move(select));
    }
    if (backend.has_table("songs_artist")) selects.push_back("SELECT DISTINCT Artist AS A FROM " + packets.quoted("songs_artist"));
    std::vector<std::string> names;
    if (selects.empty()) return names;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query("SELECT DISTINCT A FROM (" + domain::join_all(selects, " UNION ") +
                                            ") x ORDER BY A",
                                        db::params_of(values)));
    for (db::Row row : rows) {
        const std::string name = text_at(row, 0);
        const std::string_view trimmed = domain::trim_white_space(name);
        if (trimmed.empty()) continue;
        // Cuts white space at the end but keeps it at the start: in "  Abc " the trimmed view
        // starts at 2 and is 3 long, so the first 5 characters stay, "  Abc".
        const std::string kept(name.substr(0, static_cast<std::size_t>(trimmed.data() + trimmed.size() - name.data())));
        // SQL's DISTINCT ran before the cut, so names differing in trailing space or in ASCII
        // letter case can still repeat here. The first in the query's order wins.
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& other) { return domain::equals_ascii_ci(other, kept); });
        if (!known) names.push_back(kept);
    }
    return names;
}

// Saves one row per value, reusing the rows the packet already has, and returns the packet's ID.
// The channel stored in `packet` is not used: a new packet takes its channel from the selection
// and an existing one keeps the channel of its rows.
CatalogResult<std::int64_t> save_artist_packet(Backend& backend, const ArtistPacket& packet,
                                               std::string_view channel, std::string_view updater) {
    Packets packets(backend);
    if (!backend.has_table("artist_packet")) return fail(CatalogError::unknown_table("artist_packet"));
    auto checked = validate_artist_packet(packet);
    if (!checked) return fail(CatalogError::composed(std::move(checked).error()));
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());

    std::string packet_channel;
    std::vector<std::int64_t> stored;
    std::optional<std::int64_t> id;
    if (!packet.id) {
        if (selection.channel) {
            packet_channel = selection.channel->acronym;
            // A non-empty RefChannel_Songs replaces the channel's own acronym, so a new packet is
            // stored under the reference channel. Without a selected channel the text stays empty.
            if (auto ref = ref_setting(*selection.channel, "RefChannel_Songs"); ref && !ref->empty())
                packet_channel = std::move(*ref);
        }
    } else {
        // Fills `stored` with the packet's present row IDs, which the duplicate test and the row
        // reuse below depend on. For a new packet it stays empty.
        const auto current = NUV_TRY(packets.artist_packet(*pooled, *packet.id, selection, &stored));
        if (!current) return fail(CatalogError::composed("il pacchetto non c'è più: qualcuno l'ha cancellato"));
        packet_channel = current->channel;
        id = packet.id;
    }

    const std::string table = packets.quoted("artist_packet");
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    // An artist may have one packet per channel, compared without regard to letter case. The
    // packet's own rows are excluded, or saving it again under the same name would be refused. The
    // test must come before the inserts, which would otherwise count as duplicates themselves.
    std::string duplicate = "SELECT COUNT(*) FROM " + table + " WHERE Channel=? AND UPPER(Artist)=UPPER(?)";
    if (!stored.empty()) duplicate += " AND ID NOT IN (" + db::join_ids(stored) + ")";
    if (NUV_TRY(conn.query_i64(duplicate, {packet_channel, checked->artist})).value_or(0) > 0)
        return fail(CatalogError::composed("Artista già inserito"));
    // Values are matched to stored rows by position. With rows 4, 7, 9 and two values, 4 and 7 are
    // updated and 9 is deleted below; with row 4 and three values, 4 is updated and two rows are
    // inserted. Updates write the artist too, because a row left with the old name would drop out
    // of the packet.
    for (std::size_t i = 0; i < checked->values.size(); ++i) {
        const std::string& value = checked->values[i];
        if (i < stored.size()) {
            NUV_TRY(conn.execute("UPDATE " + table + " SET Channel=?,Artist=?,Value=? WHERE ID=?",
                                 {packet_channel, checked->artist, value, stored[i]}));
            continue;
        }
        NUV_TRY(conn.execute("INSERT INTO " + table + " (Channel,Artist,Value) VALUES (?,?,?)",
                             {packet_channel, checked->artist, value}));
        // Asked right after the first insert and on the same connection, since LAST_INSERT_ID
        // belongs to the connection and moves with later inserts. A new packet is thus known by
        // its first row.
        if (!id) id = NUV_TRY(conn.query_i64("SELECT LAST_INSERT_ID()")).value_or(0);
    }
    // The test also avoids an empty ID list, as IN () is not valid in MySQL.
    if (stored.size() > checked->values.size()) {
        const std::span<const std::int64_t> left(stored.begin() + static_cast<std::ptrdiff_t>(checked->values.size()),
                                                 stored.end());
        NUV_TRY(conn.execute("DELETE FROM " + table + " WHERE ID IN (" + db::join_ids(left) + ")"));
    }
    NUV_TRY(touch_packet_table(conn, packets.sql_name("artist_packet"), packet_channel, updater));
    NUV_TRY(transaction.commit());
    // Holds a value here: an existing packet set it from its own id, and a new one has at least
    // one value, so the first insert set it.
    return *id;
}

// Failures before the loop, such as an unknown table or no connection, are returned as errors. A
// failure on one packet is instead reported in `stopped_by` of a successful result, so callers
// must look at both.
CatalogResult<PacketsDeleted> delete_packets(Backend& backend, TableRef table,
                                             std::span<const std::int64_t> ids, std::string_view channel,
                                             std::string_view updater) {
    NUV_TRY(check_table(backend.tables(), table));
    Packets packets(backend);
    const std::string name(table.name());
    const std::string sql_table = packets.sql_name(name);
    const std::string quoted = db::quote_ident(sql_table);
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    const std::string text = channel_text(selection);
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Connection& conn = *pooled;
    PacketsDeleted result;
    DeleteOutcome& outcome = result.outcome;

    // One packet, in its own transaction: what it deleted is kept whatever comes after.
    const auto delete_song_packet = [&](std::int64_t id) -> CatalogResult<void> {
        const auto record = NUV_TRY(packets.song_packet(conn, id, selection));
        // The text shown in the log and in a refusal; a song missing from songs is described by
        // its ID.
        const std::string description =
            record ? title_and_artist(record->song.title, record->song.artist) : std::to_string(id);
        db::Transaction transaction = NUV_TRY(db::Transaction::begin(conn));
        // Removes the song from both sides: the pairs it heads and those where it is the similar
        // song of another head. Only pairs stored under the selection's own channel text go, even
        // though reading may use reference channels.
        const std::uint64_t deleted = NUV_TRY(
            conn.execute("DELETE FROM " + quoted + " WHERE Channel=? AND (IdSongOrigin=? OR IdSongSimilar=?)",
                         {text, id, id}));
        // Counted across channels after the delete, so pairs still headed by this song are stored
        // under another channel text. This tells a refusal from a song that simply had no packet.
        const auto remaining = NUV_TRY(conn.query_i64("SELECT COUNT(*) FROM " + quoted + " WHERE IdSongOrigin=?", {id}));
        if (deleted > 0) NUV_TRY(touch_packet_table(conn, sql_table, text, updater));
        NUV_TRY(transaction.commit());
        // The outcome is filled after the commit, so it doesn't list a deletion that failed to
        // commit. With nothing deleted and nothing remaining, the ID is passed over silently.
        if (deleted > 0) {
            outcome.deleted.push_back(id);
            outcome.log.push_back({text,
                                   "Record deleted : " + sql_table + " IdSongOrigin=" + std::to_string(id) + " (" +
                                       description + ")",
                                   kDeletedLogKind});
        } else if (remaining.value_or(0) > 0) {
            outcome.refused.push_back({description, std::string(kOtherChannel), id});
        }
        return {};
    };
    const auto delete_artist_packet = [&](std::int64_t id) -> CatalogResult<void> {
        std::vector<std::int64_t> rows;
        const auto packet = NUV_TRY(packets.artist_packet(conn, id, selection, &rows));
        // A packet already gone is not an error. If rows 4 and 7 belong to one packet and both IDs
        // are asked for, 4 removes the two rows and 7 finds nothing, so `deleted` lists 4 alone.
        // The test on `rows` keeps an empty list out of the IN below.
        if (!packet || rows.empty()) return {};
        db::Transaction transaction = NUV_TRY(db::Transaction::begin(conn));
        NUV_TRY(conn.execute("DELETE FROM " + quoted + " WHERE ID IN (" + db::join_ids(rows) + ")"));
        // Stamps the channel the rows were stored under, which can differ from the selected one.
        NUV_TRY(touch_packet_table(conn, sql_table, packet->channel, updater));
        NUV_TRY(transaction.commit());
        outcome.deleted.push_back(id);
        outcome.log.push_back({packet->channel,
                               "Record deleted : " + sql_table + " Artist=" + packet->artist + " (" +
                                   std::to_string(rows.size()) + " righe)",
                               kDeletedLogKind});
        return {};
    };

    // The packets share one connection, so they run one after another, with each transaction ended
    // before the next begins. The first error ends the loop and leaves the remaining IDs untried.
    for (std::int64_t id : ids) {
        auto done = name == "song_packet" ? delete_song_packet(id) : delete_artist_packet(id);
        if (!done) {
            result.stopped_by = std::move(done).error();
            break;
        }
    }
    return result;
}

}  // namespace nuv::catalog::mysql::packet_db

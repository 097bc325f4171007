/*
 * Reads play history and artist links by building statements out of BoundSql pieces, each of which
 * carries its text together with its values. play_history makes one SELECT for each source asked
 * for, joins them and sorts the result by start time. The two artist readers go through the link
 * table between songs and artists, one from a song to related songs, the other from many songs to
 * their artists. Failed statements are passed to the caller, except in scheduler_color_timespan,
 * which answers with a default instead.
 */
#include "catalog/mysql/history_db/history_reads.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/artist_condition.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::mysql::history_db {

namespace history_reads {
namespace {

constexpr std::int64_t kDefaultColorTimespan = 15;

// Placeholders are matched by position, so a piece must have as many values as question marks, and
// pieces must be appended in the order in which they stand in the statement.
db::BoundSql bound(std::string sql, std::vector<domain::Value> values) { return {std::move(sql), std::move(values)}; }

domain::Value day_value(const domain::Date& day) {
    return domain::Value::text(db::format_date(day));
}

// "(?,?,...)" of the texts, bound.
db::BoundSql text_list(std::span<const std::string> texts) {
    // The text list must not be empty, since "()" is not valid after IN. The separator depends on
    // the values already added: three texts give "(?,?,?)".
    db::BoundSql list{"(", {}};
    for (const std::string& text : texts) {
        list.sql += list.values.empty() ? "?" : ",?";
        list.values.push_back(domain::Value::text(text));
    }
    list.sql += ')';
    return list;
}

// The rows of the history's element, or of its artists, for a row alias and the alias of the
// element's own row.
db::BoundSql subject_condition(const PlayHistoryQuery& query, std::string_view row, std::string_view element) {
    // ArtistsOrElement looks only at the first artist to decide. An empty list, or a list that
    // begins with an empty name, falls back to the element's ID. The subject Artists takes the
    // artist condition whatever the list holds.
    const bool by_artists =
        query.subject == HistorySubject::Artists ||
        (query.subject == HistorySubject::ArtistsOrElement && !query.artists.empty() && !query.artists.front().empty());
    if (by_artists) return artist_condition(query.artists, query.song_ids, element, row);
    return bound(fmt::format("{}.ID_Element=?", row), {domain::Value::integer(query.element_id)});
}

// Brings its own leading " AND ", so it can follow a finished condition, and adds nothing when no
// day is excluded. When a day is given, a row whose DT_Element is NULL is left out as well,
// because the comparison is then unknown.
db::BoundSql excluded_day(const PlayHistoryQuery& query, std::string_view row) {
    if (!query.exclude_date) return {};
    return bound(fmt::format(" AND {}.DT_Element<>?", row), {day_value(*query.exclude_date)});
}

// Where the scheduled rows begin when both sources are asked for: after the channel's last
// row on air, so that no play counts twice. Nothing when the channel has none.
CatalogResult<db::BoundSql> after_last_on_air(db::Connection& conn, const std::string& transmitted,
                                              std::string_view channel) {
    // Looks at the channel's last row whatever its element or table, because the border between
    // aired and planned belongs to the whole channel. If that row is on 10 March with RunTime
    // 3600, a planned row of 10 March needs a RunTime above 3600, and a row of 11 March counts
    // with any RunTime.
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT DT_Element, RunTime FROM " + transmitted + " WHERE Channel=? ORDER BY DT_Element DESC, RunTime DESC LIMIT 1",
        {channel}));
    if (!rows.next()) return db::BoundSql{};
    const auto day = db::column_datetime(rows.row(), "DT_Element");
    if (!day) return db::BoundSql{};
    const domain::Value date = domain::Value::text(db::format_date(*day));
    // The alias c is fixed in this text, so the piece fits only a SELECT that names the playlist
    // table c. The date is bound twice, once for the later days and once for the same day.
    return bound(" AND (c.DT_Element>? OR (c.DT_Element=? AND c.RunTime>?))",
                 {date, date, domain::Value::integer(db::column_i64(rows.row(), "RunTime"))});
}

}  // namespace

}  // namespace history_reads

// Collects up to two SELECTs in parts. Each is built in the same order: source table and element,
// excluded day, then the subject; the scheduled one also takes the continuation point before the
// subject.
CatalogResult<std::vector<PlayHistoryRecord>> play_history(Backend& backend, const PlayHistoryQuery& query) {
    using namespace history_reads;
    std::vector<PlayHistoryRecord> plays;
    const std::string& prefix = backend.prefix();
    if (!backend.has_table(query.table)) return plays;
    // The unquoted name is kept because it is also the value compared with Table_Element, which
    // holds the table's full name with the prefix.
    const std::string element_name = plain_sql_name(prefix, query.table.name());
    const std::string element_table = db::quote_ident(element_name);
    const bool has_transmitted = backend.has_table("transmitted");
    const bool has_playlist = backend.has_table("playlist");
    const std::string transmitted = db::quote_ident(plain_sql_name(prefix, "transmitted"));

    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    std::vector<db::BoundSql> parts;
    // When query.only is empty, this test and the one for Scheduled rows below both hold, so both
    // sources are read. A set value leaves out the other source.
    if (has_transmitted && query.only != HistorySource::Scheduled) {
        // Both SELECTs must give the same columns in the same order, because UNION ALL matches
        // them by position. The LEFT JOIN keeps a play whose element row is gone; its title and
        // artist are then NULL and are read as empty text.
        db::BoundSql part = bound(
            "SELECT a.DT_StartAt AS At, b.Title AS Title, b.Artist AS Artist, CAST(a.ID_Element AS SIGNED) AS Id, "
            "'T' AS Kind, 1 AS Filter FROM " + transmitted + " a LEFT JOIN " + element_table +
                " b ON b.ID=a.ID_Element WHERE a.Channel=? AND a.Table_Element=?",
            {domain::Value::text(query.channel), domain::Value::text(element_name)});
        part += excluded_day(query, "a");
        part += bound(" AND ", {});
        part += subject_condition(query, "a", "b");
        parts.push_back(std::move(part));
    }
    if (has_playlist && query.only != HistorySource::Transmitted) {
        db::BoundSql continuation;
        // Needed only when both sources are read. With Scheduled alone, planned rows are returned
        // even if they lie before the last row on air.
        if (!query.only && has_transmitted) continuation = NUV_TRY(after_last_on_air(*conn, transmitted, query.channel));
        // NOT c.Errors also drops a row whose Errors is NULL, since the negation of NULL is not
        // true.
        db::BoundSql part = bound(
            "SELECT c.DT_StartAt AS At, d.Title AS Title, d.Artist AS Artist, CAST(c.ID_Element AS SIGNED) AS Id, "
            "'S' AS Kind, CAST(c.ID_Filter AS SIGNED) AS Filter FROM " +
                db::quote_ident(plain_sql_name(prefix, "playlist")) + " c LEFT JOIN " + element_table +
                " d ON d.ID=c.ID_Element WHERE c.Channel=? AND NOT c.Errors AND c.Table_Element=?",
            {domain::Value::text(query.channel), domain::Value::text(element_name)});
        part += excluded_day(query, "c");
        part += continuation;
        part += bound(" AND ", {});
        part += subject_condition(query, "c", "d");
        parts.push_back(std::move(part));
    }
    if (parts.empty()) return plays;
    // UNION ALL keeps two plays that are alike in every column, where a plain UNION would merge
    // them. The ORDER BY stands after the last part and so sorts the joined result. With one part
    // there is no union, and the same aliases still serve the reads below.
    db::BoundSql statement = db::join(parts, " UNION ALL ");
    statement.sql += " ORDER BY At";
    db::Rows rows = NUV_TRY(conn->query(statement.sql, statement.params()));
    const db::ColumnRef at = rows.column("At");
    const db::ColumnRef kind = rows.column("Kind");
    const db::ColumnRef id = rows.column("Id");
    const db::ColumnRef title = rows.column("Title");
    const db::ColumnRef artist = rows.column("Artist");
    const db::ColumnRef filter = rows.column("Filter");
    for (db::Row row : rows) {
        const auto start = db::column_datetime(row, at);
        if (!start) continue;
        PlayHistoryRecord play;
        play.at = *start;
        if (const std::string text = db::column_text(row, kind).value_or(""); !text.empty()) play.kind = text.front();
        play.id = db::column_i64(row, id);
        play.title = db::column_text(row, title).value_or("");
        play.artist = db::column_text(row, artist).value_or("");
        play.filter = db::column_i64(row, filter);
        plays.push_back(std::move(play));
    }
    return plays;
}

// Works in two steps: the artists stored for the song, then the songs that have one of those names
// or the given one. If song 7 has the rows "A" and "B" and the given artist is "A & B", the second
// step looks for three names, while the artists returned are only "A" and "B".
CatalogResult<ArtistSongs> songs_sharing_artists(Backend& backend, std::string_view channel, std::int64_t song_id,
                                                 std::string_view artist) {
    ArtistSongs shared;
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("songs") ||
        !backend.has_table("songs_artist"))
        return shared;
    const std::string artists_table = db::quote_ident(plain_sql_name(prefix, "songs_artist"));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    {
        // The enclosing block ends this result before the same connection runs the next statement.
        db::Rows rows = NUV_TRY(conn->query("SELECT ARTIST FROM " + artists_table + " WHERE IDSONG=?", {song_id}));
        const db::ColumnRef name = rows.column("ARTIST");
        for (db::Row row : rows) {
            std::string text = db::column_text(row, name).value_or("");
            if (std::find(shared.artists.begin(), shared.artists.end(), text) == shared.artists.end())
                shared.artists.push_back(std::move(text));
        }
    }
    // Songs may be borrowed from another channel, so the search uses that channel's code, and the
    // channel's own when there is no reference.
    const std::string code = backend.ref_channel(channel, "songs").value_or(std::string(channel));
    // Starting with the given artist means the IN list has at least one entry, even for a song
    // without stored artists. A name that appears twice does no harm in IN.
    std::vector<std::string> names{std::string(artist)};
    names.insert(names.end(), shared.artists.begin(), shared.artists.end());
    // DISTINCT is needed because a song that matches through two artists is joined twice. The
    // condition on b.ARTIST drops songs without an artist row, despite the LEFT JOIN.
    db::BoundSql statement{"SELECT DISTINCT CAST(a.ID AS SIGNED) AS ID FROM " +
                               db::quote_ident(plain_sql_name(prefix, "songs")) + " a LEFT JOIN " + artists_table +
                               " b ON a.ID=b.IDSONG WHERE b.ARTIST IN ",
                           {}};
    statement += history_reads::text_list(names);
    // Songs with an empty Channel are shared by the channels and match for any code.
    statement += history_reads::bound(" AND (a.Channel='' OR a.Channel=?) ORDER BY ID", {domain::Value::text(code)});
    db::Rows rows = NUV_TRY(conn->query(statement.sql, statement.params()));
    const db::ColumnRef id = rows.column("ID");
    for (db::Row row : rows) {
        const std::int64_t value = db::column_i64(row, id);
        if (std::find(shared.song_ids.begin(), shared.song_ids.end(), value) == shared.song_ids.end())
            shared.song_ids.push_back(value);
    }
    return shared;
}

// A song without artist rows has no entry in the map, so callers must look it up rather than
// expect an empty list. A repeated id only repeats a placeholder and does not double the artists.
CatalogResult<std::map<std::int64_t, std::vector<std::string>>> artists_by_song(
    Backend& backend, std::span<const std::int64_t> song_ids) {
    std::map<std::int64_t, std::vector<std::string>> artists;
    if (song_ids.empty() || !backend.has_table("songs_artist")) return artists;
    db::BoundSql statement{"SELECT CAST(IDSONG AS SIGNED) AS IDSONG, ARTIST FROM " +
                               db::quote_ident(plain_sql_name(backend.prefix(), "songs_artist")) + " WHERE IDSONG IN (",
                           {}};
    for (const std::int64_t id : song_ids) {
        statement.sql += statement.values.empty() ? "?" : ",?";
        statement.values.push_back(domain::Value::integer(id));
    }
    // The stored order of a song's artists is the order of their rows.
    statement.sql += ") ORDER BY IDSONG, ID";
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(statement.sql, statement.params()));
    const db::ColumnRef song = rows.column("IDSONG");
    const db::ColumnRef name = rows.column("ARTIST");
    for (db::Row row : rows)
        artists[db::column_i64(row, song)].push_back(db::column_text(row, name).value_or(""));
    return artists;
}

std::int64_t scheduler_color_timespan(Backend& backend, std::string_view channel) {
    constexpr std::int64_t kDefault = history_reads::kDefaultColorTimespan;
    const auto selection = resolve_channel(backend.channels(), channel);
    if (!selection || !selection->channel) return kDefault;
    const std::string table = plain_sql_name(backend.prefix(), "channel");
    // Checked first, because a statement that names an absent column would fail.
    if (!table_has_column(backend, table, "SchedulerColorTimespan")) return kDefault;
    // The function returns a plain number and has no way to report an error, so the results of
    // acquire and query are tested by hand instead of with NUV_TRY.
    auto conn = backend.pool().acquire();
    if (!conn) return kDefault;
    auto rows = (*conn)->query("SELECT SchedulerColorTimespan FROM " + db::quote_ident(table) + " WHERE ID=?",
                               {selection->channel->id});
    if (!rows || !rows->next()) return kDefault;
    return db::column_i64(rows->row(), "SchedulerColorTimespan");
}

}  // namespace nuv::catalog::mysql::history_db

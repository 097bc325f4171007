/*
 * Reads one element and the rows that belong to it into a single ElementRecord. read_element
 * settles the table and the channel, then an ElementReading does its reads one after another on
 * one connection, inside one transaction. The element's own row comes first, and without it
 * nothing else is read. Each later step fills its own list in the shared record and leaves it
 * empty when the element's table has no such list or the backend lacks the table. A database error
 * in one step gives up the whole record.
 */
#include "catalog/mysql/sheet_db/element_reader.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/cell_value.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/songs_channels.hpp"
#include "catalog/sheet/period_texts.hpp"
#include "catalog/sheet/sheet_tables.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/date.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

namespace nuv::catalog::mysql::sheet_db {

namespace {

// "%Y-%m-%d" at the start of a stored date's text; none for a shorter or other text.
std::optional<domain::Date> leading_date(std::string_view text) {
    // The length test comes first so that positions 4 and 7 exist. "2024-03-15 08:00:00" gives 15
    // March 2024, the rest being ignored; "2023-02-30" has the right shape but is no valid date
    // and gives none.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Signs and spaces are refused like other characters that are not digits. At most four digits
    // are read, so the int cannot overflow.
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (char c : text.substr(at, length)) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    // The validity check also makes the casts below lossless: a valid month and day fit in eight
    // bits.
    if (!year || !month || !day || !domain::is_valid_date(*year, *month, *day)) return std::nullopt;
    return domain::Date{*year, static_cast<std::uint8_t>(*month), static_cast<std::uint8_t>(*day)};
}

// Keeps the order of `columns`, which row_values relies on when it pairs cell i with column i.
std::string select_list(std::span<const db::schema::ColumnDef> columns) {
    std::string list;
    for (const db::schema::ColumnDef& column : columns) {
        if (!list.empty()) list += ',';
        list += db::quote_ident(column.name);
    }
    return list;
}

// Good for one reading: run moves the record out at its end, so a second call would start from a
// moved-from record. The backend is held by reference and must outlive the object.
class ElementReading {
public:
    ElementReading(Backend& backend, TableRef table, std::int64_t id, ChannelSelection channel)
        : backend_(backend),
          table_(table),
          sql_table_(plain_sql_name(backend.prefix(), table.name())),
          id_(id),
          channel_(channel) {}

    CatalogResult<std::optional<ElementRecord>> run();

private:
    CatalogResult<bool> read_row(db::Connection& conn);
    CatalogResult<void> read_artists(db::Connection& conn);
    CatalogResult<void> read_events(db::Connection& conn);
    CatalogResult<void> read_segments(db::Connection& conn);
    CatalogResult<void> read_scheduling(db::Connection& conn);
    CatalogResult<void> read_packets(db::Connection& conn);

    std::string quoted(std::string_view table) const { return table_sql_name(backend_.prefix(), table); }

    Backend& backend_;
    const TableRef table_;
    // Kept without quotes because read_events also binds it as a value, to match TABLE_ELEMENT;
    // statements that use it as a table name quote it on the spot.
    const std::string sql_table_;  // unquoted
    const std::int64_t id_;
    const ChannelSelection channel_;
    ElementRecord record_;
};

// The element's row, within the channel's view when the table has a channel.
CatalogResult<bool> ElementReading::read_row(db::Connection& conn) {
    // The columns are asked of the database, so the record holds what the table has there, not a
    // fixed list.
    const std::vector<db::schema::ColumnDef> columns = NUV_TRY(db::schema::show_columns(conn, sql_table_));
    db::BoundSql select{"SELECT " + select_list(columns) + " FROM " + db::quote_ident(sql_table_) + " WHERE ID=?",
                        {domain::Value::integer(id_)}};
    // Without that column the condition would make the statement fail. An element outside the
    // channel's view finds no row and so looks the same as a missing one. The condition's values
    // follow the ID, as its question marks do.
    if (db::schema::find_column(columns, "channel")) {
        if (auto condition = channel_condition(channel_, table_)) {
            select.sql += " AND ";
            select += *condition;
        }
    }
    db::Rows rows = NUV_TRY(conn.query(select.sql, select.params()));
    if (!rows.next()) return false;
    record_.values = row_values(rows.row(), columns);
    return true;
}

CatalogResult<void> ElementReading::read_artists(db::Connection& conn) {
    const auto list = sheet::artist_list(table_);
    if (!list || !backend_.has_table(list->table)) return {};
    // By ID, the artists come back in the order write_artists stored them; songs_artist comes back
    // sorted by name instead. A NULL name becomes an empty entry and is not skipped.
    const std::string order = list->table == "songs_artist" ? " ORDER BY Artist" : " ORDER BY ID";
    db::Rows rows = NUV_TRY(conn.query("SELECT " + db::quote_ident(list->column) + " FROM " + quoted(list->table.name()) +
                                           " WHERE " + db::quote_ident(list->key) + "=?" + order,
                                       {id_}));
    for (db::Row row : rows) record_.artists.push_back(db::column_text(row, db::ColumnRef(0)).value_or(""));
    return {};
}

CatalogResult<void> ElementReading::read_events(db::Connection& conn) {
    if (!sheet::has_sheet(table_) || !backend_.has_table("events")) return {};
    // One events table serves several element tables, and the same ID can occur in more than one
    // of them, so the owner is matched by table name and ID together.
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT * FROM " + quoted("events") + " WHERE TABLE_ELEMENT=? AND ID_ELEMENT=? ORDER BY ID", {sql_table_, id_}));
    // SELECT * promises no column order, so positions are looked up by name, once before the loop
    // and not for each row.
    const auto column = [&rows](std::string_view name) { return rows.column(name); };
    const db::ColumnRef item = column("Item"), param = column("Param"), type = column("EventType"),
                        time_ref = column("TimeRef"), start = column("TimeStart"), end = column("TimeEnd"),
                        duration = column("Duration"), enter = column("TimeEnter"), exit = column("TimeExit"),
                        show = column("TimeShow"), x = column("PosX"), y = column("PosY"), segment = column("Segment"),
                        destination = column("Destination"), enable = column("Enable"), loop = column("EventLoop"),
                        hide = column("Hide");
    for (db::Row row : rows) {
        const auto number = [&row](db::ColumnRef ref) { return db::column_i64(row, ref); };
        // The values are given by position and must follow the field order of ElementEvent; two
        // swapped numbers would still compile. The last three are flags, set by any number other
        // than zero.
        record_.events.push_back(ElementEvent{
            db::column_text(row, item).value_or(""), db::column_text(row, param).value_or(""), number(type),
            number(time_ref), number(start), number(end), number(duration), number(enter), number(exit),
            number(show), number(x), number(y), number(segment), number(destination), number(enable) != 0,
            number(loop) != 0, number(hide) != 0});
    }
    return {};
}

CatalogResult<void> ElementReading::read_segments(db::Connection& conn) {
    const auto segments = catalog::segments_table(table_);
    if (!segments || !backend_.has_table(*segments)) return {};
    const std::string sql_segments = plain_sql_name(backend_.prefix(), segments->name());
    const std::vector<db::schema::ColumnDef> columns = NUV_TRY(db::schema::show_columns(conn, sql_segments));
    // ID settles the order of rows with the same segment number: segments 2, 1, 1 with IDs 10, 12,
    // 11 are read as 11, 12, 10.
    db::Rows rows = NUV_TRY(conn.query("SELECT " + select_list(columns) + " FROM " + db::quote_ident(sql_segments) +
                                           " WHERE ID_ELEMENT=? ORDER BY Segment,ID",
                                       {id_}));
    for (db::Row row : rows) record_.segments.push_back(row_values(row, columns));
    return {};
}

CatalogResult<void> ElementReading::read_scheduling(db::Connection& conn) {
    if (table_ != "commercials" || !backend_.has_table("commercials_scheduling")) return {};
    // The dates are fetched as text for leading_date, which turns a NULL, read as an empty text,
    // into no date. The cells are used by position below, so a change to this column list must be
    // carried over there.
    db::Rows rows = NUV_TRY(
        conn.query("SELECT CAST(DateStart AS CHAR) AS DateStart,CAST(DateEnd AS CHAR) AS DateEnd,Days,TimeList,Priority "
                   "FROM " + quoted("commercials_scheduling") + " WHERE IDCOMMERCIAL=? ORDER BY ID",
                   {id_}));
    for (db::Row row : rows) {
        const auto text = [&row](std::size_t position) { return db::column_text(row, db::ColumnRef(position)).value_or(""); };
        record_.scheduling.push_back(SchedulePeriod{sheet::parse_time_list(text(3)),
                                                    db::column_i64(row, db::ColumnRef(4)), leading_date(text(0)),
                                                    leading_date(text(1)), sheet::parse_day_flags(text(2))});
    }
    // A missing date sorts before every real one, and the stable sort keeps ID order among equal
    // dates. With equal ends, ID 1 starting 2024-05-01, ID 2 without a start and ID 3 starting
    // 2024-05-01 come out as 2, 1, 3.
    std::stable_sort(record_.scheduling.begin(), record_.scheduling.end(),
                     [](const SchedulePeriod& a, const SchedulePeriod& b) {
                         return std::tie(a.date_start, a.date_end) < std::tie(b.date_start, b.date_end);
                     });
    return {};
}

// The songs of the song's packet in the channel's view, each once.
CatalogResult<void> ElementReading::read_packets(db::Connection& conn) {
    if (table_ != "songs" || !backend_.has_table("song_packet")) return {};
    const db::BoundSql channels = db::sql_in_condition("p.Channel", ref_songs_channel(channel_.channel));
    // The origin's ID goes first because its question mark stands before those of the channel
    // list.
    std::vector<db::Param> params = {id_};
    for (const db::Param& param : channels.params()) params.push_back(param);
    // The LEFT JOIN keeps a packet entry whose song no longer exists, with empty texts and year 0;
    // an inner join would drop it.
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT CAST(p.IdSongSimilar AS SIGNED) AS ID,IFNULL(s.Title,'') AS Title,IFNULL(s.Artist,'') AS Artist,"
        "IFNULL(s.Album,'') AS Album,CAST(IFNULL(s.Year,0) AS SIGNED) AS Year,IFNULL(s.Code,'') AS Code,"
        "p.Channel AS PacketChannel FROM " + quoted("song_packet") + " p LEFT JOIN " + db::quote_ident(sql_table_) +
            " s ON s.ID=p.IdSongSimilar WHERE p.IdSongOrigin=? AND " + channels.sql + " ORDER BY p.ID",
        params));
    for (db::Row row : rows) {
        const auto text = [&row](std::size_t position) { return db::column_text(row, db::ColumnRef(position)).value_or(""); };
        PacketSong song{db::column_i64(row, db::ColumnRef(0)), text(1), text(2), text(3),
                        db::column_i64(row, db::ColumnRef(4)), text(5), text(6)};
        // A song can have rows for more than one channel. The one with the lowest packet ID is
        // kept and its PacketChannel with it: rows 3 and 9 for the same song leave the channel of
        // row 3.
        const bool listed = std::any_of(record_.packets.begin(), record_.packets.end(),
                                        [&](const PacketSong& known) { return known.id == song.id; });
        if (!listed) record_.packets.push_back(std::move(song));
    }
    return {};
}

CatalogResult<std::optional<ElementRecord>> ElementReading::run() {
    // Declared before the transaction so that it is destroyed after it: the transaction has ended
    // by the time the connection goes back to the pool.
    db::PooledConnection pooled = NUV_TRY(backend_.pool().acquire());
    db::Transaction snapshot = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = snapshot.connection();
    // Leaving without a commit loses nothing, as these steps only read.
    if (!NUV_TRY(read_row(conn))) return std::optional<ElementRecord>();
    NUV_TRY(read_artists(conn));
    NUV_TRY(read_events(conn));
    NUV_TRY(read_segments(conn));
    NUV_TRY(read_scheduling(conn));
    NUV_TRY(read_packets(conn));
    NUV_TRY(snapshot.commit());
    return std::optional<ElementRecord>(std::move(record_));
}

}  // namespace

// The row must come from a select over these same columns in this order, as select_list writes it.
// Names are lowered, so look-ups need not know the letter case used in the database.
ColumnValues row_values(const db::Row& row, std::span<const db::schema::ColumnDef> columns) {
    ColumnValues values;
    for (std::size_t i = 0; i < columns.size(); ++i)
        values.insert_or_assign(domain::ascii_lower(columns[i].name), cell_value(row, i, columns[i].type));
    return values;
}

CatalogResult<std::optional<ElementRecord>> read_element(Backend& backend, TableRef table,
                                                         std::int64_t id, std::string_view channel) {
    // Both checks come before run takes a connection, so a refused table or channel costs no query
    // on the element.
    NUV_TRY(check_table(backend.tables(), table));
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    return ElementReading(backend, table, id, selection).run();
}

}  // namespace nuv::catalog::mysql::sheet_db

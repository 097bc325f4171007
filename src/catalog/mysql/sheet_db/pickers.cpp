/*
 * Runs LIKE searches over element tables and turns the rows into records for the pickers and the
 * packets' song search. Both searches resolve the channel and build the pattern before they borrow
 * a pooled connection, and return the first error they meet. Typed text and channel values travel
 * as bound parameters, while table names and the row limit are put into the SQL text. Rows are
 * read back by column alias, so an alias in a SELECT and the name given to the readers must stay
 * the same.
 */
#include "catalog/mysql/sheet_db/pickers.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/songs_channels.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

namespace nuv::catalog::mysql::sheet_db {

namespace {

// A column the result lacks and a NULL both come out as empty text, so one renamed in the SELECT
// alone goes blank without an error.
std::string text_of(const db::Row& row, const db::Rows& rows, std::string_view name) {
    const db::ColumnRef column = rows.column(name);
    return column.found() ? db::column_text(row, column).value_or("") : std::string();
}
std::int64_t number_of(const db::Row& row, const db::Rows& rows, std::string_view name) {
    const db::ColumnRef column = rows.column(name);
    return column.found() ? db::column_i64(row, column) : 0;
}

}  // namespace

// Blank text gives "%%", which LIKE matches against every value but NULL, so an empty search box
// lists elements up to the limit.
std::string contains_pattern(std::string_view text) {
    std::string pattern = "%";
    for (char c : domain::trim_white_space(text)) {
        // The backslash is MySQL's default LIKE escape, so it has to be escaped itself along with
        // the two wildcards.
        if (c == '\\' || c == '%' || c == '_') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

CatalogResult<std::vector<PickElement>> pick_elements(Backend& backend, TableRef table,
                                                      std::string_view channel, std::string_view text,
                                                      std::uint32_t limit) {
    NUV_TRY(check_table(backend.tables(), table));
    const std::string name(table.name());
    const std::string sql_table = plain_sql_name(backend.prefix(), name);
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    const std::string pattern = contains_pattern(text);
    // Decides both whether the count is selected and whether it is read below; the two must agree.
    const bool segments = name == "programs" && backend.has_table("programs_segment");

    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const auto columns = NUV_TRY(db::schema::show_columns(*conn, sql_table));
    // A table without the column gets a constant in its place. The '' also stands in the WHERE
    // clause, so the statement has three pattern placeholders whatever the table.
    const std::string artist = db::schema::find_column(columns, "artist") ? "t.Artist" : "''";
    const std::string duration = db::schema::find_column(columns, "duration") ? "CAST(t.Duration AS SIGNED)" : "0";
    std::string sql = "SELECT CAST(t.ID AS SIGNED) AS ID,t.Code,t.Title," + artist + " AS Artist," + duration +
                      " AS Duration";
    if (segments)
        sql += ",(SELECT COUNT(*) FROM " + db::quote_ident(plain_sql_name(backend.prefix(), "programs_segment")) +
               " s WHERE s.ID_ELEMENT=t.ID) AS Segments";
    sql += " FROM " + db::quote_ident(sql_table) + " t WHERE (t.Title LIKE ? OR t.Code LIKE ? OR " + artist + " LIKE ?)";
    // Placeholders are positional: the patterns for title, code and artist come first, then the
    // values of the channel condition, in the order the SQL is put together.
    std::vector<db::Param> params = {pattern, pattern, pattern};
    // Without a condition the rows of every channel are searched.
    const auto condition = channel_condition(selection, table, "t.channel");
    if (condition) {
        sql += " AND " + condition->sql;
        for (const db::Param& param : condition->params()) params.push_back(param);
    }
    sql += " ORDER BY t.Title LIMIT " + std::to_string(limit);
    db::Rows rows = NUV_TRY(conn->query(sql, params));
    std::vector<PickElement> found;
    for (db::Row row : rows) {
        PickElement element{number_of(row, rows, "ID"),       text_of(row, rows, "Code"),
                            text_of(row, rows, "Title"),      text_of(row, rows, "Artist"),
                            number_of(row, rows, "Duration"), "",
                            std::nullopt};
        // Stays unset for other tables, so "no segments" (0) differs from "not counted".
        if (segments) element.segments = number_of(row, rows, "Segments");
        found.push_back(std::move(element));
    }
    return found;
}

CatalogResult<std::vector<PacketSong>> search_songs(Backend& backend, std::string_view channel,
                                                    std::string_view text, std::uint32_t limit) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    const std::string pattern = contains_pattern(text);
    // Songs are looked for under the channel that ref_songs_channel gives, which need not be the
    // selected one.
    const db::BoundSql channels = db::sql_in_condition("Channel", ref_songs_channel(selection.channel));
    const std::string sql =
        "SELECT CAST(ID AS SIGNED) AS ID,Title,Artist,Album,CAST(Year AS SIGNED) AS Year,Code,'' AS PacketChannel FROM " +
        db::quote_ident(plain_sql_name(backend.prefix(), "songs")) + " WHERE " + channels.sql +
        " AND (Title LIKE ? OR Artist LIKE ? OR Code LIKE ?) ORDER BY Title LIMIT " + std::to_string(limit);
    // The channel condition opens the WHERE clause here, so its values go before the three
    // patterns, the reverse of pick_elements.
    std::vector<db::Param> params = channels.params();
    for (int i = 0; i < 3; ++i) params.emplace_back(pattern);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(sql, params));
    std::vector<PacketSong> songs;
    for (db::Row row : rows)
        songs.push_back({number_of(row, rows, "ID"), text_of(row, rows, "Title"), text_of(row, rows, "Artist"),
                         text_of(row, rows, "Album"), number_of(row, rows, "Year"), text_of(row, rows, "Code"),
                         text_of(row, rows, "PacketChannel")});
    return songs;
}

}  // namespace nuv::catalog::mysql::sheet_db

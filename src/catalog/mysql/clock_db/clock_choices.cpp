/*
 * Gathers the lists offered when a clock is edited, by one query per list on a single pooled
 * connection. clock_choices checks that the tables, and for clips and announces also the columns,
 * are there before it queries them, so a database without them gives an empty list instead of an
 * error. Automations and rules carry an ID and go through id_texts; the other lists are plain
 * texts read by select_texts from a column that must be aliased t. For these, channel_filter
 * supplies the condition on the channel, appended together with its bound parameters.
 */
#include "catalog/mysql/clock_db/clock_choices.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"

namespace nuv::catalog::mysql::clock_db {

namespace {

// The statement must hold exactly one placeholder, for the channel. A NULL text is kept as an
// empty one, because the row's ID still counts; select_texts drops such rows.
CatalogResult<std::vector<IdText>> id_texts(db::Connection& conn, const std::string& sql, std::string_view channel,
                                            std::string_view text_column) {
    db::Rows rows = NUV_TRY(conn.query(sql, {channel}));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef text = rows.column(text_column);
    std::vector<IdText> items;
    items.reserve(rows.size());
    for (db::Row row : rows) items.push_back({db::column_i64(row, id), db::column_text(row, text).value_or("")});
    return items;
}

// The columns of a table; none when the database lacks the table or they cannot be read (as
// for a table without the columns a list needs).
std::vector<db::schema::ColumnDef> columns_of(const Backend& backend, db::Connection& conn, TableRef table) {
    // A failed column query is swallowed here: the caller finds no column in the empty result and
    // skips the list, where passing the error on would lose the other lists too.
    if (!backend.has_table(table)) return {};
    auto columns = db::schema::show_columns(conn, plain_sql_name(backend.prefix(), table.name()));
    return columns ? std::move(columns).value() : std::vector<db::schema::ColumnDef>();
}

}  // namespace

db::BoundSql channel_filter(const Backend& backend, std::string_view channel, TableRef table) {
    const auto selection = resolve_channel(backend.channels(), channel);
    // An acronym that resolves to no channel is compared as plain text, so it matches just the
    // rows stored under that text.
    if (!selection) return db::BoundSql{"channel=?", {domain::Value::text(std::string(channel))}};
    if (auto condition = channel_condition(*selection, table)) return std::move(*condition);
    // No condition means no restriction, but callers append the result straight after WHERE or
    // AND, so it still has to be a valid expression.
    return db::BoundSql{"1=1", {}};
}

CatalogResult<std::vector<std::string>> select_texts(db::Connection& conn, const db::BoundSql& statement) {
    db::Rows rows = NUV_TRY(conn.query(statement.sql, statement.params()));
    const db::ColumnRef t = rows.column("t");
    std::vector<std::string> texts;
    for (db::Row row : rows) {
        // NULL is first made empty, so the one test below drops both.
        std::string text = db::column_text(row, t).value_or("");
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

CatalogResult<ClockChoices> clock_choices(Backend& backend, std::string_view channel) {
    const std::string& prefix = backend.prefix();
    ClockChoices choices;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Automations include the common rows with an empty channel; the rules query below takes the
    // channel's own rows alone.
    if (backend.has_table("automation"))
        choices.automations = NUV_TRY(id_texts(*conn,
                                               "SELECT CAST(ID AS SIGNED) AS ID, Name FROM " +
                                                   table_sql_name(prefix, "automation") +
                                                   " WHERE Channel='' OR Channel=? ORDER BY Name",
                                               channel, "Name"));
    if (backend.has_table("rules"))
        choices.rules = NUV_TRY(id_texts(*conn,
                                         "SELECT CAST(ID AS SIGNED) AS ID, Description FROM " +
                                             table_sql_name(prefix, "rules") +
                                             " WHERE Channel=? ORDER BY Description",
                                         channel, "Description"));
    // SUBSTRING counts from 1: BLOCKBEGIN fills characters 1 to 10 and the separator is the 11th,
    // so "BLOCKBEGIN News" gives "News". A title that ends at the separator gives an empty name,
    // which select_texts leaves out.
    if (backend.has_table("clock_element")) {
        // Title holds "BLOCKBEGIN", one separator and the block's name.
        db::BoundSql blocks{"SELECT DISTINCT SUBSTRING(Title,12) AS t FROM " + table_sql_name(prefix, "clock_element") +
                                " WHERE Table_Element='NOTE' AND Title LIKE 'BLOCKBEGIN%' AND ",
                            {}};
        // The base text ends in AND so that the filter completes it; ORDER BY can only be added
        // after the filter is in.
        blocks += channel_filter(backend, channel, "clock_element");
        blocks.sql += " ORDER BY t";
        choices.block_names = NUV_TRY(select_texts(*conn, blocks));
    }
    const auto clips = columns_of(backend, *conn, "clips");
    // Both columns are needed, GroupName to pick the time signals and Category to list them; a
    // table with just one of them gives no list.
    if (db::schema::find_column(clips, "Category") && db::schema::find_column(clips, "GroupName")) {
        db::BoundSql signals{"SELECT DISTINCT Category AS t FROM " + table_sql_name(prefix, "clips") +
                                 " WHERE UPPER(GroupName)='TIME SIGNAL' AND Category<>'' AND ",
                             {}};
        signals += channel_filter(backend, channel, "clips");
        signals.sql += " ORDER BY Category";
        choices.time_signals = NUV_TRY(select_texts(*conn, signals));
    }
    const auto announces = columns_of(backend, *conn, "announces");
    // The same query runs once per column, each result going to the list its pair points to. A
    // column name cannot be bound as a parameter, so it is spliced in, and it comes only from
    // these two literals.
    for (auto [column, list] : {std::pair{"Category", &choices.announce_categories},
                                std::pair{"GroupName", &choices.announce_groups}}) {
        // Each column is tested by itself, so a table with Category but no GroupName still fills
        // the categories.
        if (!db::schema::find_column(announces, column)) continue;
        db::BoundSql values{std::string("SELECT DISTINCT ") + column + " AS t FROM " +
                                table_sql_name(prefix, "announces") + " WHERE ",
                            {}};
        values += channel_filter(backend, channel, "announces");
        values.sql += std::string(" ORDER BY ") + column;
        *list = NUV_TRY(select_texts(*conn, values));
    }
    return choices;
}

}  // namespace nuv::catalog::mysql::clock_db

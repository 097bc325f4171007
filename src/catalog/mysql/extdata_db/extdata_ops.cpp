/*
 * Looks up, writes and exports catalog rows that are known by a code, an optional track and a
 * channel. The functions that touch a table check it first, and the readers then turn the channel
 * into a condition that they append to their statements. Key lookups go through code_batches, so
 * that a long list of keys becomes several statements of bounded size. A write runs in one
 * transaction: the rows first, then the artists of a song, then the change stamps, each step using
 * the IDs the first one returned. The two exports of changed rows share one function and differ
 * only in the page.
 */
#include "catalog/mysql/extdata_db/extdata_ops.hpp"

#include "catalog/columns/column_model.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/cell_value.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/column_values.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/daily_db/channel_settings.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

namespace nuv::catalog::mysql::extdata_db {

namespace extdata_ops {
namespace {

using extdata::CodeTrack;

// The condition that keeps the channel's rows of the table; none for every channel.
CatalogResult<std::optional<db::BoundSql>> channel_rows(const Backend& backend, TableRef table,
                                                        std::string_view channel) {
    // A channel that cannot be resolved is an error, which is different from an empty result: that
    // one means no restriction. Callers append the condition after " AND " and must add its
    // parameters behind their own.
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    return channel_condition(selection, table);
}

// "`column`=?" per value, joined by ","; the values are bound in the same order.
std::string assignment_list(std::span<const FieldValue> values) {
    // For Title and Year the text is "`Title`=?,`Year`=?". Without values it is empty, which would
    // leave an UPDATE with nothing to set; write_rows skips the statement in that case.
    std::string list;
    for (const FieldValue& value : values) {
        if (!list.empty()) list += ',';
        list.append(db::quote_ident(value.name)).append("=?");
    }
    return list;
}

// The statement as the log shows it, with its values written in.
std::string logged_statement(const std::string& quoted, std::span<const FieldValue> values,
                             const extdata::ExternalRowWrite& request) {
    // One pass fills the parts for both forms, and the request decides which are used. The text is
    // for the log only; write_rows sends the values as bound parameters.
    std::string columns, literals, assignments;
    for (const FieldValue& value : values) {
        // The three texts grow together, so whether the columns are still empty tells for all of
        // them if a comma is needed.
        const std::string_view separator = columns.empty() ? "" : ",";
        columns.append(separator).append(db::quote_ident(value.name));
        literals.append(separator).append(sql_literal(value.value));
        assignments.append(separator).append(db::quote_ident(value.name)).append("=").append(sql_literal(value.value));
    }
    if (request.insert) return fmt::format("INSERT INTO {} ({}) VALUES ({})", quoted, columns, literals);
    // Shows the key the request asked for. The update that runs selects its rows by ID, so the two
    // statements differ in their WHERE part.
    return fmt::format("UPDATE {} SET {} WHERE {}", quoted, assignments,
                       key_condition(request.code, request.track, request.channel, true));
}

// The IDs of the rows a statement selects as its first column, in the rows' order.
CatalogResult<std::vector<std::int64_t>> query_ids(db::Connection& conn, const std::string& sql,
                                                   std::span<const db::Param> params) {
    // Expects the first column to be readable as a signed integer, which is why the statement
    // passed in casts its ID.
    auto rows = NUV_TRY(conn.query(sql, params));
    std::vector<std::int64_t> ids;
    for (db::Row row : rows) ids.push_back(db::column_i64(row, db::ColumnRef(0)));
    return ids;
}

// The rows of one batch of distinct codes, each with the code it equals: the table is read
// first (STRAIGHT_JOIN) and only its rows with one of the codes meet the list of codes, so
// that the batch is one pass over the table and the database's own comparison pairs them.
CatalogResult<void> read_key_rows(db::Connection& conn, const std::string& quoted,
                                  const std::optional<db::BoundSql>& condition, std::span<const std::string> codes,
                                  bool with_tracks, std::vector<extdata::KeyRow>& found) {
    // The parameters have to follow the order of the placeholders: the codes for the joined list,
    // the same codes again for the IN list, then those of the channel condition. Three codes and
    // one channel value make 3 + 3 + 1 = 7.
    std::vector<db::Param> params;
    std::string codes_table;
    // Each code carries its position in the batch, and that number comes back with the row to tell
    // which code it matched. Only the first SELECT names the columns, since a UNION takes its
    // names from there.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes_table += i == 0 ? "SELECT 0 AS i, ? AS c" : fmt::format(" UNION ALL SELECT {}, ?", i);
        params.emplace_back(codes[i]);
    }
    // Needs at least one code, which code_batches ensures. A row that the database considers equal
    // to two of the codes, for example under a collation that ignores case, comes back once for
    // each.
    std::string sql = fmt::format("SELECT STRAIGHT_JOIN k.i, CAST(t.ID AS SIGNED), t.Code{} FROM {} t JOIN ({}) k "
                                  "ON t.Code=k.c WHERE t.Code IN (",
                                  with_tracks ? ", CAST(t.Track AS SIGNED)" : "", quoted, codes_table);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        sql += i == 0 ? "?" : ",?";
        params.emplace_back(codes[i]);
    }
    sql += ')';
    if (condition) {
        sql += " AND " + condition->sql;  // the list of codes has no Channel
        for (const db::Param& param : condition->params()) params.push_back(param);
    }
    // Makes the order repeatable within a batch: by row, then by position of the code. Batches are
    // appended one after the other, so the whole result is not sorted by ID.
    sql += " ORDER BY t.ID, k.i";
    auto rows = NUV_TRY(conn.query(sql, params));
    for (db::Row row : rows) {
        // The position is used as an index into the codes, so a value outside the batch is
        // skipped. A negative number becomes a very large one in the cast and fails the same test.
        const auto index = static_cast<std::size_t>(db::column_i64(row, db::ColumnRef(0)));
        if (index >= codes.size()) continue;
        // The key is the code as the caller wrote it, and the code is the table's own spelling;
        // they can differ where the comparison ignores case. The caller can thus find its key
        // again without repeating the database's comparison.
        extdata::KeyRow& key_row = found.emplace_back();
        key_row.key = codes[index];
        key_row.id = db::column_i64(row, db::ColumnRef(1));
        key_row.code = db::column_text(row, db::ColumnRef(2)).value_or("");
        if (with_tracks) key_row.track = db::column_i64(row, db::ColumnRef(3));
    }
    return {};
}

// The new element, or the IDs of the rows with its key after their update.
CatalogResult<std::vector<std::int64_t>> write_rows(db::Connection& conn, const std::string& quoted,
                                                    std::span<const FieldValue> values,
                                                    const extdata::ExternalRowWrite& request) {
    // Bound in the order of the values, which both the INSERT columns and the UPDATE assignments
    // follow.
    std::vector<db::Param> params;
    for (const FieldValue& value : values) params.emplace_back(value.value);
    if (request.insert) {
        std::vector<std::string> columns, placeholders;
        for (const FieldValue& value : values) {
            columns.push_back(db::quote_ident(value.name));
            placeholders.emplace_back("?");
        }
        NUV_TRY(conn.execute(fmt::format("INSERT INTO {} ({}) VALUES ({})", quoted, domain::join_all(columns, ","),
                                         domain::join_all(placeholders, ",")),
                             params));
        // Read straight after the INSERT on the same connection. The artists' inserts that may
        // follow could change the value.
        return std::vector<std::int64_t>{static_cast<std::int64_t>(conn.last_insert_id())};
    }
    // An empty list of IDs means that an earlier lookup found no rows, so there is nothing to
    // update. No list at all means that the rows are still to be searched by key.
    if (request.ids && request.ids->empty()) return std::vector<std::int64_t>{};
    // Has to match the placeholders of key_condition: code, track when there is one, channel.
    std::vector<db::Param> key = {request.code};
    if (request.track) key.emplace_back(*request.track);
    key.emplace_back(request.channel);
    // The rows found when the key was looked up are read by primary key and kept only while
    // they still have it: no pass over a table without an index on its codes.
    const std::string looked_up = request.ids ? fmt::format("ID IN ({}) AND ", db::join_ids(*request.ids)) : "";
    // The IDs are read before the update because the caller needs them, for the artists and for
    // its result, and an UPDATE does not return them. They also stay right if the new values
    // change a part of the key.
    const std::vector<std::int64_t> ids = NUV_TRY(query_ids(
        conn,
        fmt::format("SELECT CAST(ID AS SIGNED) FROM {} WHERE {}{} ORDER BY ID", quoted, looked_up,
                    key_condition(request.code, request.track, request.channel, false)),
        key));
    // Without values the IDs are still returned, so a request that only brings artists goes on to
    // write them.
    if (!ids.empty() && !values.empty())
        NUV_TRY(conn.execute(
            fmt::format("UPDATE {} SET {} WHERE ID IN ({})", quoted, assignment_list(values), db::join_ids(ids)),
            params));
    return ids;
}

// The song's artists replaced by the request's, for each row written.
CatalogResult<void> write_artists(db::Connection& conn, const std::string& quoted_artists,
                                  std::span<const std::int64_t> ids, std::span<const std::string> artists) {
    // The caller makes sure there is at least one ID. The old artists go first, so an empty list
    // of artists just clears them. Two rows and three artists take one DELETE and six INSERTs.
    NUV_TRY(conn.execute(fmt::format("DELETE FROM {} WHERE IDSong IN ({})", quoted_artists, db::join_ids(ids))));
    const std::string insert = fmt::format("INSERT INTO {} (IDSong, Artist) VALUES (?, ?)", quoted_artists);
    for (const std::int64_t id : ids)
        for (const std::string& artist : artists) NUV_TRY(conn.execute(insert, {id, artist}));
    return {};
}

// A page starts behind after_id, not at it, so the ID of the last row received is the after_id of
// the next page.
struct RowPage {
    std::int64_t after_id;
    std::size_t limit;
};

// The rows changed since the time, all of them or one page after an ID.
CatalogResult<std::vector<ColumnValues>> changed_rows(Backend& backend, TableRef table, std::string_view channel,
                                                      const domain::DateTime& since,
                                                      std::span<const extdata::ExportFilter> filters,
                                                      const std::optional<RowPage>& page) {
    // Comes before the name is used in SQL and before a connection is taken, so a refused table
    // costs no query.
    NUV_TRY(check_table(backend.tables(), table));
    const std::string_view lower = table.name();
    const std::string sql_name = plain_sql_name(backend.prefix(), lower);
    const std::optional<db::BoundSql> condition = NUV_TRY(channel_rows(backend, table, channel));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The columns are named one by one instead of using "*", so that position i of a row, of the
    // names and of the types below is the same column.
    const auto columns = NUV_TRY(db::schema::show_columns(*conn, sql_name));

    std::vector<std::string> selected;
    for (const db::schema::ColumnDef& column : columns) selected.push_back(db::quote_ident(column.name));
    // A row counts when it was created or modified at or after the given time and later than its
    // last import. A row imported and modified at 10:00 is left out, one edited again at 10:05 is
    // taken, so imported data does not go straight back out. With a NULL ImportDate both
    // comparisons are unknown in SQL, and the row is not selected.
    std::string sql = fmt::format(
        "SELECT {} FROM {} WHERE ((CreationDate>=? AND CreationDate>ImportDate) OR "
        "(ModifyDate>=? AND ModifyDate>ImportDate))",
        domain::join_all(selected, ","), db::quote_ident(sql_name));
    // The time is bound twice, once for CreationDate and once for ModifyDate. Everything added
    // below must append its parameters in the order of its text.
    std::vector<db::Param> params = {since, since};
    if (condition) {
        sql += " AND " + condition->sql;
        for (const db::Param& param : condition->params()) params.push_back(param);
    }
    // Filters narrow each other, while the values of one filter are alternatives: two values for
    // one column and one for another give "(a=? OR a=?) AND (b=?)". A filter without values is
    // ignored; it does not exclude every row.
    for (const extdata::ExportFilter& filter : filters) {
        if (filter.values.empty()) continue;
        const std::vector<std::string> equals(filter.values.size(), db::quote_ident(filter.column) + "=?");
        sql += " AND (" + domain::join_all(equals, " OR ") + ")";
        for (const domain::Value& value : filter.values) params.emplace_back(value);
    }
    // Continuing behind an ID instead of skipping a number of rows keeps the pages steady when
    // rows are added or removed between two calls. It depends on the ORDER BY ID below.
    if (page) {
        sql += " AND ID>?";
        params.emplace_back(page->after_id);
    }
    sql += " ORDER BY ID";
    if (page) sql += fmt::format(" LIMIT {}", page->limit);

    std::vector<std::string> names;
    std::vector<grid::DataType> types;
    for (const db::schema::ColumnDef& column : columns) {
        // The values of a row are keyed by column name in lower case, so readers have to look them
        // up that way.
        names.push_back(domain::ascii_lower(column.name));
        types.push_back(columns::data_type_of_sql_type(column.type));
    }
    auto rows = NUV_TRY(conn->query(sql, params));
    std::vector<ColumnValues> changed;
    for (db::Row row : rows) {
        ColumnValues& values = changed.emplace_back();
        // Each cell is converted by the type of its column, and the double bound keeps the index
        // inside both the names and the row.
        for (std::size_t i = 0; i < names.size() && i < row.size(); ++i)
            values.emplace(names[i], convert_cell(row.cell(i), types[i]));
    }
    return changed;
}

}  // namespace

}  // namespace extdata_ops

// The order of the tests matters: MySQL stores booleans as a small integer type, so asking for
// integers first could claim them. A type that fits none of the tests is handled as text.
extdata::ColumnKind column_kind(std::string_view type) {
    using extdata::ColumnKind;
    if (db::schema::is_boolean_type(type)) return ColumnKind::Boolean;
    if (db::schema::is_integer_type(type)) return ColumnKind::Integer;
    if (db::schema::is_float_type(type)) return ColumnKind::Float;
    if (db::schema::is_date_type(type)) return ColumnKind::DateTime;
    return ColumnKind::Text;
}

// Cuts the keys into runs of kCodesPerQuery and removes repeated codes within each run. With a
// size of 3, seven keys give runs of 3, 3 and 1. A batch has at least one code, and no keys give
// no batches. The same code can still turn up in two batches, for instance with different tracks.
std::vector<std::vector<std::string>> code_batches(std::span<const extdata::CodeTrack> keys) {
    std::vector<std::vector<std::string>> batches;
    for (std::size_t start = 0; start < keys.size(); start += kCodesPerQuery) {
        const auto batch = keys.subspan(start, std::min(kCodesPerQuery, keys.size() - start));
        // Holds views of the codes in the caller's keys, which stay unchanged while the batch is
        // built.
        std::unordered_set<std::string_view> seen;
        std::vector<std::string>& codes = batches.emplace_back();
        for (const extdata::CodeTrack& key : batch)
            if (seen.insert(key.code).second) codes.push_back(key.code);
    }
    return batches;
}

// The form with placeholders is for running and expects the code, the track if given, and the
// channel as parameters, in that order. The literal form is for the log. Without a track the
// condition leaves it out, so rows with any track match.
std::string key_condition(std::string_view code, std::optional<std::int64_t> track, std::string_view channel,
                          bool literal) {
    if (!literal) return track ? "Code=? AND Track=? AND Channel=?" : "Code=? AND Channel=?";
    const auto text = [](std::string_view value) { return sql_literal(domain::Value::text(std::string(value))); };
    std::string condition = "Code=" + text(code);
    if (track) condition += " AND Track=" + std::to_string(*track);
    return condition + " AND Channel=" + text(channel);
}

// A channel without settings gives an empty path, not an error.
std::string data_import_path(Backend& backend, std::string_view channel) {
    const auto settings = daily_db::adv_import_settings(backend, channel);
    return settings ? settings->path_import_data : std::string();
}

// Returns the columns of every kind in the table's order, each with its kind; picking out the
// dates is left to the caller.
CatalogResult<std::vector<extdata::TableColumn>> date_columns(Backend& backend, TableRef table) {
    NUV_TRY(check_table(backend.tables(), table));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const auto columns = NUV_TRY(db::schema::show_columns(*conn, plain_sql_name(backend.prefix(), table.name())));
    std::vector<extdata::TableColumn> kinds;
    kinds.reserve(columns.size());
    for (const db::schema::ColumnDef& column : columns) kinds.push_back({column.name, column_kind(column.type)});
    return kinds;
}

// Returns the distinct pairs of code and track that the table holds for the given codes. Rows are
// matched by code alone, so tracks that were not asked for can be among them, and the caller has
// to compare the pairs itself.
CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(Backend& backend, TableRef table,
                                                                    std::span<const extdata::CodeTrack> keys,
                                                                    std::string_view channel) {
    NUV_TRY(check_table(backend.tables(), table));
    const std::string_view lower = table.name();
    const std::optional<db::BoundSql> condition = NUV_TRY(extdata_ops::channel_rows(backend, table, channel));
    std::vector<extdata::CodeTrack> found;
    // Stands after the checks, so an unknown table or channel is an error even when there are no
    // keys, but no connection is taken.
    if (keys.empty()) return found;
    // One key with a track is enough to read the tracks for all rows. Otherwise the track stays
    // unset, and rows that differ only by track become one pair.
    const bool with_tracks =
        std::any_of(keys.begin(), keys.end(), [](const extdata::CodeTrack& key) { return key.track.has_value(); });
    const std::string select = fmt::format("SELECT Code{} FROM {} WHERE Code IN (",
                                           with_tracks ? ", CAST(Track AS SIGNED) AS Track" : "",
                                           table_sql_name(backend.prefix(), lower));
    // Shared by all batches, because a code repeated in two of them brings its rows twice.
    std::set<std::pair<std::string, std::optional<std::int64_t>>> seen;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    for (const std::vector<std::string>& codes : code_batches(keys)) {
        std::vector<db::Param> params(codes.begin(), codes.end());
        std::string sql = select;
        for (std::size_t i = 0; i < codes.size(); ++i) sql += i == 0 ? "?" : ",?";
        sql += ')';
        if (condition) {
            sql += " AND " + condition->sql;
            for (const db::Param& param : condition->params()) params.push_back(param);
        }
        auto rows = NUV_TRY(conn->query(sql, params));
        for (db::Row row : rows) {
            extdata::CodeTrack pair{db::column_text(row, "Code").value_or(""), std::nullopt};
            if (with_tracks) pair.track = db::column_i64(row, "Track");
            if (seen.emplace(pair.code, pair.track).second) found.push_back(std::move(pair));
        }
    }
    return found;
}

// Returns a function that can be called later and more than once. It owns copies of the settings,
// the table name and the condition and keeps no reference to the backend or its pool. The table
// and the channel are checked here, once, so their errors show before the first lookup.
CatalogResult<extdata::KeyReader> key_reader(const Backend& backend, TableRef table,
                                             std::string_view channel) {
    NUV_TRY(check_table(backend.tables(), table));
    const std::string_view lower = table.name();
    std::optional<db::BoundSql> condition = NUV_TRY(extdata_ops::channel_rows(backend, table, channel));
    // Changes a copy, so the backend's own limit on connections stays as it is.
    db::DbSettings settings = backend.settings();
    settings.max_connections = 1;
    return extdata::KeyReader(
        [settings = std::move(settings), quoted = table_sql_name(backend.prefix(), lower),
         condition = std::move(condition)](std::span<const extdata::CodeTrack> keys)
            -> CatalogResult<std::vector<extdata::KeyRow>> {
            std::vector<extdata::KeyRow> found;
            if (keys.empty()) return found;
            const bool with_tracks = std::any_of(keys.begin(), keys.end(),
                                                 [](const extdata::CodeTrack& key) { return key.track.has_value(); });
            // A pool of one, opened and closed with the call, for its session set-up and its
            // bounded connect.
            db::Pool pool = NUV_TRY(db::config::connect(settings));
            // Declared after the pool, so it is given back before the pool closes. The batches
            // share this one connection.
            db::PooledConnection conn = NUV_TRY(pool.acquire());
            for (const std::vector<std::string>& codes : code_batches(keys))
                NUV_TRY(extdata_ops::read_key_rows(*conn, quoted, condition, codes, with_tracks, found));
            return found;
        });
}

CatalogResult<extdata::ExternalRowWritten> write_external_rows(Backend& backend,
                                                               const extdata::ExternalRowWrite& request) {
    NUV_TRY(check_table(backend.tables(), request.table));
    const TableRef table = request.table;
    const std::string sql_name = plain_sql_name(backend.prefix(), table.name());
    const std::string quoted = db::quote_ident(sql_name);
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    const auto columns = NUV_TRY(db::schema::show_columns(*pooled, sql_name));
    // Checked before the transaction begins, so text refused for its length leaves nothing to
    // undo. The values returned here, not those of the request, go into both the log text and the
    // statements.
    const std::vector<FieldValue> values = NUV_TRY(check_text_lengths(columns, request.values));
    // Artists are written only for songs, when the request brings a list and the table for them
    // exists; in other cases the list is passed over without an error. A list that is present but
    // empty still counts and clears the artists.
    const bool artists_count = table == "songs" && request.artists &&
                               backend.has_table("songs_artist");

    extdata::ExternalRowWritten written;
    // Built before the write, so the caller gets the text even when no row had the key.
    written.statement = extdata_ops::logged_statement(quoted, values, request);
    WriteTrail trail;
    trail.stamp(sql_name);
    if (stamps_channel(table)) trail.stamp_channel(sql_name, request.channel);

    // Rows, artists and stamps belong together: a failure in any of them returns before the
    // commit, so readers do not see new rows with old artists or stamps.
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    written.ids = NUV_TRY(extdata_ops::write_rows(conn, quoted, values, request));
    // When no row was written the stamps are left alone, as there is no change to announce. The
    // commit then ends a transaction that changed nothing.
    if (!written.ids.empty()) {
        if (artists_count)
            NUV_TRY(extdata_ops::write_artists(conn, table_sql_name(backend.prefix(), "songs_artist"), written.ids,
                                               *request.artists));
        NUV_TRY(trail.touch_stamps(conn, request.computer));
    }
    NUV_TRY(transaction.commit());
    return written;
}

// Reads all changed rows at once into memory; for large tables the paged form below keeps each
// result bounded.
CatalogResult<std::vector<ColumnValues>> rows_changed_since(Backend& backend, TableRef table,
                                                            std::string_view channel, const domain::DateTime& since,
                                                            std::span<const extdata::ExportFilter> filters) {
    return extdata_ops::changed_rows(backend, table, channel, since, filters, std::nullopt);
}

// Call it again with the ID of the last row received until a page has fewer rows than the limit.
// The time, channel and filters have to stay the same from page to page, or rows may be missed.
CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(Backend& backend, TableRef table,
                                                                 std::string_view channel,
                                                                 const domain::DateTime& since,
                                                                 std::span<const extdata::ExportFilter> filters,
                                                                 std::int64_t after_id, std::size_t limit) {
    return extdata_ops::changed_rows(backend, table, channel, since, filters, extdata_ops::RowPage{after_id, limit});
}

}  // namespace nuv::catalog::mysql::extdata_db

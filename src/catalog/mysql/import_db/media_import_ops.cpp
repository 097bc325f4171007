/*
 * Serves media imports: it lists conversion profiles, finds element rows by file name, tells which
 * codes are already in use, and writes metadata into the rows of a file. Functions that take an
 * element table check it against the catalog before its name is written into a statement, apart
 * from table_channel, which only resolves a reference. The metadata write is the one operation
 * here that changes data: it finds the row IDs first, then updates those rows and the change
 * stamps in one transaction, and hands back a log line for the caller.
 */
#include "catalog/mysql/import_db/media_import_ops.hpp"

#include "catalog/mysql/core/backend.hpp"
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

namespace nuv::catalog::mysql::import_db {

namespace media_import_ops {
namespace {

// The metadata write's line in the engine log: the statement with its values written in.
constexpr std::uint8_t kMetadataLogKind = 4;

// The IDs of the rows a statement selects as its first column, in the rows' order.
CatalogResult<std::vector<std::int64_t>> query_ids(db::Connection& conn, const std::string& sql,
                                                   std::span<const db::Param> params) {
    // Reads by position, so the statement must select the ID as its first column. The order of the
    // IDs is that of the statement's ORDER BY.
    auto rows = NUV_TRY(conn.query(sql, params));
    std::vector<std::int64_t> ids;
    for (db::Row row : rows) ids.push_back(db::column_i64(row, db::ColumnRef(0)));
    return ids;
}

}  // namespace

}  // namespace media_import_ops

// Profiles that are not enabled are returned too, with enable set to false, so the caller has to
// test it.
CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions(Backend& backend) {
    std::vector<import::MediaConversionRecord> profiles;
    if (!backend.has_table("mediaconversion")) return profiles;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    auto rows = NUV_TRY(conn->query("SELECT * FROM " + table_sql_name(backend.prefix(), "mediaconversion") +
                                    " ORDER BY Name"));
    for (db::Row row : rows) {
        import::MediaConversionRecord profile;
        profile.id = db::column_i64(row, "ID");
        profile.name = db::column_text_or_empty(row, "Name");
        profile.ext_from = db::column_text_or_empty(row, "ExtFrom");
        profile.ext_to = db::column_text_or_empty(row, "ExtTo");
        profile.cmd = db::column_text_or_empty(row, "Cmd");
        profile.argument = db::column_text_or_empty(row, "Argument");
        // A NULL in Enable counts as not enabled.
        profile.enable = db::column_bool(row, "Enable").value_or(false);
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

// File name, source and channel must all match. When several rows do, the one with the lowest ID
// is returned, so that repeated calls on unchanged data agree. An empty channel finds only rows
// whose Channel is empty.
CatalogResult<std::optional<std::int64_t>> find_by_file(Backend& backend, TableRef table,
                                                        std::string_view file_name, std::string_view source,
                                                        std::string_view channel) {
    NUV_TRY(check_table(backend.tables(), table));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const std::string sql = "SELECT CAST(ID AS SIGNED) FROM " +
                            table_sql_name(backend.prefix(), table.name()) +
                            " WHERE Filename=? AND Source=? AND Channel=? ORDER BY ID LIMIT 1";
    return NUV_TRY(conn->query_i64(sql, {file_name, source, channel}));
}

// Without a reference the answer is empty, not the channel itself. Passed on to existing_codes, an
// empty channel limits the search to rows with an empty Channel.
std::string table_channel(Backend& backend, TableRef table, std::string_view channel) {
    return backend.ref_channel(channel, table).value_or("");
}

// Returns the codes as the rows store them, once for each matching row, so a code used by two rows
// appears twice. The order is not fixed.
CatalogResult<std::vector<std::string>> existing_codes(Backend& backend, TableRef table,
                                                       std::span<const std::string> codes, std::string_view channel) {
    NUV_TRY(check_table(backend.tables(), table));
    std::vector<std::string> found;
    if (codes.empty()) return found;
    const std::string sql_table = table_sql_name(backend.prefix(), table.name());
    // Both forms hold exactly one placeholder, so the parameters are laid out the same way in
    // either case. A named channel also sees the codes of rows with an empty Channel.
    const std::string_view channel_condition = channel.empty() ? "Channel=?" : "(Channel=? OR Channel='')";
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Splits the codes so that no statement has more than kCodesPerQuery of them; one code over
    // the limit makes a second statement with a single code. The same connection serves each
    // round.
    for (std::size_t start = 0; start < codes.size(); start += kCodesPerQuery) {
        const auto chunk = codes.subspan(start, std::min(kCodesPerQuery, codes.size() - start));
        // Built anew for each chunk: the codes first, then the channel, as the placeholders stand
        // in the statement.
        std::vector<db::Param> params(chunk.begin(), chunk.end());
        params.emplace_back(channel);
        const std::vector<std::string> placeholders(chunk.size(), "?");
        const std::string sql = fmt::format("SELECT Code FROM {} WHERE Code IN ({}) AND {}", sql_table,
                                            domain::join_all(placeholders, ","), channel_condition);
        auto rows = NUV_TRY(conn->query(sql, params));
        for (db::Row row : rows) found.push_back(db::column_text(row, db::ColumnRef(0)).value_or(""));
    }
    return found;
}

// Missing settings and an empty path look the same to the caller: both give an empty string.
std::string adv_import_path(Backend& backend, std::string_view channel) {
    const auto settings = daily_db::adv_import_settings(backend, channel);
    return settings ? settings->path_import_adv : std::string();
}

// Runs in a fixed order: check the field values, find the rows, write them, then report. A result
// without IDs means that nothing was written, either because no field was left to write or because
// no row matched.
CatalogResult<import::MetadataWriteResult> write_media_metadata(Backend& backend,
                                                                const import::MetadataWriteRequest& request) {
    using media_import_ops::query_ids;
    NUV_TRY(check_table(backend.tables(), request.table));
    const std::string_view table = request.table.name();
    const std::string sql_name = plain_sql_name(backend.prefix(), table);
    const std::string quoted = db::quote_ident(sql_name);
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    // The text lengths are checked against the table's present columns before any row is touched.
    // From here on the checked fields are used, not those of the request.
    const auto columns = NUV_TRY(db::schema::show_columns(*pooled, sql_name));
    const std::vector<FieldValue> fields = NUV_TRY(check_text_lengths(columns, request.fields));
    import::MetadataWriteResult result;
    if (fields.empty()) return result;

    // By name, the folder is ignored on the request's side: the last path component is compared
    // with Filename directly and through a LIKE pattern, so rows with different stored values can
    // be updated together. Otherwise Filename must equal the full name given.
    if (request.match_by_name) {
        const std::string name = import::last_path_component(request.file_name);
        const std::string pattern = file_name_pattern(name);
        const db::Param params[] = {name, pattern, request.channel};
        result.ids = NUV_TRY(query_ids(*pooled,
                                       "SELECT CAST(ID AS SIGNED) FROM " + quoted +
                                           " WHERE (Filename=? OR Filename LIKE ?) AND Channel=? ORDER BY ID",
                                       params));
    } else {
        const db::Param params[] = {request.file_name, request.channel};
        result.ids = NUV_TRY(query_ids(*pooled,
                                       "SELECT CAST(ID AS SIGNED) FROM " + quoted +
                                           " WHERE Filename=? AND Channel=? ORDER BY ID",
                                       params));
    }
    // Leaves before the transaction, so an unmatched file changes no stamp and logs nothing. It
    // also keeps the IN list below from being empty, which would not be valid SQL.
    if (result.ids.empty()) return result;

    std::vector<db::Param> params;
    // Two SET lists grow side by side: one with placeholders, which is executed, and one with the
    // values written in, which only goes to the log. They always have the same number of entries,
    // so one separator serves both.
    std::string statement_set, logged_set;
    for (const FieldValue& field : fields) {
        const std::string_view separator = statement_set.empty() ? "" : ",";
        statement_set.append(separator).append(db::quote_ident(field.name)).append("=?");
        logged_set.append(separator).append(db::quote_ident(field.name)).append("=").append(sql_literal(field.value));
        params.emplace_back(field.value);
    }
    std::vector<std::string> id_texts;
    for (const std::int64_t id : result.ids) id_texts.push_back(std::to_string(id));
    // The IDs are integers read from the table, so they can be written into the statement as
    // digits: 4 and 9 give "4,9". The bound parameters then hold only the field values.
    const std::string ids = domain::join_all(id_texts, ",");

    WriteTrail trail;
    trail.stamp(sql_name);
    if (stamps_channel(request.table)) trail.stamp_channel(sql_name, request.channel);
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    NUV_TRY(conn.execute(fmt::format("UPDATE {} SET {} WHERE ID IN ({})", quoted, statement_set, ids), params));
    // The stamps are touched on the transaction's connection before the commit, so the new values
    // and their stamps become visible together.
    NUV_TRY(trail.touch_stamps(conn, request.computer));
    NUV_TRY(transaction.commit());
    // Added only after the commit has succeeded, so a write that failed leaves no line in the log.
    result.log.push_back(LogEntry{request.channel,
                                  fmt::format("Metadata : UPDATE {} SET {} WHERE ID IN ({})", quoted, logged_set, ids),
                                  media_import_ops::kMetadataLogKind});
    return result;
}

}  // namespace nuv::catalog::mysql::import_db

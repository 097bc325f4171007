/*
 * Reads the whole channel table into Channel values with one query: columns are looked up by name
 * once, then each row fills one Channel. The pool form only borrows a connection for the other
 * form, and a failed query returns its error instead of a list.
 */
#include "db/channels.hpp"

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::db::channels {

namespace {

// No value and blank text both give an empty string, so the one empty() test in load_channels
// covers both.
std::string trimmed(std::optional<std::string> text) {
    return text ? std::string(domain::trim_white_space(*text)) : std::string();
}

}  // namespace

DbResult<std::vector<Channel>> load_channels(Connection& conn, std::string_view prefix) {
    // The prefix is joined before quoting, so "abc" gives the single identifier abc_channel.
    Rows rows = NUV_TRY(conn.query(
        fmt::format("SELECT * FROM {} ORDER BY ID", quote_ident(fmt::format("{}_channel", prefix)))));
    const ColumnRef acronym = rows.column("Acronym");
    const ColumnRef name = rows.column("Name");
    const ColumnRef id = rows.column("ID");
    const ColumnRef type = rows.column("Type");
    const ColumnRef length_format = rows.column("LengthFormat");
    const ColumnRef use_common = rows.column("UseCommonChannel");
    std::vector<std::size_t> ref_columns;
    // Lower-casing makes "RefChannel_X" and "refchannel_x" both match; the stored name keeps its
    // own case.
    for (std::size_t i = 0; i < rows.columns().size(); ++i)
        if (domain::ascii_lower(rows.columns()[i].name).starts_with("refchannel_")) ref_columns.push_back(i);

    std::vector<Channel> channels;
    // query() stores the full result, so size() is the real count; a streamed result would report
    // 0.
    channels.reserve(rows.size());
    for (Row row : rows) {
        Channel channel;
        channel.acronym = trimmed(column_text(row, acronym));
        channel.name = trimmed(column_text(row, name));
        for (std::size_t i : ref_columns) {
            std::string value = trimmed(column_text(row, ColumnRef(i)));
            if (!value.empty()) channel.ref_settings.emplace_back(rows.columns()[i].name, std::move(value));
        }
        channel.id = column_i64(row, id);
        channel.type = column_i64(row, type);
        channel.length_format = column_i64(row, length_format);
        channel.use_common_channel = column_bool(row, use_common).value_or(false);
        channels.push_back(std::move(channel));
    }
    return channels;
}

DbResult<std::vector<Channel>> load_channels(Pool& pool, std::string_view prefix) {
    return with_connection(pool, [&](Connection& conn) { return load_channels(conn, prefix); });
}

}  // namespace nuv::db::channels

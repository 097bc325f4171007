/*
 * Writes change stamps to the shared table and answers from a list of them when a table last
 * changed. touch and read_all talk to the server; stamp_for and latest_for_table work only on
 * stamps already read, so their answer is as old as that list. StampCache keeps such a list
 * between calls and gets fresh ones through the reader its caller passes in.
 */
#include "db/last_update.hpp"

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::db::last_update {

DbResult<void> touch(Connection& conn, std::string_view key, std::string_view update_name) {
    const std::string lower_key = domain::to_lower_unicode(key);
    // The count chooses between INSERT and UPDATE. The number of changed rows could not: a second
    // touch within the same timestamp may change nothing although the row exists.
    const auto count =
        NUV_TRY(conn.query_i64(fmt::format("SELECT COUNT(*) FROM {} WHERE TABLE_NAME=?", kTable), {lower_key}));
    if (count.value_or(0) <= 0) {
        NUV_TRY(conn.execute(
            fmt::format("INSERT INTO {} (TABLE_NAME,UPDATE_NAME,UPDATE_TIME) VALUES (?,?,CURRENT_TIMESTAMP)", kTable),
            {lower_key, domain::to_upper_unicode(update_name)}));
    } else {
        // An existing row keeps the UPDATE_NAME it was inserted with; update_name matters only for
        // a new row.
        NUV_TRY(conn.execute(fmt::format("UPDATE {} SET UPDATE_TIME=CURRENT_TIMESTAMP WHERE TABLE_NAME=?", kTable),
                             {lower_key}));
    }
    return {};
}

DbResult<void> touch(Pool& pool, std::string_view key, std::string_view update_name) {
    return with_connection(pool, [&](Connection& conn) { return touch(conn, key, update_name); });
}

DbResult<std::vector<TableStamp>> read_all(Connection& conn) {
    Rows rows = NUV_TRY(conn.query(fmt::format("SELECT * FROM {}", kTable)));
    // Columns are looked up by name, once for all rows, because SELECT * leaves their order to the
    // table.
    const ColumnRef key = rows.column("table_name");
    const ColumnRef time = rows.column("update_time");
    std::vector<TableStamp> stamps;
    stamps.reserve(rows.size());
    for (Row row : rows) stamps.push_back({column_text(row, key).value_or(std::string()), column_datetime(row, time)});
    return stamps;
}

DbResult<std::vector<TableStamp>> read_all(Pool& pool) {
    return with_connection(pool, [](Connection& conn) { return read_all(conn); });
}

namespace {

// With duplicate keys the first stamp in the list wins. The pointer refers into the caller's list.
const TableStamp* first_with_key(std::span<const TableStamp> stamps, std::string_view key) {
    for (const auto& stamp : stamps)
        if (domain::equals_ascii_ci(stamp.key, key)) return &stamp;
    return nullptr;
}

}  // namespace

std::string channel_key(std::string_view table, std::string_view channel) {
    return std::string(table) + ":" + std::string(channel.empty() ? "CMN" : channel);
}

std::optional<domain::DateTime> stamp_for(std::span<const TableStamp> stamps, std::string_view table,
                                          std::string_view channel) {
    const TableStamp* common = first_with_key(stamps, channel_key(table, ""));
    // The bare name is tried only when no CMN row exists: a CMN row without a time still keeps it
    // from being used.
    if (!common) common = first_with_key(stamps, table);
    // For an empty channel this finds the CMN row again, which does not alter the result.
    const TableStamp* own = first_with_key(stamps, channel_key(table, channel));
    const std::optional<domain::DateTime> common_time = common ? common->time : std::nullopt;
    const std::optional<domain::DateTime> own_time = own ? own->time : std::nullopt;
    if (common_time && own_time) return std::max(*common_time, *own_time);
    return common_time ? common_time : own_time;
}

bool stamp_key_matches(std::string_view table, std::string_view key) {
    if (domain::equals_ascii_ci(key, table)) return true;
    // The size test comes first so that the index stays inside the key. For table "zn_songs" the
    // character at index 8 must be ':', so "zn_songs:ABC" matches and "zn_songs_old:ABC" does not.
    return key.size() > table.size() && key[table.size()] == ':' &&
           domain::equals_ascii_ci(key.substr(0, table.size()), table);
}

std::optional<domain::DateTime> latest_for_table(std::span<const TableStamp> stamps, std::string_view table) {
    std::optional<domain::DateTime> latest;
    for (const auto& stamp : stamps) {
        if (!stamp.time || !stamp_key_matches(table, stamp.key)) continue;
        if (!latest || *stamp.time > *latest) latest = stamp.time;
    }
    return latest;
}

// The reference points at the cache's own list, whose content the next successful read replaces.
// Until a first read succeeds the list is empty.
const std::vector<TableStamp>& StampCache::stamps(Clock::time_point now, const Reader& read) {
    if (!read_at_ || now - *read_at_ >= kMaxAge) {
        if (auto fresh = read()) {
            stamps_ = std::move(fresh).value();
            // Set only on success, so that a failure leaves the age as it was and the next call
            // reads again.
            read_at_ = now;
        }
    }
    return stamps_;
}

}  // namespace nuv::db::last_update

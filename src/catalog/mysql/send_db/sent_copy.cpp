#include "catalog/mysql/send_db/sent_copy.hpp"

#include "catalog/mysql/chcopy_db/row_insert.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nuv::catalog::mysql::send_db {

namespace sent_copy {
namespace {

// Ids or universal IDs bound in one statement.
constexpr std::size_t kKeysPerRead = 1000;

struct SourceRecord {
    std::string universal;  // as read
    std::string channel;
    std::string title;
};

struct FoundCopy {
    std::int64_t id = 0;
    std::string title;
};

// The key under which the server finds a universal ID equal to another: its collations
// ignore letter case and trailing blanks. Universal IDs are hexadecimal, where this is the
// whole of the difference.
std::string universal_key(std::string_view universal) {
    std::string key = domain::ascii_lower(universal);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

// The records of the ids (each once), by ID.
db::DbResult<std::unordered_map<std::int64_t, SourceRecord>> read_sources(db::Connection& conn,
                                                                         const std::string& source_table,
                                                                         std::span<const std::int64_t> ids) {
    std::vector<std::int64_t> distinct(ids.begin(), ids.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::unordered_map<std::int64_t, SourceRecord> records;
    for (std::size_t start = 0; start < distinct.size(); start += kKeysPerRead) {
        const std::size_t end = std::min(distinct.size(), start + kKeysPerRead);
        const std::span<const std::int64_t> chunk(distinct.data() + start, end - start);
        db::Rows rows = NUV_TRY(conn.query(fmt::format("SELECT ID, ID_Universal, Channel, Title FROM {} WHERE {}",
                                                       source_table, db::ids_in_condition("ID", chunk))));
        for (db::Row row : rows) {
            records.try_emplace(db::column_i64(row, db::ColumnRef(0)),
                                SourceRecord{db::column_text(row, db::ColumnRef(1)).value_or(""),
                                             db::column_text(row, db::ColumnRef(2)).value_or(""),
                                             db::column_text(row, db::ColumnRef(3)).value_or("")});
        }
    }
    return records;
}

// The lowest copy of each wanted universal ID (by universal_key) in each of the channels (by
// position), in one scan of the target table: ID_Parent has no index, so a read per channel
// and batch of universal IDs scanned the whole table each time. The server still decides
// which rows are in which channel, under its collation.
db::DbResult<std::vector<std::unordered_map<std::string, FoundCopy>>> read_copies(
    db::Connection& conn, const std::string& target_table, const std::unordered_set<std::string>& wanted,
    std::span<const std::string> channels) {
    std::vector<std::unordered_map<std::string, FoundCopy>> copies(channels.size());
    if (wanted.empty()) return copies;
    std::string flags, marks;
    std::vector<db::Param> params;
    for (const std::string& channel : channels) {
        flags += ",Channel=?";
        params.emplace_back(channel);
    }
    for (const std::string& channel : channels) {
        marks += marks.empty() ? "?" : ",?";
        params.emplace_back(channel);
    }
    db::Rows rows = NUV_TRY(conn.query(
        fmt::format("SELECT ID_Parent, CAST(ID AS SIGNED), Title{} FROM {} WHERE Channel IN ({}) AND ID_Parent<>''",
                    flags, target_table, marks),
        params));
    for (db::Row row : rows) {
        std::string key = universal_key(db::column_text(row, db::ColumnRef(0)).value_or(""));
        if (!wanted.contains(key)) continue;
        const std::int64_t id = db::column_i64(row, db::ColumnRef(1));
        for (std::size_t c = 0; c < channels.size(); ++c) {
            if (db::column_i64(row, db::ColumnRef(3 + c)) == 0) continue;
            const auto [copy, added] = copies[c].try_emplace(key, FoundCopy{id, {}});
            if (added || id < copy->second.id) copy->second = {id, db::column_text(row, db::ColumnRef(2)).value_or("")};
        }
    }
    return copies;
}

}  // namespace

}  // namespace sent_copy

using namespace sent_copy;

CatalogResult<std::vector<SentCopy>> find_sent_copy(Backend& backend, TableRef source_table,
                                                    TableRef target_table, std::span<const std::int64_t> ids,
                                                    std::span<const std::string> channels) {
    std::vector<SentCopy> found;
    if (!target_table->send.has(SendFlag::KeepsCopyLinks) || ids.empty() || channels.empty()) return found;

    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const chcopy_db::CopyContext context = chcopy_db::copy_context(backend);
    const auto source = NUV_TRY(chcopy_db::table_shape(*conn, context, source_table));
    if (!source) return found;
    const auto target = NUV_TRY(chcopy_db::table_shape(*conn, context, target_table));
    if (!target) return found;
    if (!db::schema::find_column(source->column_defs, "ID_Universal") ||
        !db::schema::find_column(target->column_defs, "ID_Parent") ||
        !db::schema::find_column(target->column_defs, "Channel"))
        return found;

    const auto records = NUV_TRY(read_sources(*conn, db::quote_ident(source->sql_name), ids));
    // The universal IDs that may have copies.
    std::unordered_set<std::string> wanted;
    for (const auto& [id, record] : records)
        if (!domain::trim_white_space(record.universal).empty()) wanted.insert(universal_key(record.universal));
    // Each channel asked once, however often it is named.
    std::vector<std::string> distinct;
    for (const std::string& channel : channels)
        if (std::ranges::find(distinct, channel) == distinct.end()) distinct.push_back(channel);
    const auto copies_by_channel = NUV_TRY(read_copies(*conn, db::quote_ident(target->sql_name), wanted, distinct));

    for (const std::int64_t id : ids) {
        const auto record = records.find(id);
        if (record == records.end() || domain::trim_white_space(record->second.universal).empty()) continue;
        const std::string key = universal_key(record->second.universal);
        const std::string_view own = domain::trim_white_space(record->second.channel);
        for (const std::string& channel : channels) {
            if (domain::equals_ascii_ci(own, channel)) continue;  // the record itself lives there
            const auto& copies = copies_by_channel[static_cast<std::size_t>(
                std::ranges::find(distinct, channel) - distinct.begin())];
            const auto copy = copies.find(key);
            if (copy == copies.end()) continue;
            found.push_back({id, channel, record->second.title, copy->second.id, copy->second.title});
        }
    }
    return found;
}

}  // namespace nuv::catalog::mysql::send_db

/*
 * Answers questions about tables and channels by joining the backend's state with the shared table
 * reader and the stamp and channel loaders. The two reading functions pass errors on to the
 * caller. The others fold failure into their plain result: no stamp, not used, or the channel list
 * left as it was.
 */
#include "catalog/mysql/table_db/table_facts.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/table_db/table_reader.hpp"
#include "catalog/tables/detail_tables.hpp"
#include "db/channels.hpp"
#include "db/last_update.hpp"
#include "db/pool.hpp"

#include <fmt/format.h>

#include <chrono>

namespace nuv::catalog::mysql::table_db {

// The two fixed choices come first, then the channels in the backend's order.
std::vector<ChannelChoice> channel_choices(const Backend& backend) {
    std::vector<ChannelChoice> choices = {{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}};
    for (const auto& channel : backend.channels()) choices.push_back({channel.acronym, channel.name});
    return choices;
}

CatalogResult<grid::GridData> read_listed_table(Backend& backend, TableRef table, std::string_view channel) {
    NUV_TRY(check_table(backend.tables(), table));
    return mysql::read_table(backend, table, channel, std::nullopt);
}

CatalogResult<grid::GridData> read_detail_table(Backend& backend, TableRef table, std::int64_t parent,
                                                std::string_view channel) {
    // The parent table is not read itself; it only decides which child table to read and which key
    // column must equal the parent's id.
    const auto group = table_group_columns(table);
    if (!group) return fail(CatalogError::unknown_table(table.name()));
    if (!backend.has_table(group->child_table))
        return fail(CatalogError::unknown_table(group->child_table.name()));
    return mysql::read_table(backend, group->child_table, channel, DetailKey{group->key_column, parent});
}

std::optional<domain::DateTime> last_update(Backend& backend, TableRef table, std::string_view channel) {
    // The lambda is handed over as the way to load the stamps; the holder, given the current time,
    // decides about calling it.
    const auto& stamps = backend.stamps().stamps(std::chrono::steady_clock::now(),
                                                 [&] { return db::last_update::read_all(backend.pool()); });
    const std::string sql_table = plain_sql_name(backend.prefix(), table.name());
    auto selection = mysql::resolve_channel(backend.channels(), channel);
    if (!selection) return std::nullopt;
    // One channel has its own stamp. A selection without a single channel takes the latest stamp
    // of the table.
    if (selection->channel) return db::last_update::stamp_for(stamps, sql_table, selection->channel->acronym);
    return db::last_update::latest_for_table(stamps, sql_table);
}

bool table_uses_file(Backend& backend, TableRef table, std::string_view file_name) {
    if (!check_table(backend.tables(), table)) return false;
    auto count = db::with_connection(backend.pool(), [&](db::Connection& conn) {
        return conn.query_i64(fmt::format("SELECT COUNT(*) FROM {} WHERE Filename=? OR Filename LIKE ?",
                                          table_sql_name(backend.prefix(), table.name())),
                              {file_name, file_name_pattern(file_name)});
    });
    // A failed query also answers false, so false means that no use was found.
    return count && count->value_or(0) > 0;
}

void reload_channels(Backend& backend) {
    // The list is replaced only after a successful load.
    if (auto channels = db::channels::load_channels(backend.pool(), backend.prefix()))
        backend.set_channels(std::move(channels).value());
}

}  // namespace nuv::catalog::mysql::table_db

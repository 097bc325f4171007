/*
 * Collects the stamp keys and log lines of a write, and later touches the collected stamps on that
 * write's connection.
 */
#include "catalog/mysql/core/write_trail.hpp"

#include "catalog/tables/table_traits.hpp"
#include "db/last_update.hpp"

namespace nuv::catalog::mysql {

void WriteTrail::stamp(std::string_view sql_table) { stamps_.emplace(sql_table); }

void WriteTrail::stamp_channel(std::string_view sql_table, std::string_view channel) {
    stamps_.insert(db::last_update::channel_key(sql_table, channel));
}

void WriteTrail::log(std::string channel, std::string text, std::uint8_t kind) {
    log_.push_back({std::move(channel), std::move(text), kind});
}

db::DbResult<void> WriteTrail::touch_stamps(db::Connection& conn, std::string_view update_name) const {
    // The set's order makes concurrent writes touch shared keys in the same sequence. The first
    // failure ends the loop, leaving earlier touches to the caller's rollback.
    for (const std::string& key : stamps_) NUV_TRY(db::last_update::touch(conn, key, update_name));
    return {};
}

}  // namespace nuv::catalog::mysql

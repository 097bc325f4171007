/*
 * Finds and removes the table_commands rows that concern one channel's day. find_command builds
 * the argument text with day_notice_argument, compares it as a whole and returns the ID that
 * delete_command takes.
 */
#include "catalog/mysql/daily_db/day_notices.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql::daily_db {

std::string day_notice_argument(std::string_view prefix, std::string_view channel, const domain::Date& day) {
    // The zero padding is part of the match: 7 March 2024 on CH2 must end in ":CH2:20240307".
    return fmt::format("{}:{}:{:04}{:02}{:02}", plain_sql_name(prefix, "playlist"), channel, day.year,
                       static_cast<unsigned>(day.month), static_cast<unsigned>(day.day));
}

std::optional<std::int64_t> find_command(Backend& backend, std::string_view command, std::string_view channel,
                                         const domain::Date& day) {
    const std::string argument = day_notice_argument(backend.prefix(), channel, day);
    auto conn = backend.pool().acquire();
    if (!conn) return std::nullopt;
    auto id = (*conn)->query_i64("SELECT ID FROM table_commands WHERE Command=? AND Argument=?", {command, argument});
    // This covers a failed query; the value returned below may itself be empty when no row
    // matches.
    if (!id) return std::nullopt;
    return *id;
}

CatalogResult<void> delete_command(Backend& backend, std::int64_t id) {
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    NUV_TRY(conn->execute("DELETE FROM table_commands WHERE ID=?", {id}));
    return {};
}

}  // namespace nuv::catalog::mysql::daily_db

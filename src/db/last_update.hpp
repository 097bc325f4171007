#pragma once
// Change stamps: the server, the desktop program and the playout system share one database,
// and every writer records in table_last_update when it changed a table, so that the others
// notice. A key is "{table}:{channel}" (the table's SQL name without backticks, the channel's
// acronym or "CMN" for common rows) or the bare SQL name; keys compare ignoring ASCII case.

#include "db/db_error.hpp"
#include "domain/date_time.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {

class Connection;
class Pool;

struct TableStamp {
    std::string key;
    std::optional<domain::DateTime> time;  // none when NULL, the zero date or unreadable
};

namespace last_update {

inline constexpr std::string_view kTable = "table_last_update";

// The key of a table's rows of one channel: "{table}:{channel}", "CMN" standing for the
// common channel (an empty channel).
std::string channel_key(std::string_view table, std::string_view channel);

// Records a change of the key (stored lower-cased; a new row takes the update name
// upper-cased). On the caller's connection, so that a change made in a transaction is
// stamped in it and the stamp vanishes with a rollback.
DbResult<void> touch(Connection& conn, std::string_view key, std::string_view update_name);
// The same on a connection of the pool, outside any transaction.
DbResult<void> touch(Pool& pool, std::string_view key, std::string_view update_name);

// Every stamp, in the server's order.
DbResult<std::vector<TableStamp>> read_all(Connection& conn);
DbResult<std::vector<TableStamp>> read_all(Pool& pool);

// The latest change of the table for one channel: the later of the channel's stamp and the
// common one ("{table}:CMN", or else the bare table name).
std::optional<domain::DateTime> stamp_for(std::span<const TableStamp> stamps, std::string_view table,
                                          std::string_view channel);

// Whether the key stamps the table: the bare name, or the name followed by ":".
bool stamp_key_matches(std::string_view table, std::string_view key);

// The latest time among the stamps of the table for any channel.
std::optional<domain::DateTime> latest_for_table(std::span<const TableStamp> stamps, std::string_view table);

// The stamps as last read, read again when they were never read or are 10 seconds old. A
// failed read keeps the previous stamps, and the next call tries again.
class StampCache {
public:
    using Clock = std::chrono::steady_clock;
    using Reader = std::function<DbResult<std::vector<TableStamp>>()>;

    static constexpr std::chrono::seconds kMaxAge{10};

    const std::vector<TableStamp>& stamps(Clock::time_point now, const Reader& read);

private:
    std::vector<TableStamp> stamps_;
    std::optional<Clock::time_point> read_at_;
};

}  // namespace last_update
}  // namespace nuv::db

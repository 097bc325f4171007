#pragma once
// What one write of catalog records leaves beside its rows: the change stamps it owes the
// programs that share the database, the lines for the engine's log and the number of change
// notices written. Every save and deletion of the backend gathers them in one WriteTrail
// while it runs, touches the stamps at its end inside its transaction, and hands the lines
// and the count back in its outcome; so a stamp key is made one way (db::last_update) and
// the stamps are touched one way, each key once, in byte order.

#include "catalog/tables/log_entry.hpp"
#include "db/db_error.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {

class WriteTrail {
public:
    // The stamp of the table as a whole: its SQL name, unquoted.
    void stamp(std::string_view sql_table);
    // The stamp of the table's rows of one channel, the common channel for an empty one.
    void stamp_channel(std::string_view sql_table, std::string_view channel);
    // One line for the engine's log, in the order of the work.
    void log(std::string channel, std::string text, std::uint8_t kind);
    void count_notices(std::uint64_t written) { notices_ += written; }

    // Every stamp once, in byte order, on the write's connection (inside its transaction,
    // so that a rollback takes the stamps with it), under the writer's update name.
    db::DbResult<void> touch_stamps(db::Connection& conn, std::string_view update_name) const;

    std::vector<LogEntry> take_log() { return std::move(log_); }
    std::uint64_t notices() const { return notices_; }

private:
    std::set<std::string> stamps_;
    std::vector<LogEntry> log_;
    std::uint64_t notices_ = 0;
};

}  // namespace nuv::catalog::mysql

#pragma once
// Change notices for the desktop program's marker updater: a row of table_commands per
// element and channel concerned when a column that the playout's markers depend on changes.

#include "catalog/tables/table_ref.hpp"
#include "db/channels.hpp"
#include "db/db_error.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {

// The columns whose change the marker updater must hear of.
extern const std::array<std::string_view, 66> kMarkerColumns;

// Whether the name is one of the marker columns (ASCII case folded).
bool is_marker_column(std::string_view name);

// What one notice is about: an element of a table and the channel its row belongs to.
struct NoticeSubject {
    TableRef table;
    std::string_view sql_table;  // its SQL name, unquoted
    std::int64_t id = 0;
    std::string_view record_channel;  // the element's channel, empty for the common channel
};

// One notice with the command, for each subject in order, to each channel of the list that
// sees the subject's element: every channel for a common element, else the channel whose
// acronym, or whose reference for the table (RefChannel setting), is the element's channel.
// Many notices go in a few multi-row statements. On the caller's connection, inside its
// transaction. A database without table_commands ends the notices without an error. Gives
// the number of notices written.
db::DbResult<std::uint64_t> write_change_notices(db::Connection& conn, std::span<const db::Channel> channels,
                                                  std::string_view command, std::span<const NoticeSubject> subjects);

}  // namespace nuv::catalog::mysql

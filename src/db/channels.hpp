#pragma once
// The station's channels, as the channel table of the catalog holds them. Rows of the catalog
// tables belong to a channel through its acronym; a channel may take a kind of material from
// another channel through its RefChannel_ settings.

#include "db/db_error.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::db {

class Connection;
class Pool;

struct Channel {
    std::string acronym;  // trimmed
    std::string name;     // trimmed
    // (column name as the row gives it, trimmed value) of every RefChannel_ column whose
    // value is not blank.
    std::vector<std::pair<std::string, std::string>> ref_settings;
    std::int64_t id = 0;
    std::int64_t type = 0;           // 0 radio, 1 music television, others television
    std::int64_t length_format = 0;  // 1 PAL frames, 2 NTSC frames, others milliseconds
    bool use_common_channel = false;  // also uses the common channel's rows
};

namespace channels {

// Every row of "{prefix}_channel" in the order of its ID.
DbResult<std::vector<Channel>> load_channels(Connection& conn, std::string_view prefix);
DbResult<std::vector<Channel>> load_channels(Pool& pool, std::string_view prefix);

}  // namespace channels
}  // namespace nuv::db

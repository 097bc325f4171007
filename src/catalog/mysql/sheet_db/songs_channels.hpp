#pragma once
// Which channels' rows of the songs tables a channel sees.

#include "db/channels.hpp"

#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::sheet_db {

// The channel codes of the songs rows in a channel's view: its acronym, "" when it also
// uses the common channel, then its RefChannel_Songs unless already listed. No list
// without a channel (every channel).
std::optional<std::vector<std::string>> ref_songs_channel(const db::Channel* channel);

}  // namespace nuv::catalog::mysql::sheet_db

#pragma once
// A channel's timing settings, from its row of the channel table.

#include "catalog/channels/time_correction.hpp"

#include <optional>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::manualpl_db {

// TimeCorrectionMode (1 when the row has no such column, 0 when it is NULL or blank),
// Adjustable_TruncateIntro (false when missing) and whether the channel's Type is 3; mode 1
// without a row. None for "ALL", the common channel, an acronym no channel has or a failed
// read: the editors then refuse to open.
std::optional<ChannelTimeCorrection> time_correction(Backend& backend, std::string_view channel);

}  // namespace nuv::catalog::mysql::manualpl_db

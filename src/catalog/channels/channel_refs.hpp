#pragma once
// The RefChannel settings through which a channel takes a kind of material from another
// channel: which setting governs a table, a channel's value of it, and the channel codes
// whose rows a channel sees.

#include "db/channels.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {

// The value of a channel's RefChannel setting, the name compared with ASCII case folded.
std::optional<std::string> ref_setting(const db::Channel& channel, std::string_view setting);

// What the playlist generator knows of a channel: its acronym, its (table, channel code)
// references and whether it also uses the common channel's rows.
struct ChannelRefSummary {
    std::string acronym;
    std::vector<std::pair<std::string, std::string>> refs;
    bool use_common_channel = false;
};

// The code of the first reference of the table with a code, else the summary's acronym.
std::string ref_channel_code(const ChannelRefSummary& summary, std::string_view table);
// "" for the common channel when the summary uses it, then ref_channel_code.
std::vector<std::string> ref_channel_codes(const ChannelRefSummary& summary, std::string_view table);
// The acronym, "" when the summary uses the common channel, then ref_channel_code unless it
// is already listed.
std::vector<std::string> channel_codes_with_ref(const ChannelRefSummary& summary, std::string_view table);

}  // namespace nuv::catalog

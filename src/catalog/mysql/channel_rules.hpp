#pragma once
// Channels in statements: resolving a channel argument against the channel list, the SQL
// condition that selects a channel's rows of a table, and the RefChannel settings through
// which a channel takes a kind of material from another channel.

#include "catalog/catalog_error.hpp"
#include "db/channels.hpp"
#include "db/sql_text.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {

// The channel setting that governs a table ("RefChannel_Songs" for songs, announces and the
// packets...); none for tables no setting governs, such as playlist.
std::optional<std::string_view> ref_channel_field(std::string_view table);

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

namespace mysql {

// A channel argument resolved: one channel of the list, the common channel only, or every
// channel (no channel and no common flag).
struct ChannelSelection {
    const db::Channel* channel = nullptr;
    bool common_only = false;
};

// Database "canale {} non trovato" for an acronym that no channel has (ASCII case folded).
CatalogResult<ChannelSelection> resolve_channel(std::span<const db::Channel> channels, std::string_view argument);

// "channel=?" bound to the channel's code (its reference for the table where it has one),
// wrapped as "(... OR channel='')" when the channel also uses the common rows; "channel=''"
// for the common channel only; none for every channel. The code is bound, never spliced:
// an acronym is whatever the channel table holds.
std::optional<db::BoundSql> channel_condition(const ChannelSelection& selection, std::string_view table);

}  // namespace mysql
}  // namespace nuv::catalog

/*
 * Collects, without repeats, the codes of the channels whose songs rows a given channel sees.
 */
#include "catalog/mysql/sheet_db/songs_channels.hpp"

#include "catalog/channels/channel_refs.hpp"

#include <algorithm>

namespace nuv::catalog::mysql::sheet_db {

std::optional<std::vector<std::string>> ref_songs_channel(const db::Channel* channel) {
    if (!channel) return std::nullopt;
    std::vector<std::string> codes = {channel->acronym};
    // With no argument this adds an empty string, the code of the common channel's rows.
    if (channel->use_common_channel) codes.emplace_back();
    if (auto ref = ref_setting(*channel, "RefChannel_Songs"); ref && std::find(codes.begin(), codes.end(), *ref) == codes.end())
        codes.push_back(std::move(*ref));
    return codes;
}

}  // namespace nuv::catalog::mysql::sheet_db

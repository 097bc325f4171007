/*
 * Gathers channels into export groups by their references, then picks the group and the channel
 * filter for one request. Groups start with one channel each, gain the channels that refer to
 * them, and are then merged along chains of references.
 */
#include "catalog/commsched/export_groups.hpp"

#include <algorithm>

namespace nuv::catalog::commsched {

namespace {

bool carries(const ExportGroup& group, const std::string& channel) {
    return std::find(group.channels.begin(), group.channels.end(), channel) != group.channels.end();
}

}  // namespace

std::vector<ExportGroup> build_export_groups(std::span<const std::pair<std::string, std::string>> channels) {
    std::vector<ExportGroup> groups;
    groups.reserve(channels.size());
    for (const auto& [acronym, reference] : channels) groups.push_back({acronym, {acronym}});
    for (const auto& channel : channels) {
        const std::string& reference = channel.second;
        if (reference.empty()) continue;
        const auto named = std::find_if(groups.begin(), groups.end(),
                                        [&](const ExportGroup& group) { return group.name == reference; });
        // A reference that names no channel in the list changes nothing, and the channel keeps its
        // own group.
        if (named != groups.end()) named->channels.push_back(channel.first);
    }
    // Going backward, the erase shifts only groups already visited. With B referring to A and C to
    // B, C folds into B, then B, holding B and C, folds into A, which ends as A, B, C.
    for (std::size_t i = groups.size(); i-- > 0;) {
        // The size stands for no carrier found.
        std::size_t into = groups.size();
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (j != i && carries(groups[j], groups[i].name)) {
                into = j;
                break;
            }
        }
        if (into == groups.size()) continue;
        for (const std::string& channel : groups[i].channels)
            if (!carries(groups[into], channel)) groups[into].channels.push_back(channel);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return groups;
}

ExportSelection select_export_groups(bool explode, const std::string& channel, std::vector<ExportGroup> groups) {
    if (!explode) return {{}, std::vector<std::string>{channel}, false};
    auto chosen = std::find_if(groups.begin(), groups.end(), [&](const ExportGroup& group) { return group.name == channel; });
    if (chosen == groups.end())
        chosen = std::find_if(groups.begin(), groups.end(), [&](const ExportGroup& group) { return carries(group, channel); });
    // The group can be moved out because groups is this function's own copy.
    ExportGroup group = chosen != groups.end() ? std::move(*chosen) : ExportGroup{channel, {channel}};
    // The day documents carry the common channel's commercials to every group.
    std::vector<std::string> filter = {std::string()};
    filter.insert(filter.end(), group.channels.begin(), group.channels.end());
    return {{std::move(group)}, std::move(filter), true};
}

}  // namespace nuv::catalog::commsched

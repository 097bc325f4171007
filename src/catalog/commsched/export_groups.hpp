#pragma once
// The export groups of the commercial schedule: channels whose commercials go to one
// channel's folder (a channel names that channel in its RefChannel_ExportAdv setting), and
// the choice of groups and channels for one request.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nuv::catalog::commsched {

struct ExportGroup {
    std::string name;                   // the channel whose folder receives the documents
    std::vector<std::string> channels;  // the channels it carries, `name` first

    friend bool operator==(const ExportGroup&, const ExportGroup&) = default;
};

struct ExportSelection {
    std::vector<ExportGroup> groups;
    std::optional<std::vector<std::string>> channels;  // none: every channel's commercials
    bool explode = false;  // day documents instead of the schedule list

    friend bool operator==(const ExportSelection&, const ExportSelection&) = default;
};

// One group per (acronym, reference) pair, in order; each pair with a reference joins the
// first group named by it (exact compare); then, from the last group back, a group whose name
// another group carries is merged into the first such group (its channels that group lacks
// appended in order) and removed, so that chains of references end in one group.
std::vector<ExportGroup> build_export_groups(std::span<const std::pair<std::string, std::string>> channels);

// Explode off: no groups and the channel alone. Explode on: the group named by the channel,
// else the first that carries it, else a new group of the channel alone; the filter is the
// common channel ("") followed by the group's channels.
ExportSelection select_export_groups(bool explode, const std::string& channel, std::vector<ExportGroup> groups);

}  // namespace nuv::catalog::commsched

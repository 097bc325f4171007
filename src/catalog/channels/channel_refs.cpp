/*
 * Works out which channel codes to look under for a table, by scanning a channel's references in
 * their stored order. Both list functions take the referenced code from ref_channel_code, whose
 * fallback to the acronym covers a table without a reference.
 */
#include "catalog/channels/channel_refs.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <array>

namespace nuv::catalog {

std::optional<std::string> ref_setting(const db::Channel& channel, std::string_view setting) {
    for (const auto& [name, value] : channel.ref_settings)
        if (domain::equals_ascii_ci(name, setting)) return value;
    return std::nullopt;
}

std::string ref_channel_code(const ChannelRefSummary& summary, std::string_view table) {
    // A reference with a blank code is passed over and the scan goes on, so a later one for the
    // same table can still answer.
    for (const auto& [ref_table, code] : summary.refs)
        if (domain::equals_ascii_ci(ref_table, table) && !domain::trim_white_space(code).empty()) return code;
    return summary.acronym;
}

std::vector<std::string> ref_channel_codes(const ChannelRefSummary& summary, std::string_view table) {
    std::vector<std::string> codes;
    if (summary.use_common_channel) codes.emplace_back();
    codes.push_back(ref_channel_code(summary, table));
    return codes;
}

std::vector<std::string> channel_codes_with_ref(const ChannelRefSummary& summary, std::string_view table) {
    std::vector<std::string> codes = {summary.acronym};
    if (summary.use_common_channel) codes.emplace_back();
    std::string ref = ref_channel_code(summary, table);
    // Without a reference the code equals the acronym, and this test keeps it from being listed
    // twice.
    if (std::find(codes.begin(), codes.end(), ref) == codes.end()) codes.push_back(std::move(ref));
    return codes;
}

}  // namespace nuv::catalog

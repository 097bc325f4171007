/*
 * Takes a split Artist apart without copying, so both parts are valid only as long as the text
 * passed in.
 */
#include "catalog/split/split_artist.hpp"

#include "domain/text.hpp"

namespace nuv::catalog::split {

std::optional<SplitArtist> parse_split_artist(std::string_view artist) {
    constexpr std::string_view kPrefix = "#SPLIT:";
    if (artist.size() < kPrefix.size() || !domain::equals_ascii_ci(artist.substr(0, kPrefix.size()), kPrefix))
        return std::nullopt;
    const std::string_view rest = artist.substr(kPrefix.size());
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view area = rest.substr(0, colon);
    const std::string_view label = rest.substr(colon + 1);
    // The empty tests must come before front(). Checking the first digit rules out "0" and "07";
    // "#SPLIT:2:A:B" gives area "2" and label "A:B".
    if (area.empty() || label.empty() || area.front() < '1' || area.front() > '9') return std::nullopt;
    for (char c : area)
        if (c < '0' || c > '9') return std::nullopt;
    return SplitArtist{area, label};
}

}  // namespace nuv::catalog::split

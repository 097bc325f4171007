/*
 * Converts a channel selection between text and kind; both spellings of the common channel come
 * back from code() as "CMN".
 */
#include "catalog/channels/channel_scope.hpp"

#include "domain/text.hpp"

namespace nuv::catalog {

ChannelScope ChannelScope::parse(std::string_view text) {
    const std::string_view trimmed = domain::trim_white_space(text);
    // Reserved words are tested before acronyms, so parse cannot select a channel called "all".
    if (trimmed.empty() || domain::equals_ascii_ci(trimmed, "ALL")) return all();
    if (domain::equals_ascii_ci(trimmed, "COMMON") || domain::equals_ascii_ci(trimmed, "CMN")) return common();
    return channel(std::string(trimmed));
}

std::string ChannelScope::code() const {
    switch (kind_) {
    case Kind::All: return "ALL";
    case Kind::Common: return "CMN";
    case Kind::Channel: return acronym_;
    }
    return acronym_;
}

}  // namespace nuv::catalog

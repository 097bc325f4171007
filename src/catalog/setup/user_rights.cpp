#include "catalog/setup/user_rights.hpp"

#include "domain/text.hpp"

#include <array>

namespace nuv::catalog::setup {

namespace {

constexpr std::string_view kChannelsKey = "MENU-CHANNELS";
constexpr std::array<std::string_view, 5> kTopKeys = {"MENU-DB", "MENU-SCHEDULE", "MENU-TOOLS", "MENU-DEVMGR",
                                                      "MENU-SETUP"};

constexpr std::array<std::string_view, 15> kClosedToTypeI = {
    "MENU-TOOLS-IMPORT-CHANNEL",   "MENU-SETUP-CHANNEL",          "MENU-SETUP-SOURCE",
    "MENU-SETUP-MEDIA-CONVERSION", "MENU-SETUP-PROPERTIES",       "MENU-SETUP-ORIGIN",
    "MENU-SETUP-NATIONALITY",      "MENU-SETUP-PROGRAM-DETAILS",  "MENU-SETUP-COLORS",
    "MENU-SETUP-DEFAULT-GRAPHICS", "MENU-SETUP-DEFAULT-MIX",      "MENU-SETUP-CONTENT-TYPE",
    "MENU-SETUP-USERS",            "MENU-SETUP-USERS-RIGHTS",     "MENU-SETUP-SETTINGS",
};

}  // namespace

bool same_text(std::string_view a, std::string_view b) {
    return domain::to_lower_unicode(a) == domain::to_lower_unicode(b);
}

std::uint8_t right_value(std::span<const UserRight> rights, std::string_view user, std::string_view channel,
                         std::string_view key) {
    for (const auto& right : rights)
        if (same_text(right.operation, key) && same_text(right.user, user) && same_text(right.channel, channel))
            return right.level;
    if (!channel.empty()) {
        for (const auto& right : rights)
            if (same_text(right.operation, key) && same_text(right.user, user) && right.channel.empty())
                return right.level;
    }
    return 0;
}

std::optional<std::string> user_type(const RightsSnapshot& rights, std::string_view user) {
    for (const auto& account : rights.users) {
        if (!same_text(account.user, user)) continue;
        const std::string_view type = domain::trim_white_space(account.user_type);
        return type.empty() ? std::string("M") : std::string(type);
    }
    return std::nullopt;
}

bool denied_to_type_i(std::string_view key) {
    const std::string upper = domain::ascii_upper(key);
    if (upper == "MENU-SCHEDULE" || upper.starts_with("MENU-SCHEDULE-")) return true;
    for (std::string_view closed : kClosedToTypeI)
        if (upper == closed) return true;
    return false;
}

std::uint8_t has_right(const RightsSnapshot& rights, std::string_view user, std::string_view channel,
                       std::string_view key) {
    if (user_type(rights, user) == "I" && denied_to_type_i(key)) return 1;
    if (domain::equals_ascii_ci(key, kChannelsKey)) return right_value(rights.rights, user, channel, kChannelsKey);
    const std::uint8_t on_channel = right_value(rights.rights, user, channel, kChannelsKey);
    if (on_channel == 1) return 1;
    std::uint8_t inherited = on_channel;
    const std::string upper = domain::ascii_upper(key);
    for (std::string_view top : kTopKeys) {
        if (upper.size() <= top.size() || !upper.starts_with(top) || upper[top.size()] != '-') continue;
        const std::uint8_t level = right_value(rights.rights, user, channel, top);
        if (level == 1) return 1;
        if (level != 0) inherited = 2;
        break;
    }
    const std::uint8_t own = right_value(rights.rights, user, channel, key);
    return own != 0 ? own : inherited;
}

}  // namespace nuv::catalog::setup

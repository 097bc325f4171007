/*
 * Answers rights questions from a snapshot of users and rights rows, without changing it.
 * has_right is the main path: it looks at the user's type, then the channel, then the top key
 * above the requested key, and last the key itself. Each of these levels comes from right_value,
 * which prefers a row for the channel over a common one. Logins are matched against the same
 * snapshot's users.
 */
#include "catalog/setup/user_rights.hpp"

#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

#include <array>
#include <utility>

namespace nuv::catalog::setup {

namespace {

constexpr std::string_view kChannelsKey = "MENU-CHANNELS";
constexpr std::array<std::string_view, 5> kTopKeys = {"MENU-DB", "MENU-SCHEDULE", "MENU-TOOLS", "MENU-DEVMGR",
                                                      "MENU-SETUP"};

}  // namespace

bool same_text(std::string_view a, std::string_view b) {
    return domain::to_lower_unicode(a) == domain::to_lower_unicode(b);
}

std::uint8_t right_value(std::span<const UserRight> rights, std::string_view user, std::string_view channel,
                         std::string_view key) {
    // The first matching channel row ends the search even when its level is 0, so it overrides a
    // common row of 1 or 2.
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

std::uint8_t has_right(const RightsSnapshot& rights, std::string_view user, std::string_view channel,
                       std::string_view key) {
    // This comes before any row is read, so no stored right can lift it. An unknown user has no
    // type and passes on to the rows.
    if (user_type(rights, user) == "I" && denied_to_type_i(key)) return 1;
    // The channels key is itself the channel's gate, so its level is returned directly, with
    // nothing to inherit.
    if (domain::equals_ascii_ci(key, kChannelsKey)) return right_value(rights.rights, user, channel, kChannelsKey);
    const std::uint8_t on_channel = right_value(rights.rights, user, channel, kChannelsKey);
    if (on_channel == 1) return 1;
    std::uint8_t inherited = on_channel;
    const std::string upper = domain::ascii_upper(key);
    for (std::string_view top : kTopKeys) {
        // The size test keeps the index in range, and the '-' keeps a longer word from matching:
        // "MENU-DB-X" falls under "MENU-DB", "MENU-DBX" does not. A top key itself matches nothing
        // here and is read below as its own key.
        if (upper.size() <= top.size() || !upper.starts_with(top) || upper[top.size()] != '-') continue;
        const std::uint8_t level = right_value(rights.rights, user, channel, top);
        if (level == 1) return 1;
        if (level != 0) inherited = 2;
        break;
    }
    const std::uint8_t own = right_value(rights.rights, user, channel, key);
    // An own level of 0 counts as no row: with the channel at 2 the result is 2, whether the key
    // has a 0 row or none.
    return own != 0 ? own : inherited;
}

std::optional<UserAccount> find_login(const RightsSnapshot& rights, std::string_view user,
                                      std::string_view password) {
    for (const UserAccount& account : rights.users) {
        // Name and password must match on the same account; one with only the name right is passed
        // over and the scan goes on.
        if (!same_text(account.user, user) || !same_text(account.password, password)) continue;
        UserAccount found = account;
        // A string, not a literal: GCC 12's release build warns falsely of overlapping copies.
        if (domain::trim_white_space(found.user_type).empty()) found.user_type = std::string("M");
        return found;
    }
    return std::nullopt;
}

std::optional<std::string_view> menu_id_of_table(TableRef table) {
    return rights_key(table);
}

}  // namespace nuv::catalog::setup

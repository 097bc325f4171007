#pragma once
// What a user may do with a menu key on a channel, from the rights snapshot: 0 full use,
// 1 refused, 2 read only. A key's own row decides; without one the key inherits read-only
// from its top key or from the channel; a hidden top key or channel hides everything below.

#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::setup {

// Equal after full Unicode lower-casing: how user names, passwords, channels and keys compare.
bool same_text(std::string_view a, std::string_view b);

// The level of the first row of the key for the user on the channel, else (for a channel) of
// the first common row (empty channel), else 0.
std::uint8_t right_value(std::span<const UserRight> rights, std::string_view user, std::string_view channel,
                         std::string_view key);

// The trimmed type of the first user of that name, "M" when blank; none for an unknown user.
std::optional<std::string> user_type(const RightsSnapshot& rights, std::string_view user);

std::uint8_t has_right(const RightsSnapshot& rights, std::string_view user, std::string_view channel,
                       std::string_view key);

// The user a login names: the first user whose name and password both equal the given ones
// by same_text (so the password's letter case does not matter, as for the desktop program).
// The copy's type is "M" when the stored one is blank, otherwise the stored text unchanged.
std::optional<UserAccount> find_login(const RightsSnapshot& rights, std::string_view user, std::string_view password);

// The menu key that guards a catalog table; none for tables that no key guards, such as
// "settings".
std::optional<std::string_view> menu_id_of_table(TableRef table);

}  // namespace nuv::catalog::setup

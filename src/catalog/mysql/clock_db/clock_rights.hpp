#pragma once
// Who may edit the hours a clock makes (user_clock_rights beside the users), and which
// clocks a user may edit.

#include "catalog/catalog_error.hpp"
#include "catalog/setup/rights_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// Every user of type "M", by name, with the clock's own right where it has a row, else the
// user's right on the channel's daily schedule; none without the users or the rights table.
CatalogResult<std::vector<UserClockRight>> clock_users(Backend& backend, std::optional<std::int64_t> clock,
                                                       std::string_view channel);

// The clocks the user's rows let him edit, in the server's order; the name is bound.
CatalogResult<std::vector<std::int64_t>> user_editable_clocks(Backend& backend, std::string_view user);

}  // namespace nuv::catalog::mysql::clock_db

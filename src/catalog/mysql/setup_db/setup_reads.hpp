#pragma once
// Small reads of the setup tables on the MySQL backend: the rights row a copy of rights
// updates instead of adding a second one, and whether a channel takes part in the desktop
// program's database export.

#include "catalog/catalog_error.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::setup_db {

// The smallest ID of a userrights row of the user, operation and channel (a NULL channel
// matches the empty text; texts compared by the database's collation); none when no row
// matches. UnknownTable "userrights" when the database lacks the table.
CatalogResult<std::optional<std::int64_t>> user_right_id(Backend& backend, std::string_view user,
                                                         std::string_view operation, std::string_view channel);

// The channel's export mode (its HosmerMode): 1 export, 2 export without the common
// channel's rows, 0 for anything else, for a channel without a row and for a failed read.
int hosmer_mode(Backend& backend, std::string_view acronym);

}  // namespace nuv::catalog::mysql::setup_db

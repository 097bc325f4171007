#pragma once
// A record saved again over its stored row: another program (the desktop program, a second
// server) may have deleted the row while its sheet or editor was open, and its details,
// events and log lines would then be written for a missing ID.

#include "catalog/catalog_error.hpp"

#include <cstdint>
#include <string_view>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {

// The text of a save whose stored row is gone.
inline constexpr std::string_view kSavedRowGone = "elemento non trovato (forse cancellato)";

// Locks the row `id` of `quoted_table` (an SQL name already quoted) until the transaction
// of `conn` ends, so that a deletion by another program waits for the save; refused with
// kSavedRowGone when the row is gone. Whether the update then changes a value does not
// matter: a save of the same values within the second is still a save.
CatalogResult<void> lock_saved_row(db::Connection& conn, std::string_view quoted_table, std::int64_t id);

}  // namespace nuv::catalog::mysql

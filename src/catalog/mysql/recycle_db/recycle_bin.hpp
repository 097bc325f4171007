#pragma once
// The recycle bin's operations on the MySQL catalog (module recycle_db): the list
// `recyclebin` (read, added to, removed from, each write in one transaction with the
// table's change stamp), the check whether another record still names a file, and the
// channels that keep their own rows of a table.

#include "catalog/catalog_error.hpp"
#include "catalog/recycle/bin_paths.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::mysql {

class Backend;

namespace recycle_db {

// How many file names one statement of file_users asks about: a deletion of a thousand
// songs reads each media table twice, not a thousand times.
inline constexpr std::size_t kNamesPerQuery = 500;

bool recycle_bin_enabled(const Backend& backend);
// A table's column names in ASCII lower case.
CatalogResult<std::vector<std::string>> column_names(Backend& backend, std::string_view sql_table);
CatalogResult<std::vector<bool>> file_users(Backend& backend, std::span<const std::string> files,
                                            const std::optional<FileOwner>& exclusion);
CatalogResult<void> add_to_recycle_bin(Backend& backend, std::span<const RecycleEntry> entries,
                                       std::string_view update_name);
CatalogResult<std::vector<RecycleEntry>> recycle_bin_entries(Backend& backend,
                                                             const std::optional<std::vector<std::int64_t>>& ids,
                                                             const std::optional<domain::DateTime>& older_than);
CatalogResult<std::uint64_t> remove_from_recycle_bin(Backend& backend, std::span<const std::int64_t> ids,
                                                     std::string_view update_name);
std::vector<std::pair<std::string, std::string>> channels_owning_table(const Backend& backend, TableRef table);

}  // namespace recycle_db
}  // namespace nuv::catalog::mysql

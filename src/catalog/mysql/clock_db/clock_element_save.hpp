#pragma once
// Storing the element rows of a clock or of a show's clock: the list given, in its order, on
// the rows already stored for the owner.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/clock_lookups.hpp"
#include "catalog/clocks/clock_records.hpp"
#include "db/db_error.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// Writes the elements as the owner's rows of the element table (SQL name, unquoted), on the
// caller's transaction: the i-th element overwrites the i-th stored row (ids ascending), the
// elements beyond them are inserted, and the stored rows beyond the elements are deleted in
// one statement. Every column of an element is written, its own id never. Gives the rows'
// ids in element order.
db::DbResult<std::vector<std::int64_t>> write_element_rows(db::Connection& conn, std::string_view element_table,
                                                           std::span<const ClockElementRecord> elements,
                                                           std::span<const std::int64_t> stored,
                                                           std::int64_t owner);

// In one transaction: the owner's head locked (a show's row, or a clock's row whose
// ModifyDate takes the time of the save), its stored row ids read, the rows written, the
// element table stamped for the channel and as a whole (and clock_list for a clock).
CatalogResult<std::vector<std::int64_t>> save_clock_elements(Backend& backend, std::string_view channel,
                                                             std::span<const ClockElementRecord> elements,
                                                             std::string_view update_name, std::int64_t owner,
                                                             const domain::DateTime& now, ClockKind kind);

}  // namespace nuv::catalog::mysql::clock_db

#pragma once
// The copies that channels already hold of chosen records (Catalog::find_sent_copy on the
// MySQL backend). A copy names its source through ID_Parent (the source's ID_Universal) and
// its channel through Channel. Only reads.

#include "catalog/catalog_error.hpp"
#include "catalog/send/send_records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::send_db {

// For each id, then each channel, in the caller's orders: the copy with the lowest ID that
// the channel holds in the target table. A channel equal to the record's own Channel (ASCII
// case folded, trimmed) is skipped; a record without ID_Universal has no copies. Empty,
// without a statement, for a target table that keeps no copy links; empty for a missing
// table or link column. The records are read a thousand ids at a time, and the copies in one
// scan of the target table for all the channels, matched in memory (ID_Parent has no index),
// so that checking thousands of songs against several channels stays quick.
CatalogResult<std::vector<SentCopy>> find_sent_copy(Backend& backend, TableRef source_table,
                                                    TableRef target_table, std::span<const std::int64_t> ids,
                                                    std::span<const std::string> channels);

}  // namespace nuv::catalog::mysql::send_db

#pragma once
// What the export of a day to the playout, the generator's mirror blocks and the missing
// files checks read and mark in the catalog, on the MySQL backend: the BLOCKBEGIN notes and
// the mirror blocks of a channel's stored days, the export mark of a day's status row and
// the MediaExist flags of an element table. A table the database lacks gives the empty list
// or changes nothing, without an error.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/schedule_records.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// Newest day first; a note without a readable day is left out.
CatalogResult<std::vector<BlockBeginNote>> block_begin_notes(Backend& backend, std::string_view channel);

// The distinct (day, title) of the block rows of type 2 from the first day on, oldest first.
CatalogResult<std::vector<MirrorBlock>> playlist_blocks(Backend& backend, std::string_view channel,
                                                        const domain::Date& first_day);

// Exported of the day's status row; a day without one gets a row holding only the channel,
// the day and the mark.
CatalogResult<void> set_playlist_exported(Backend& backend, std::string_view channel, const domain::Date& day,
                                          const domain::DateTime& exported);

// MediaExist 1 for the rows `ids` of the table (SQL name, any letter case), 0 for those of
// them among `missing`; no stamp and no notice. All of them or, on a failure, none.
CatalogResult<void> set_media_exist(Backend& backend, std::string_view table, std::span<const std::int64_t> ids,
                                    std::span<const std::int64_t> missing);

}  // namespace nuv::catalog::mysql::daily_db

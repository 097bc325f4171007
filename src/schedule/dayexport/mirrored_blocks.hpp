#pragma once
// Block rows: a row of a day that stands for a named block of a day (the rows after a
// "BLOCKBEGIN name" note). The day export puts the block's rows in its place, and the
// generator mirrors blocks the same way; here are the test of such a row, the day whose block
// it mirrors, and the mirrored rows placed at the block row's start.

#include "catalog/daily/schedule_records.hpp"
#include "domain/date.hpp"
#include "schedule/daily/daily_row.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

// A row of the blocks table whose BlockType is 2.
bool daily_row_is_block(const catalog::DailyRow& row);

namespace dayexport {

// The day whose block `name` a block row of `date` mirrors, from the channel's BLOCKBEGIN
// notes newest first: block days 0 is the day itself, -n the n-th earlier day the block
// begins on. None when there is nothing to mirror; with no note of that name, day 0 is the
// day itself.
std::optional<domain::Date> block_source_date(std::span<const catalog::BlockBeginNote> notes, std::string_view name,
                                              std::int64_t block_days, const domain::Date& date);

// The media file name the export uses for a mirrored row; none to keep the row's own.
using FileNameReader = std::function<std::optional<std::string>(const catalog::DailyRow&)>;

// The block's rows placed where the block row stands: one after the other from its start, each
// keyed "{block key}-{n}" (n from 1), with the block row's clock, block fields and the file
// name's date placeholders filled from the row's own time on `source_date`.
std::vector<catalog::DailyRow> retime_block_rows(const catalog::DailyRow& block, std::vector<catalog::DailyRow> rows,
                                        const domain::Date& source_date, const FileNameReader& file_name);

}  // namespace dayexport
}  // namespace nuv::schedule

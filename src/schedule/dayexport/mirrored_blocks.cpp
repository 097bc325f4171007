#include "schedule/dayexport/mirrored_blocks.hpp"

namespace nuv::schedule {

bool daily_row_is_block(const DailyRow&) { return false; }

std::optional<domain::Date> dayexport::block_source_date(std::span<const catalog::BlockBeginNote>, std::string_view,
                                                         std::int64_t, const domain::Date&) {
    return std::nullopt;
}

std::vector<DailyRow> dayexport::retime_block_rows(const DailyRow&, std::vector<DailyRow> rows, const domain::Date&,
                                                   const FileNameReader&) {
    return rows;
}

}  // namespace nuv::schedule

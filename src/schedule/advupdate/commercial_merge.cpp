#include "schedule/advupdate/commercial_merge.hpp"

namespace nuv::schedule::advupdate {

bool merge_commercials(std::vector<catalog::DailyRow>&, std::vector<BreakList>&, const MergeContext&,
                       const NewRowKey&) {
    return false;
}

std::size_t insert_break_spots(std::vector<catalog::DailyRow>&, std::size_t, std::string_view, const domain::Date&,
                               std::vector<BreakList>&, const MergeContext&, const NewRowKey&) {
    return 0;
}

}  // namespace nuv::schedule::advupdate

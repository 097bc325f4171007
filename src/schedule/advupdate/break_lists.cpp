#include "schedule/advupdate/break_lists.hpp"

namespace nuv::schedule::advupdate {

std::optional<std::int64_t> break_key_time(std::string_view) { return std::nullopt; }

std::vector<BreakList> append_next_day_spots(std::vector<BreakList> day, std::vector<BreakList>, const domain::Date&,
                                             std::int64_t) {
    return day;
}

}  // namespace nuv::schedule::advupdate

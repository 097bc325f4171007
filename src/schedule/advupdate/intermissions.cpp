#include "schedule/advupdate/intermissions.hpp"

#include <cstddef>

namespace nuv::schedule::advupdate {

namespace {

bool is_jingle(const catalog::DailyRow& row) { return row.spot_type >= 1 && row.spot_type <= 3; }

constexpr std::int64_t kClosure = 3;

}  // namespace

bool drop_duplicate_intermissions(std::vector<catalog::DailyRow>& rows) {
    bool removed = false;
    // The first row is never looked at: a day may open on the jingle that a break of the day
    // before started.
    std::size_t i = 1;
    while (i < rows.size()) {
        if (rows[i].errors || !is_jingle(rows[i])) {
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        while (next < rows.size() && rows[next].errors) ++next;
        if (next < rows.size() && is_jingle(rows[next])) {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(next));
            removed = true;
            ++i;
        } else if (next == rows.size() && rows[i].spot_type != kClosure) {
            // An opener or intermezzo that nothing follows introduces no spot.
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

}  // namespace nuv::schedule::advupdate

#pragma once
// What the imports make of the spots read from commercial lists: the new commercials (one
// per code), the spots cut into broadcast days, and the per-day commercial document the
// playout system fills the day's breaks from.
//
// The day document is a settings document with one section per break, "h" and the break's
// time (h0600; "h" alone for spots outside any break), each spot of the break written as the
// keys code{n}, title{n}, file{n}, area{n} and certificate{n}, n counting the break's spots
// from 1 in the order given. Every spot gets its own n, also when its break's time comes
// back after another break: a spot written over another is a sold commercial that does not
// air.

#include "catalog/advimport/spot_lists.hpp"
#include "config/settings_doc.hpp"

#include <optional>
#include <span>
#include <vector>

namespace nuv::catalog::advimport {

// A run of consecutive spots with one date; the spots point into the caller's list.
struct AdvDay {
    std::optional<domain::Date> date;
    std::vector<const AdvSpot*> spots;
};

// The first spot of each distinct code (compared byte for byte), in list order.
std::vector<const AdvSpot*> first_spot_per_code(std::span<const AdvSpot> spots);

// The spots cut into runs of one date (two absent dates are equal), in order. A date that
// comes back after another opens a further run: callers that want one run per day sort first.
std::vector<AdvDay> group_spots_by_day(std::span<const AdvSpot> spots);

// The day document of the spots of one day, in their order (a new document whose root is
// "Settings"). The pointers must not be null.
config::SettingsDoc write_spot_keys(std::span<const AdvSpot* const> spots);

}  // namespace nuv::catalog::advimport

// How the filter checks reach the details of another filter of the plan.

#include "generate/params/filter_details.hpp"

#include <gtest/gtest.h>

namespace nuv::generate {
namespace {

using catalog::FilterDetail;

TEST(FilterDetails, CopiesOfTheDetailsByIdOrNone) {
    FilterMap filters;
    filters[3].details = {{"category", "rock", "", false}, {"year", "1990", "1999", true}};
    filters[4].details = {{"filter", "3", "", false}};
    const auto details_of = filter_details_of(filters);
    EXPECT_EQ(details_of(3), filters[3].details);
    EXPECT_EQ(details_of(4), filters[4].details);
    EXPECT_TRUE(details_of(5).empty());
    EXPECT_TRUE(details_of(0).empty());
    // A copy: what the caller does with it leaves the plan's filter as it is.
    auto copy = details_of(3);
    copy.clear();
    EXPECT_EQ(filters[3].details.size(), 2u);
    // The map is read when asked, so a filter loaded later is found.
    filters[5].details = {{"artist", "x", "", false}};
    EXPECT_EQ(details_of(5), filters[5].details);
}

}  // namespace
}  // namespace nuv::generate

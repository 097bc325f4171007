// The rows of a named block of a day, with or without its breaks at fixed times.
#include "schedule/advupdate/block_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::schedule::block_rows_test {
namespace {

// Fills in only the two texts; the other fields of the row keep their defaults.
catalog::DailyRow titled(std::string title, std::string note = "") {
    catalog::DailyRow row;
    row.title = std::move(title);
    row.note = std::move(note);
    return row;
}

// Reduces rows to their titles, so one comparison checks both which rows came back and their
// order.
std::vector<std::string> titles(const std::vector<catalog::DailyRow>& rows) {
    std::vector<std::string> out;
    for (const catalog::DailyRow& row : rows) out.push_back(row.title);
    return out;
}

// The name after BLOCKBEGIN is compared whole, so NEWSROOM does not open NEWS. Collection stops at
// the first BLOCKEND, and the second NEWS block later in the day is not added.
TEST(BlockRows, TheRowsAfterTheBlocksHeadUpToItsEnd) {
    const std::vector<catalog::DailyRow> day{
        titled("before"),
        titled("BLOCKBEGIN NEWSROOM"),
        titled("other block"),
        titled("BLOCKBEGIN NEWS"),
        titled("song"),
        titled("BLOCKBEGIN NEWS"),  // the head again: passed over
        titled("labelled break", "BREAK Morning"),
        titled("relative spot", "ADVSPACE 00:30:00 R"),
        titled("fixed spot", "ADVSPACE 10:30:00"),
        titled("hour break", "BREAK h1030"),
        titled("BLOCKEND"),
        titled("after"),
        titled("BLOCKBEGIN NEWS"),
        titled("second block"),
    };
    EXPECT_EQ(titles(advupdate::block_rows(day, "NEWS", false)),
              (std::vector<std::string>{"song", "labelled break", "relative spot", "fixed spot", "hour break"}));
    // With the flag set, the rows tied to a clock time go: `ADVSPACE 10:30:00` and `BREAK h1030`.
    // The labelled break and the spot marked R stay, as neither has a fixed time.
    EXPECT_EQ(titles(advupdate::block_rows(day, "NEWS", true)),
              (std::vector<std::string>{"song", "labelled break", "relative spot"}));
    // A block that never begins gives no rows rather than an error.
    EXPECT_TRUE(advupdate::block_rows(day, "WEATHER", false).empty());
    // Another block's head ends the block.
    EXPECT_EQ(titles(advupdate::block_rows(std::vector<catalog::DailyRow>{titled("BLOCKBEGIN A"), titled("x"),
                                                                 titled("BLOCKBEGIN B"), titled("y")},
                                           "A", false)),
              (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace nuv::schedule::block_rows_test

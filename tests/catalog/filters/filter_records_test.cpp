// The record of a new rule.

#include "catalog/filters/filter_records.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog;

TEST(FilterRecords, NewRule) {
    // A new rule selects from songs and is marked important; the texts and details start empty for
    // the caller to fill.
    const Rule rule = new_rule_record();
    EXPECT_EQ(rule.channel, "");
    EXPECT_EQ(rule.description, "");
    EXPECT_EQ(rule.from, "songs");
    EXPECT_TRUE(rule.important);
    EXPECT_TRUE(rule.details.empty());
}

}  // namespace

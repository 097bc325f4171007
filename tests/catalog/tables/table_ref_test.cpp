// A table's name resolved once into its row: any letter case comes in, one row goes out, and
// what is no table of the catalog resolves to nothing.

#include "catalog/tables/table_ref.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string_view>

namespace {

using nuv::catalog::TableRef;

TEST(TableRef, ANameInAnyCaseIsTheRowAWrittenNameIs) {
    for (const std::string_view name : {"clock_list", "Clock_List", "CLOCK_LIST"}) {
        const std::optional<TableRef> table = TableRef::named(name);
        ASSERT_TRUE(table) << name;
        EXPECT_EQ(*table, TableRef("clock_list")) << name;
        EXPECT_EQ(table->name(), "clock_list");
    }
    EXPECT_NE(TableRef("clock_list"), TableRef("clock_element"));
    // The row's facts come with it, and it writes as its own name.
    EXPECT_EQ(TableRef::named("Programs")->row().parent, "");
    EXPECT_EQ(TableRef("programs_segment")->parent, "programs");
    EXPECT_EQ(fmt::format("{}: sola lettura", *TableRef::named("SONGS")), "songs: sola lettura");
}

TEST(TableRef, WhatIsNoTableResolvesToNothing) {
    using namespace std::string_view_literals;
    for (const std::string_view name : {""sv, "nope"sv, "songs "sv, "zn_songs"sv, "CLOCK"sv, "songs\0"sv}) {
        EXPECT_FALSE(TableRef::named(name)) << name;
    }
}

}  // namespace

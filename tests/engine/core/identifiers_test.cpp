// Random identifiers, their comparison in constant time, and this computer's address.

#include "engine/core/identifiers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using namespace nuv::engine;

TEST(Identifiers, RandomAndLocal) {
    const std::string id = random_hex_id();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }));
    EXPECT_NE(random_hex_id(), id);
    EXPECT_TRUE(same_identifier("abc", "abc"));
    EXPECT_FALSE(same_identifier("abc", "abd"));
    EXPECT_FALSE(same_identifier("abc", "abcd"));
    if (const auto address = local_ipv4()) {
        EXPECT_NE(*address, "0.0.0.0");
    }
}

}  // namespace

// Random identifiers, their comparison in constant time, and this computer's address.

#include "engine/core/identifiers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// SipHash-2-4 against its reference vectors (key 00 01 .. 0f, messages 00 01 .. of each
// length), through the length's cases: empty, a part word, a whole word, words and a part.
TEST(Identifiers, KeyedHashIsSipHash24) {
    const HashKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    const std::string bytes = [] {
        std::string counting;
        for (int i = 0; i < 16; ++i) counting += static_cast<char>(i);
        return counting;
    }();
    const std::vector<std::pair<std::size_t, std::uint64_t>> cases = {
        {0, 0x726fdb47dd0e0e31ull}, {1, 0x74f839c593dc67fdull},  {7, 0xab0200f58b01d137ull},
        {8, 0x93f5f5799a932462ull}, {15, 0xa129ca6149be45e5ull}, {16, 0x3f2acc7f57c29bdbull},
    };
    for (const auto& [length, hash] : cases)
        EXPECT_EQ(keyed_hash(key, std::string_view(bytes).substr(0, length)), hash) << length << " bytes";
    // Another key, another hash: placement follows the secret key.
    EXPECT_NE(keyed_hash(random_hash_key(), "abc"), keyed_hash(random_hash_key(), "abc"));
}

}  // namespace

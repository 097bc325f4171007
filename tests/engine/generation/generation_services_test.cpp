// The generation mark the generator leaves on the rows it placed by a filter: three numbers of
// ASCII digits joined by "_", nothing else.

#include "engine/generation/generation_services.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace generation_services_test {

using Mark = std::optional<std::array<std::int64_t, 3>>;

TEST(GenerationMark, ThreeNumbersOfDigitsJoinedByUnderscores) {
    const struct {
        const char* text;
        Mark mark;
    } cases[] = {
        {"12_7_345", std::array<std::int64_t, 3>{12, 7, 345}},
        {"0_0_9223372036854775807", std::array<std::int64_t, 3>{0, 0, 9223372036854775807}},
        {"0_0_9223372036854775808", std::nullopt},
        {"1_2", std::nullopt},
        {"1_2_3_4", std::nullopt},
        {"1__3", std::nullopt},
        {"1_2_", std::nullopt},
        {"-1_2_3", std::nullopt},
        {"1_+2_3", std::nullopt},
        {" 1_2_3", std::nullopt},
        {"1_2_3 ", std::nullopt},
        {"a_2_3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::engine::parse_generation_mark(c.text), c.mark) << c.text;
}

}  // namespace generation_services_test

// The names of copied clocks and the reading of a copy name.

#include "catalog/clocks/copy_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace copy_names_test {

using namespace nuv::catalog::clocks;

TEST(CopyNames, NextFreeCopyName) {
    using Names = std::vector<std::string>;
    const struct {
        std::string name;
        Names existing;
        std::string word;
        std::string copy;
    } cases[] = {
        {"Jingles", {"Jingles", "Morning"}, "Copy", "Jingles - Copy"},
        {"Jingles", {"Jingles", "Jingles - Copy"}, "Copy", "Jingles - Copy 2"},
        {"Jingles", {"Jingles", "Jingles - Copy 2", "Jingles - Copy 7"}, "Copy", "Jingles - Copy 8"},
        // A copy of a copy takes its source's base.
        {"Jingles - Copy 2", {"Jingles", "Jingles - Copy", "Jingles - Copy 2"}, "Copy", "Jingles - Copy 3"},
        {"Jingles - Copying", {"Jingles - Copying"}, "Copy", "Jingles - Copying - Copy"},
        // Begins with the candidate but is no copy name: it does not count.
        {"Jingles", {"Jingles - Copy2"}, "Copy", "Jingles - Copy"},
        {"Jingles", {"Jingles - Copy 0"}, "Copy", "Jingles - Copy 1"},
        {"Jingles", {"Jingles -Copy"}, "Copy", "Jingles - Copy"},
        // Any copy name beginning with the candidate counts, a copy of a copy too.
        {"Jingles", {"Jingles - Copy - Copy"}, "Copy", "Jingles - Copy 2"},
        // The highest number plus one stops at the largest number.
        {"Jingles", {"Jingles - Copy 9223372036854775807"}, "Copy", "Jingles - Copy 9223372036854775807"},
        // A number beyond 64 bits counts as a copy without number.
        {"Jingles", {"Jingles - Copy 99999999999999999999"}, "Copy", "Jingles - Copy 2"},
        {" Jingles  - Copia 4", {"Jingles - Copia 4"}, "Copia", "Jingles - Copia 5"},
        {"Notte", {}, "Copia", "Notte - Copia"},
    };
    for (const auto& c : cases) EXPECT_EQ(copy_name(c.name, c.existing, c.word), c.copy) << c.name;
}

TEST(CopyNames, ParseCopySuffix) {
    const struct {
        std::string name;
        std::optional<CopySuffix> parsed;
    } cases[] = {
        {"Jingles - Copy", CopySuffix{"Jingles ", std::nullopt}},
        {"Jingles - Copy 12", CopySuffix{"Jingles ", 12}},
        {"Jingles - Copy \t 12", CopySuffix{"Jingles ", 12}},
        {"Jingles - Copy  ", CopySuffix{"Jingles ", std::nullopt}},
        {"Jingles -\u00a0Copy 3", CopySuffix{"Jingles ", 3}},  // any white-space character after the hyphen
        {"A-B - Copy", CopySuffix{"A-B ", std::nullopt}},
        {"A - Copy-B", std::nullopt},
        {"A - Copy 3 - Copyx", std::nullopt},  // what follows an earlier hyphen must be the word and a number
        {"Jingles - copy", std::nullopt},             // the word's case matters
        {"Jingles - Copy 3a", std::nullopt},
        {"Jingles - Copy2", std::nullopt},
        {"Jingles -Copy", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_copy_suffix(c.name, "Copy"), c.parsed) << c.name;
    // A hyphen inside the word fails, and the one before it qualifies.
    EXPECT_EQ(parse_copy_suffix("A - Co-py 2", "Co-py"), (CopySuffix{"A ", 2}));
}

}  // namespace copy_names_test

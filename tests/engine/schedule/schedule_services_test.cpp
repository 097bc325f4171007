// The generation mark the generator leaves on the rows it placed by a filter: three numbers of
// ASCII digits joined by "_", nothing else; the generation window's options read back from
// their file, and its flags.

#include "engine/schedule/schedule_services.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace schedule_services_test {

using Mark = std::optional<std::array<std::int64_t, 3>>;

// A mark reads whole or not at all: a missing, extra or empty part, a sign or a blank gives
// nullopt, with no partial result. The last number may reach 9223372036854775807, the largest
// signed 64-bit value; one more is refused instead of wrapping.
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

// The two arrays run in parallel, one expected result for each position. Blanks and tabs around
// the word are dropped, so " false\t" reads as false, while "1", "yes" and the empty field are no
// flag.
TEST(SavedViewFlag, TrueOrFalseInAnyCaseAndNothingElse) {
    const std::string_view fields[] = {"TRUE", " false\t", "True ", "fAlSe", "", "yes", "1", "truex"};
    const std::optional<bool> read[] = {true, false, true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    for (std::size_t position = 0; position < std::size(fields); ++position)
        EXPECT_EQ(nuv::engine::saved_view_flag(fields, position), read[position]) << fields[position];
    // A position equal to the number of fields is one past the end and reads as no flag, so a
    // caller may ask for a field that a short line does not have.
    EXPECT_EQ(nuv::engine::saved_view_flag(fields, std::size(fields)), std::nullopt);
    EXPECT_EQ(nuv::engine::saved_view_flag({}, 0), std::nullopt);
}

// Fields fill the options from left to right, and the first bad one ends the reading: what came
// before stays, the rest keeps its default. In "true;x;true" the third field would read, yet the
// third option stays false.
TEST(GenerateViewOptions, ReadUpToTheFirstFieldThatDoesNotRead) {
    using nuv::protocol::GenerateOptions;
    // What a text with no readable field leaves behind; -1 stands for no index, since 0 is an
    // index a file may hold.
    const GenerateOptions defaults{false, false, false, -1, false, "", ""};
    const struct {
        const char* name;
        std::string text;
        GenerateOptions options;
    } cases[] = {
        {"every field", "True;FALSE;true;3;false;06:00;12:00", {true, false, true, 3, false, "06:00", "12:00"}},
        {"a flag that is no flag stops", "true;x;true", {true, false, false, -1, false, "", ""}},
        {"only a byte-order mark", "\xEF\xBB\xBF", defaults},
        {"byte-order marks and blanks", "\xEF\xBB\xBF\xEF\xBB\xBF true ; false ;TRUE; +7 ;True; 05:00 ", {true, false, true, 7, true, "05:00", ""}},
        {"an index with a blank inside stops", "true;true;true;1 2;true;01:00;02:00", {true, true, true, -1, false, "", ""}},
        {"an index past 64 bits stops", "false;false;false;9223372036854775808;true", defaults},
        {"an empty flag stops", ";true", defaults},
        {"fields after the seventh are ignored", "false;true;false;0;true;a;b;c", {false, true, false, 0, true, "a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::engine::generate_view_options(c.text), c.options) << c.name;
}

}  // namespace schedule_services_test

// The value of a rule field for one element row.

#include "generate/params/rule_field_values.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace nuv::generate::rules {
namespace {

using catalog::RowMap;
using C = RuleFieldCode;

// The two ends of the 64-bit range, where a length stops when the exact result lies beyond them.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The four parameters are texts of one type, so a swapped pair still compiles: the order is
// mark-in, mark-out, duration, ignoremark.
RowMap marks(std::string markin, std::string markout, std::string duration, std::string ignoremark) {
    return {{"markin", std::move(markin)},
            {"markout", std::move(markout)},
            {"duration", std::move(duration)},
            {"ignoremark", std::move(ignoremark)}};
}

// The length is the end less the mark-in, where the end is the mark-out, or the duration when the
// mark-out is 0: 150000 - 1000 = 149000, but 200000 - 1000 = 199000 without a mark-out. An
// ignoremark of 1 drops the mark-out, 2 drops the mark-in and 3 drops both. A mark-in after the
// end gives a negative length, as 4500 - 5000 = -500, which is not raised to 0.
TEST(RuleFieldValues, Length) {
    struct Case {
        RowMap row;
        std::int64_t length;
        // The same length as the field reader returns it, in decimal.
        std::string text;
    };
    const Case cases[] = {
        {marks("1000", "0", "200000", "0"), 199'000, "199000"},
        {marks("1000", "150000", "200000", "0"), 149'000, "149000"},
        {marks("1000", "150000", "200000", "1"), 199'000, "199000"},
        {marks("1000", "150000", "200000", "2"), 150'000, "150000"},
        {marks("1000", "150000", "200000", "3"), 200'000, "200000"},
        {marks("5000", "4500", "200000", "0"), -500, "-500"},
        {marks("0", "0", "0", "0"), 0, "0"},
        {{}, 0, "0"},
        {{{"duration", "180000"}}, 180'000, "180000"},
        // Stored marks beyond the 64-bit range read saturated, and so does their difference.
        {marks("-1e30", "1e30", "0", "0"), kMax, std::to_string(kMax)},
        {marks("1e30", "0", "-1e30", "0"), kMin, std::to_string(kMin)},
        {marks("9223372036854775807", "-9223372036854775808", "0", "0"), kMin, std::to_string(kMin)},
        {marks("-9223372036854775808", "-1", "0", "0"), kMax, std::to_string(kMax)},
        {marks("-9223372036854775808", "-1", "0", "2"), -1, "-1"},
    };
    for (const Case& c : cases) {
        // Both ways to the length are checked on the same row, so the number and the text cannot
        // drift apart.
        EXPECT_EQ(element_length(c.row), c.length) << testing::PrintToString(c.row);
        EXPECT_EQ(rule_field_value(c.row, C::Length, 0), c.text) << testing::PrintToString(c.row);
    }
}

TEST(RuleFieldValues, ColumnsAndComputedFields) {
    // The values differ from their column names and mostly from each other, so a code that reads
    // the wrong column shows. There is no mark-out, so the length is 180000 - 500 = 179500.
    const RowMap song = {
        {"id", "812"},        {"title", "Azzurro"},   {"category", "EVERGREEN"}, {"groupname", "ITA"},
        {"soundcode", "S2"},  {"artist", "Celentano"}, {"album", "Azzurro"},     {"label", "CGD"},
        {"composer", "Conte"}, {"country", "IT"},     {"layer", "3"},            {"mood", "7"},
        {"voice", "M"},       {"energy", "55"},       {"bpm", "120"},            {"year", "1968"},
        {"texturein", "4"},   {"textureout", "6"},    {"string7", "seven"},      {"string20", "twenty"},
        {"national", "2"},    {"duration", "180000"}, {"markin", "500"},
    };
    struct Case {
        C code;
        // The number of the String column: 7 reads "string7". The row has no "string1", so that
        // case expects an empty text and not an error.
        std::uint8_t n;
        std::string value;
    };
    const Case cases[] = {
        {C::Title, 0, "Azzurro"},   {C::Category, 0, "EVERGREEN"}, {C::GroupName, 0, "ITA"},
        {C::SoundCode, 0, "S2"},    {C::Artist, 0, "Celentano"},   {C::Album, 0, "Azzurro"},
        {C::Label, 0, "CGD"},       {C::Composer, 0, "Conte"},     {C::Country, 0, "IT"},
        {C::Layer, 0, "3"},         {C::Mood, 0, "7"},             {C::Voice, 0, "M"},
        {C::Energy, 0, "55"},       {C::Bpm, 0, "120"},            {C::Year, 0, "1968"},
        {C::TextureIn, 0, "4"},     {C::TextureOut, 0, "6"},       {C::String, 7, "seven"},
        {C::String, 20, "twenty"},  {C::String, 1, ""},            {C::National, 0, "1"},
        {C::FilterField, 0, ""},    {C::Length, 0, "179500"},      {C::Id, 0, "812"},
    };
    for (const Case& c : cases) EXPECT_EQ(rule_field_value(song, c.code, c.n), c.value) << static_cast<int>(c.code);
}

// The stored text is reduced to "1" or "0": a number other than 0, negative ones included, and the
// word "true" give "1", while a missing column or a word such as "sì" gives "0". The song above
// stores "2" and so reads "1".
TEST(RuleFieldValues, NationalIsOneOrZero) {
    EXPECT_EQ(rule_field_value({}, C::National, 0), "0");
    EXPECT_EQ(rule_field_value({{"national", "0"}}, C::National, 0), "0");
    EXPECT_EQ(rule_field_value({{"national", "true"}}, C::National, 0), "1");
    EXPECT_EQ(rule_field_value({{"national", "-1"}}, C::National, 0), "1");
    EXPECT_EQ(rule_field_value({{"national", "sì"}}, C::National, 0), "0");
}

}  // namespace
}  // namespace nuv::generate::rules

// The field codes of rule constraints read from their names.

#include "generate/params/rule_field_codes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nuv::generate {
namespace {

using rules::parse_field_code;
using C = RuleFieldCode;

// The name is trimmed at both ends and compared whatever its case, so " title\t" reads as Title.
// STRING takes a number from 1 to 20, with leading zeros or one plus sign allowed: "string07" and
// "String+7" both give 7. A blank inside, a second sign, a trailing letter, 0, 21 or a number too
// long for an integer leaves the name unknown instead of wrapping or clamping.
TEST(RuleFieldCodes, ParsesNames) {
    struct Case {
        std::string name;
        // Empty for a name that is no code. The second member is the number after STRING and stays
        // 0 for the other codes listed here.
        std::optional<ParsedFieldCode> code;
    };
    const Case cases[] = {
        {"TITLE", ParsedFieldCode{C::Title, 0}},
        {" title\t", ParsedFieldCode{C::Title, 0}},
        {"GroupName", ParsedFieldCode{C::GroupName, 0}},
        {"soundcode", ParsedFieldCode{C::SoundCode, 0}},
        {"TextureIn", ParsedFieldCode{C::TextureIn, 0}},
        {"textureout", ParsedFieldCode{C::TextureOut, 0}},
        {"national", ParsedFieldCode{C::National, 0}},
        {"filter-fld", ParsedFieldCode{C::FilterField, 0}},
        {"Length", ParsedFieldCode{C::Length, 0}},
        {"id", ParsedFieldCode{C::Id, 0}},
        {"BPM", ParsedFieldCode{C::Bpm, 0}},
        {"STRING7", ParsedFieldCode{C::String, 7}},
        {"string07", ParsedFieldCode{C::String, 7}},
        {"String+7", ParsedFieldCode{C::String, 7}},
        {"STRING007", ParsedFieldCode{C::String, 7}},
        {"STRING1", ParsedFieldCode{C::String, 1}},
        {"STRING20", ParsedFieldCode{C::String, 20}},
        {" string20 ", ParsedFieldCode{C::String, 20}},
        // Unknown names.
        {"texture", std::nullopt},  // expanded by the rule loader, never a code of its own
        {"texture ", std::nullopt},
        {"STRING", std::nullopt},
        {"STRING0", std::nullopt},
        {"STRING21", std::nullopt},
        {"STRING-5", std::nullopt},
        {"STRING+", std::nullopt},
        {"STRING-", std::nullopt},
        {"STRING 5", std::nullopt},
        {"STRING++5", std::nullopt},
        {"STRING256", std::nullopt},
        {"STRING99999999999999999999", std::nullopt},
        {"STRING5x", std::nullopt},
        {"FILTER", std::nullopt},
        {"TITLES", std::nullopt},
        {"", std::nullopt},
        {"tìtle", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_field_code(c.name), c.code) << c.name;
}

// The class follows the meaning of the field and not how its value is kept: Length and the two
// textures compare as numbers although rule_field_value hands them out as text, and Id is Special
// although it holds digits.
TEST(RuleFieldCodes, HowTheChecksCompareAField) {
    const std::pair<C, FieldClass> cases[] = {
        {C::Title, FieldClass::Text},       {C::Voice, FieldClass::Text},      {C::String, FieldClass::Text},
        {C::Country, FieldClass::Text},     {C::Layer, FieldClass::Numeric},   {C::Mood, FieldClass::Numeric},
        {C::Energy, FieldClass::Numeric},   {C::Bpm, FieldClass::Numeric},     {C::Year, FieldClass::Numeric},
        {C::TextureIn, FieldClass::Numeric}, {C::TextureOut, FieldClass::Numeric}, {C::Length, FieldClass::Numeric},
        {C::National, FieldClass::Special}, {C::FilterField, FieldClass::Special}, {C::Id, FieldClass::Special},
    };
    // The cast prints the code as a number, which finds the failing pair in the table.
    for (const auto& [code, expected] : cases) EXPECT_EQ(rules::field_class(code), expected) << static_cast<int>(code);
}

}  // namespace
}  // namespace nuv::generate

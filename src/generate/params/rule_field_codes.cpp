/*
 * Turns field names into codes and back through one table indexed by the code's number, and sorts
 * the codes into comparison classes. Parsing tries the table's whole names first, and only then
 * reads a name as STRING with a number behind it. The functions keep no state between calls.
 */
#include "generate/params/rule_field_codes.hpp"

#include "domain/text.hpp"

#include <array>
#include <string>

namespace nuv::generate::rules {

namespace {

constexpr std::string_view kStringPrefix = "STRING";

// The names by code; String's is only the start of its name.
constexpr std::array<std::string_view, 22> kFieldNames = {
    "TITLE",   "CATEGORY", "GROUPNAME",  "SOUNDCODE", "ARTIST",   "ALBUM",     "LABEL",
    "COMPOSER", "COUNTRY", "LAYER",      "MOOD",      "VOICE",    "ENERGY",    "BPM",
    "YEAR",    "TEXTUREIN", "TEXTUREOUT", kStringPrefix, "NATIONAL", "FILTER-FLD", "LENGTH",
    "ID",
};
// Checks the count only: two names swapped in the table would still compile, and each would then
// be read as the other's code.
static_assert(static_cast<std::size_t>(RuleFieldCode::Id) + 1 == kFieldNames.size());
constexpr std::uint8_t kLastString = 20;

// The number after "STRING": decimal digits that fit a byte, after at most one "+".
std::optional<std::uint8_t> string_number(std::string_view rest) {
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Stopping here keeps value at 255 or less before each multiplication, so a long run of
        // digits can't overflow it.
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<ParsedFieldCode> parse_field_code(std::string_view name) {
    const std::string upper = domain::ascii_upper(domain::trim_white_space(name));
    // String is passed over here, so a bare "STRING" doesn't match as a whole name; the size test
    // below then refuses it.
    for (std::size_t code = 0; code < kFieldNames.size(); ++code)
        if (upper == kFieldNames[code] && static_cast<RuleFieldCode>(code) != RuleFieldCode::String)
            return ParsedFieldCode{static_cast<RuleFieldCode>(code), 0};
    const std::string_view text(upper);
    if (text.size() <= kStringPrefix.size() || !text.starts_with(kStringPrefix)) return std::nullopt;
    const auto number = string_number(text.substr(kStringPrefix.size()));
    // "STRING0" and "STRING21" fit a byte but are refused here, while " string+07 " gives String
    // with 7.
    if (!number || *number < 1 || *number > kLastString) return std::nullopt;
    return ParsedFieldCode{RuleFieldCode::String, *number};
}

std::string_view field_name(RuleFieldCode code) { return kFieldNames.at(static_cast<std::size_t>(code)); }

FieldClass field_class(RuleFieldCode code) {
    switch (code) {
    case RuleFieldCode::Layer:
    case RuleFieldCode::Mood:
    case RuleFieldCode::Energy:
    case RuleFieldCode::Bpm:
    case RuleFieldCode::Year:
    case RuleFieldCode::TextureIn:
    case RuleFieldCode::TextureOut:
    case RuleFieldCode::Length: return FieldClass::Numeric;
    case RuleFieldCode::National:
    case RuleFieldCode::FilterField:
    case RuleFieldCode::Id: return FieldClass::Special;
    // A code added to the enum without a case of its own is classed as text.
    default: return FieldClass::Text;
    }
}

}  // namespace nuv::generate::rules

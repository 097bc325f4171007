#pragma once
// Which field of a candidate element a rule constraint speaks of. Rule details name the field
// as text ("ARTIST", "string7"); the generation reads the name once, when it loads the rules,
// and from then on works with the code.

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::generate {

// Codes 0 to 21, in this order; String carries its number (1 to 20) beside it.
enum class RuleFieldCode : std::uint8_t {
    Title,
    Category,
    GroupName,
    SoundCode,
    Artist,
    Album,
    Label,
    Composer,
    Country,
    Layer,
    Mood,
    Voice,
    Energy,
    Bpm,
    Year,
    TextureIn,
    TextureOut,
    String,
    National,
    FilterField,
    Length,
    Id,
};

// A field code as read from a name, with the n of "STRING" n (0 for the other codes).
struct ParsedFieldCode {
    RuleFieldCode code = RuleFieldCode::Title;
    std::uint8_t string_number = 0;

    friend bool operator==(const ParsedFieldCode&, const ParsedFieldCode&) = default;
};

// How the rule checks compare a field: as text, as a number, or by a rule of its own
// (NATIONAL, FILTER-FLD, ID).
enum class FieldClass : std::uint8_t { Text, Numeric, Special };

namespace rules {

// The name trimmed of white space and in ASCII upper case, looked up among "TITLE",
// "CATEGORY", "GROUPNAME", "SOUNDCODE", "ARTIST", "ALBUM", "LABEL", "COMPOSER", "COUNTRY",
// "LAYER", "MOOD", "VOICE", "ENERGY", "BPM", "YEAR", "TEXTUREIN", "TEXTUREOUT", "NATIONAL",
// "FILTER-FLD", "LENGTH" and "ID"; else "STRING" followed by a number from 1 to 20 (leading
// zeros and one "+" allowed). Anything else is unknown: none.
std::optional<ParsedFieldCode> parse_field_code(std::string_view name);

// The name of the code as parse_field_code reads it ("TITLE", "FILTER-FLD"); "STRING" for
// String, whose name goes on with its number.
std::string_view field_name(RuleFieldCode code);

// Numeric: LAYER, MOOD, ENERGY, BPM, YEAR, TEXTUREIN, TEXTUREOUT and LENGTH; special:
// NATIONAL, FILTER-FLD and ID; text: the others.
FieldClass field_class(RuleFieldCode code);

}  // namespace rules
}  // namespace nuv::generate

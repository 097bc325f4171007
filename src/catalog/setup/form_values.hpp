#pragma once
// The values of a submitted setup form turned into the column values to store: the browser
// sends the edited record as one JSON object, and each stored field's value is converted by
// the field's kind (texts cut to their length, numbers clamped to their bounds, colours as
// the desktop program's colour codes).

#include "domain/json_value.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nuv::catalog::setup {

enum class FieldKind : std::uint8_t {
    Text = 0,
    Memo = 1,
    Number = 2,
    Check = 3,
    IntegerChoice = 4,
    TextChoice = 5,
    Suggest = 6,
    Length = 7,
    Color = 8,
    Time = 9,
    Tags = 10,
    Password = 11,
};

// What the conversion reads of a setup field's definition.
struct FieldDefinition {
    FieldKind kind = FieldKind::Text;
    // Number fields: the lower bound; text, suggest and password fields: the most
    // characters kept (negative: no limit).
    std::int64_t first_number = 0;
    std::int64_t second_number = 0;  // number fields: the upper bound
    std::string name;                // the column
    bool folder = false;             // a text field holding a folder path
    bool saved = true;               // stored in the table
    bool read_only = false;
};

// What holds for the whole record.
struct FormContext {
    std::string table;              // the setup table's name
    bool clear_folders = false;     // a source whose submitted Type is 1: folder fields are emptied
    bool internal_command = false;  // a media conversion run by the internal converter
};

using ColumnValues = std::vector<std::pair<std::string, domain::Value>>;

// One (column, value) per field that is saved and not read-only, in the definitions' order;
// a field missing from the form (names compared ignoring ASCII case) reads as JSON null.
ColumnValues form_values(std::span<const FieldDefinition> fields, const domain::JsonValue& form,
                         const FormContext& context);

// The desktop program's colour code of "#RRGGBB" (either case, white space around ignored):
// 0xFF in the top byte and the three colour bytes below, as a signed 32-bit value; -1 for
// any other text.
std::int64_t color_code(std::string_view text);

}  // namespace nuv::catalog::setup

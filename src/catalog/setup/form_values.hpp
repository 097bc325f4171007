#pragma once
// The values of a submitted setup form turned into the column values to store: the browser
// sends the edited record as one JSON object, and each stored field's value is converted by
// the field's kind (texts cut to their length, numbers clamped to their bounds, colours as
// the desktop program's colour codes).

#include "catalog/setup/setup_forms.hpp"
#include "domain/json_value.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::setup {

// What holds for the whole record.
struct FormContext {
    std::string table;              // the setup table's name
    bool clear_folders = false;     // a source whose submitted Type is 1: files-only fields are emptied
    bool internal_command = false;  // a media conversion run by the internal converter
};

// One (column, value) per field that is saved and not read-only, in the definitions' order;
// a field missing from the form (names compared ignoring ASCII case) reads as JSON null.
ColumnValues form_values(std::span<const FieldDef> fields, const domain::JsonValue& form,
                         const FormContext& context);

// The desktop program's colour code of "#RRGGBB" (either case, white space around ignored):
// 0xFF in the top byte and the three colour bytes below, as a signed 32-bit value; -1 for
// any other text.
std::int64_t color_code(std::string_view text);

}  // namespace nuv::catalog::setup

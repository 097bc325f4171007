#pragma once
// The sheet of a change of many elements at once: which tables allow one, which fields it
// offers, and what one submitted field asks to be done to every selected element. Its flag
// fields (months, hours, ignored marks, properties) have three states per box: on, off, or
// as each element has it (null).

#include "catalog/elements/element_records.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/fields.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/json_value.hpp"
#include "domain/length.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog::sheet {

// What one field of the sheet asks to be done to every selected element; a change with
// every list empty leaves the field alone. At most one of the lists is filled.
struct FieldChange {
    std::vector<FieldValue> values;    // the columns get these values
    std::vector<BitFieldChange> bits;  // in each column the set bits go on, the clear bits off
    std::vector<std::int64_t> props_add;     // ids joining each element's properties
    std::vector<std::int64_t> props_remove;  // ids leaving them; none is also in props_add

    bool empty() const { return values.empty() && bits.empty() && props_add.empty() && props_remove.empty(); }
    friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

// dcp, songs, clips, shows, filters, programs, voiceover, announces, automation and
// commercials.
bool multi_edit_table(TableRef table);

// The layout's fields that a change of many offers, editable: not the read-only ones, not
// those of the segments tab, no length, stamp or info, and not Code, Name, Title, Track or
// MediaExist.
std::vector<Field> multi_edit_fields(std::span<const Field> layout_fields);

// The fields of a change of many filters: Position, "Shuffle %" and the archive.
std::vector<Field> filters_multi_edit_fields();

// What the value sent for the field asks: null leaves it alone; months, hours and ignored
// marks give bits (nothing when every box is left alone); props an object {"add": [...],
// "remove": [...]}; every other kind the values of validate_field, with its messages.
// A flag list of the wrong shape, or a box that is none of null, true and false, gives
// "{}: valore non valido".
SheetResult<FieldChange> multi_field_change(const Field& field, std::string_view label,
                                            const domain::JsonValue& value, domain::LengthFormat format);

}  // namespace nuv::catalog::sheet

/*
 * Handles editing several elements at once: it picks the fields that can be shared and turns each
 * submitted value into a change. multi_field_change treats null as "leave as it is", gives
 * flag-like kinds set and clear masks so that untouched boxes keep each element's own bits, gives
 * properties add and remove lists, and sends the other kinds to validate_field as in a single
 * sheet.
 */
#include "catalog/sheet/multi_edit.hpp"

#include "catalog/sheet/json_reading.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>

namespace nuv::catalog::sheet {

namespace {

using domain::JsonValue;
using Tag = FieldKind::Tag;


// The set and clear masks of a three-state list, its first box at `first_bit`; none when the
// value is not an array of `count` boxes each null, true or false.
std::optional<BitFieldChange> three_state(std::string column, const JsonValue& value, std::size_t count,
                                          std::size_t first_bit) {
    const auto* boxes = value.if_array();
    if (!boxes || boxes->size() != count) return std::nullopt;
    BitFieldChange change{std::move(column), 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        const JsonValue& box = (*boxes)[i];
        // A null box enters neither mask, so that bit keeps its value in each element. For two
        // boxes from bit 0, [true, null] gives set 1 and clear 0, and [true, false] gives set 1
        // and clear 2.
        if (box.is_null()) continue;
        const bool* on = box.if_bool();
        if (!on) return std::nullopt;
        // 32 bits are enough: the highest bit in use is 23, for the last hour of a day.
        const std::uint32_t bit = std::uint32_t{1} << (first_bit + i);
        if (*on) change.set |= bit;
        else change.clear |= bit;
    }
    return change;
}

// Drops the masks when no box was touched, so the result equals the empty change that null gives.
// If one day of a week was touched, all seven entries stay, the others with zero masks.
FieldChange bits_or_nothing(std::vector<BitFieldChange> bits) {
    FieldChange change;
    const bool untouched =
        std::all_of(bits.begin(), bits.end(), [](const BitFieldChange& bit) { return bit.set == 0 && bit.clear == 0; });
    if (!untouched) change.bits = std::move(bits);
    return change;
}

}  // namespace

bool multi_edit_table(TableRef table) { return table->has(TableTrait::MultiEdit); }

std::vector<Field> multi_edit_fields(std::span<const Field> layout_fields) {
    // Columns left out of a shared edit whatever their kind or tab; the comparison ignores case.
    static constexpr std::array<std::string_view, 5> kNeverShared = {"Code", "Name", "Title", "Track", "MediaExist"};
    std::vector<Field> offered;
    for (const Field& field : layout_fields) {
        if (field.read_only || field.tab == SheetTabId::Segments) continue;
        const Tag tag = field.kind.tag;
        if (tag == Tag::Length || tag == Tag::Stamp || tag == Tag::Info) continue;
        if (std::any_of(kNeverShared.begin(), kNeverShared.end(),
                        [&](std::string_view name) { return domain::equals_ascii_ci(name, field.name); }))
            continue;
        offered.push_back(field);
    }
    return offered;
}

// Builds its fields by hand rather than filtering a layout; the members not set here keep the
// defaults of Field, such as the Data tab and not required.
std::vector<Field> filters_multi_edit_fields() {
    const auto field = [](std::string_view name, std::string_view caption, FieldKind kind) {
        Field made;
        made.name = std::string(name);
        made.caption = std::string(caption);
        made.kind = kind;
        return made;
    };
    return {
        field("Position", "Position", FieldKind::integer(0, 99'999)),
        field("ShufflePerc", "Shuffle %", FieldKind::integer(0, 100)),
        field("Table_Element", "Archive", FieldKind::select(OptionSource::Archive)),
    };
}

SheetResult<FieldChange> multi_field_change(const Field& field, std::string_view label, const JsonValue& value,
                                            domain::LengthFormat format) {
    // Has to come before the switch, because validate_field would take null as a value to store.
    // To clear a date in a shared edit the client therefore sends a blank text, not null.
    if (value.is_null()) return FieldChange{};
    switch (field.kind.tag) {
    case Tag::Months: {
        auto months = three_state("ValidMonths", value, 12, 1);
        if (!months) return fail(invalid_value(label));
        return bits_or_nothing({std::move(*months)});
    }
    case Tag::Hours: {
        const auto* days = value.if_array();
        if (!days || days->size() != 7) return fail(invalid_value(label));
        std::vector<BitFieldChange> bits;
        for (std::size_t day = 0; day < days->size(); ++day) {
            auto hours = three_state("ValidHoursWeekly" + std::to_string(day + 1), (*days)[day], 24, 0);
            // A single bad day refuses the whole week, as in validate_field.
            if (!hours) return fail(invalid_value(label));
            bits.push_back(std::move(*hours));
        }
        return bits_or_nothing(std::move(bits));
    }
    case Tag::IgnoreMark: {
        auto marks = three_state("IgnoreMark", value, 2, 0);
        if (!marks) return fail(invalid_value(label));
        return bits_or_nothing({std::move(*marks)});
    }
    case Tag::Props: {
        // Needed because json_member gives nothing for a value that is not an object, and
        // json_id_list would read that as two empty lists, hiding the wrong type.
        if (!value.if_object()) return fail(invalid_value(label));
        auto add = json_id_list(json_member(value, "add"));
        auto remove = json_id_list(json_member(value, "remove"));
        if (!add || !remove) return fail(invalid_value(label));
        // An id in both lists counts as added: add [3, 7] with remove [7, 9] leaves remove [9].
        // The two lists then share no id, so the order in which they are applied does not matter.
        std::erase_if(*remove, [&](std::int64_t id) { return std::find(add->begin(), add->end(), id) != add->end(); });
        FieldChange change;
        change.props_add = std::move(*add);
        change.props_remove = std::move(*remove);
        return change;
    }
    default: break;
    }
    FieldChange change;
    // The remaining kinds replace the column's value outright, under the same checks and messages
    // as a single sheet.
    change.values = NUV_TRY(validate_field(field, label, value, format));
    return change;
}

}  // namespace nuv::catalog::sheet

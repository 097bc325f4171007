// The sheet of a change of many elements: its tables, its fields, and the change of one field.

#include "catalog/sheet/multi_edit.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "sheet_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::sheet;
using namespace nuv::catalog::sheet::testing;
using nuv::config::ChannelKind;
using nuv::domain::JsonValue;
using nuv::domain::Value;
using Tag = FieldKind::Tag;

// Some tables can be changed many rows at a time and some cannot, among them the segments of
// programs. For those that can, the fields are picked out of the normal sheet layout.
TEST(MultiEdit, TablesAndOfferedFields) {
    EXPECT_TRUE(multi_edit_table("filters"));
    EXPECT_TRUE(multi_edit_table("dcp"));
    EXPECT_FALSE(multi_edit_table("programs_segment"));
    EXPECT_FALSE(multi_edit_table("clock_list"));

    const auto songs = multi_edit_fields(sheet_layout("songs", ChannelKind::Radio, {})->fields);
    // Looks a field up by its exact name, letter case included.
    const auto offered = [&](const std::vector<Field>& fields, std::string_view name) {
        return std::any_of(fields.begin(), fields.end(), [&](const Field& field) { return field.name == name; });
    };
    // Left out of the sheet, among them the title and code of a single element. Similar names are
    // no guide: String20 is missing while String1 is offered.
    for (std::string_view name : {"MarkIn", "Title", "Code", "CreationDate", "MediaExist", "String20"})
        EXPECT_FALSE(offered(songs, name)) << name;
    for (std::string_view name : {"Artist", "Category", "String1", "ValidMonths", "Props"})
        EXPECT_TRUE(offered(songs, name)) << name;
    // A field's tab counts too: nothing from the segments tab may remain.
    const auto programs = multi_edit_fields(sheet_layout("programs", ChannelKind::Radio, {})->fields);
    EXPECT_TRUE(std::none_of(programs.begin(), programs.end(),
                             [](const Field& field) { return field.tab == SheetTabId::Segments; }));
}

// A change has four parts: columns written whole, bits to set and clear, property numbers to add,
// and numbers to remove. Null means leave as it is, which differs from an empty text, since that
// one overwrites the column.
TEST(MultiEdit, ChangesOfOneField) {
    // Three states for each month: true sets, false clears, null leaves alone. Index 2 is bit 3,
    // so 8 is set; index 4 is bit 5, so 32 is cleared; the other ten months keep what each element
    // has.
    std::vector<JsonValue> months(12, null());
    months[2] = b(true);
    months[4] = b(false);
    // The second day is one entry short. The week must be refused although it holds only nulls, so
    // the lengths are checked even where nothing would change.
    std::vector<JsonValue> short_day(7, list(std::vector<JsonValue>(24, null())));
    short_day[1] = list(std::vector<JsonValue>(23, null()));

    struct ChangeCase {
        std::string what;
        FieldKind kind;
        JsonValue sent;
        std::optional<FieldChange> change;  // none: "Lbl: valore non valido"
    };
    // A number in both property lists is added and not removed: adding 4 and 5 and removing 5 and
    // 6 leaves 6 as the only removal. A plain list, which the sheet of a single element accepts,
    // is refused here because it does not say whether to add or remove. For the ignore mark, true
    // and false set bit 0 and clear bit 1, hence 1 and 2.
    const std::vector<ChangeCase> cases = {
        {"null leaves alone", FieldKind::of(Tag::Text), null(), FieldChange{}},
        {"empty text clears", FieldKind::of(Tag::Text), s(""), FieldChange{{{"Col", Value::text("")}}, {}, {}, {}}},
        {"twelve nulls", FieldKind::of(Tag::Months), list(std::vector<JsonValue>(12, null())), FieldChange{}},
        {"months bits", FieldKind::of(Tag::Months), list(months), FieldChange{{}, {{"ValidMonths", 8, 32}}, {}, {}}},
        {"a month not a flag", FieldKind::of(Tag::Months), list(std::vector<JsonValue>(12, n(1))), std::nullopt},
        {"short day", FieldKind::of(Tag::Hours), list(short_day), std::nullopt},
        {"ignore mark", FieldKind::of(Tag::IgnoreMark), list({b(true), b(false)}),
         FieldChange{{}, {{"IgnoreMark", 1, 2}}, {}, {}}},
        {"props", FieldKind::of(Tag::Props),
         object({{"add", list({n(4), n(5)})}, {"remove", list({n(5), n(6)})}}),
         FieldChange{{}, {}, {4, 5}, {6}}},
        {"props empty", FieldKind::of(Tag::Props), object({}), FieldChange{}},
        {"props as a list", FieldKind::of(Tag::Props), list({n(4)}), std::nullopt},
        {"props add not a list", FieldKind::of(Tag::Props), object({{"add", s("4")}}), std::nullopt},
    };
    for (const auto& test : cases) {
        const auto change = multi_field_change(field_of(test.kind), "Lbl", test.sent, kMs);
        if (test.change) {
            // Needed before the dereference that follows; a failed change has no value to compare.
            ASSERT_TRUE(change.has_value()) << test.what << ": " << change.error();
            EXPECT_EQ(*change, *test.change) << test.what;
        } else {
            ASSERT_FALSE(change.has_value()) << test.what;
            EXPECT_EQ(change.error(), "Lbl: valore non valido") << test.what;
        }
    }
    // A full week gives one bit change for each day's column, with all 24 bits set and none
    // cleared.
    const auto hours = multi_field_change(field_of(FieldKind::of(Tag::Hours)), "Lbl",
                                          list(std::vector<JsonValue>(7, flags(24, true))), kMs);
    ASSERT_TRUE(hours.has_value());
    ASSERT_EQ(hours->bits.size(), 7U);
    EXPECT_EQ(hours->bits[6], (BitFieldChange{"ValidHoursWeekly7", 0xFFFFFF, 0}));
    // Plain kinds are refused with the same range message as in the sheet of one element. It
    // stands apart because the loop above expects a single fixed message.
    const auto number = multi_field_change(field_of(FieldKind::integer(0, 9)), "Lbl", n(10), kMs);
    EXPECT_EQ(number.error(), "Lbl: deve essere tra 0 e 9");
}

}  // namespace

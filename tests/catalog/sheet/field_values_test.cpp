// A sheet field's value both ways: every field kind shown and checked with its messages, and
// the stored codes of months, hours, volume and properties.

#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/fields.hpp"
#include "domain/text.hpp"
#include "sheet_values.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::sheet;
using namespace nuv::catalog::sheet::testing;
using nuv::domain::DateTime;
using nuv::domain::JsonValue;
using nuv::domain::LengthFormat;
using nuv::domain::Value;
using Tag = FieldKind::Tag;

// One check: the kind, what the client sent, and the stored value or the message.
struct ValidationCase {
    // Names the row in a failure message, since the rows share the same few checks.
    std::string what;
    FieldKind kind;
    JsonValue sent;
    std::optional<Value> stored;  // none: refused with `message`
    // The whole text including the label, compared exactly; it stays empty and unread when a value
    // is stored.
    std::string message;
};

// Validation yields either the columns to store or one message starting with the label. Empty
// input depends on the kind: null is an empty text for a note and no date for a date, but a number
// select refuses it.
TEST(FieldValues, ValidateEveryKind) {
    const FieldKind text = FieldKind::of(Tag::Text);
    // Both bounds are included: 999 is stored and 1000 gets the range message. Text that is no
    // whole number gets a different message.
    const FieldKind integer = FieldKind::integer(0, 999);
    // The option source decides how a choice is stored: Origin as trimmed text, Automation as an
    // integer.
    const FieldKind text_select = FieldKind::select(OptionSource::Origin);
    const FieldKind number_select = FieldKind::select(OptionSource::Automation);
    // The flag tells stereo from mono. A mono field that is sent a pair keeps the first level
    // only.
    const FieldKind stereo = FieldKind::volume(true);
    const FieldKind mono = FieldKind::volume(false);
    // Some of the numbers: 00:03:35,400 is 180,000 + 35,000 + 400 = 215,400 milliseconds. Twelve
    // months fill bits 1 to 12, which is 8190. A volume pair is 1,000,000 plus a thousand times
    // the left part plus the right part, where a part is the level without its sign, plus 100 if
    // it is positive: 5 and -2 give 105 and 002, hence 1,105,002. Equal levels are stored as the
    // plain level. Properties are sorted, freed of duplicates and stripped of entries that are not
    // integers.
    const std::vector<ValidationCase> cases = {
        {"text keeps blanks", text, s(" a b "), Value::text(" a b "), ""},
        {"text of a number", text, n(5), Value::text("5"), ""},
        {"note of null", FieldKind::of(Tag::Note), null(), Value::text(""), ""},
        {"text select trims", text_select, s(" IT "), Value::text("IT"), ""},
        {"number select of a number", number_select, n(7), Value::integer(7), ""},
        {"number select of a text", number_select, s(" -3 "), Value::integer(-3), ""},
        {"number select of null", number_select, null(), std::nullopt, "Lbl: valore non valido"},
        {"number select of a fraction", number_select, JsonValue::real(1.5), std::nullopt, "Lbl: valore non valido"},
        {"int empty text", integer, s(""), Value::integer(0), ""},
        {"int signed text", integer, s(" +12 "), Value::integer(12), ""},
        {"int at the top", integer, n(999), Value::integer(999), ""},
        {"int lone minus", integer, s("-"), std::nullopt, "Lbl: numero non valido"},
        {"int exponent", integer, s("1e3"), std::nullopt, "Lbl: numero non valido"},
        {"int fraction", integer, JsonValue::real(12.5), std::nullopt, "Lbl: numero non valido"},
        {"int above", integer, n(1000), std::nullopt, "Lbl: deve essere tra 0 e 999"},
        {"length empty", FieldKind::of(Tag::Length), s(" "), Value::integer(0), ""},
        {"length", FieldKind::of(Tag::Length), s("00:03:35,400"), Value::integer(215'400), ""},
        {"length unreadable", FieldKind::of(Tag::Length), s("abc"), std::nullopt,
         "Lbl: il formato deve essere come 00:03:35,400"},
        {"bool true", FieldKind::of(Tag::Bool), b(true), Value::boolean(true), ""},
        {"bool of the text true", FieldKind::of(Tag::Bool), s("true"), Value::boolean(false), ""},
        {"date null", FieldKind::of(Tag::Date), null(), Value::null(), ""},
        {"date blanks", FieldKind::of(Tag::Date), s("  "), Value::null(), ""},
        {"date", FieldKind::of(Tag::Date), s("2024-02-29"), Value::date_time(DateTime{2024, 2, 29, 0, 0, 0, 0}), ""},
        {"date impossible", FieldKind::of(Tag::Date), s("2024-02-30"), std::nullopt, "Lbl: data non valida"},
        {"stamp", FieldKind::of(Tag::Stamp), s("x"), std::nullopt, "Lbl: campo di sola lettura"},
        {"info", FieldKind::of(Tag::Info), s("x"), std::nullopt, "Lbl: campo di sola lettura"},
        {"months all", FieldKind::of(Tag::Months), flags(12, true), Value::integer(8190), ""},
        {"months short", FieldKind::of(Tag::Months), flags(11, true), std::nullopt, "Lbl: valore non valido"},
        {"months not a list", FieldKind::of(Tag::Months), s("x"), std::nullopt, "Lbl: valore non valido"},
        {"stereo same levels", stereo, list({n(-6), n(-6)}), Value::integer(-6), ""},
        {"stereo", stereo, list({n(-6), n(-3)}), Value::integer(1'006'003), ""},
        {"stereo positive left", stereo, list({n(5), s(" -2 ")}), Value::integer(1'105'002), ""},
        {"stereo one element", stereo, list({n(4)}), Value::integer(4), ""},
        {"mono of a pair", mono, list({n(-6), n(-3)}), Value::integer(-6), ""},
        {"volume left out of range", stereo, list({n(-91), n(0)}), std::nullopt, "Lbl: deve essere tra -90 e 30"},
        {"volume right not a number", stereo, list({n(0), s("x")}), std::nullopt, "Lbl: numero non valido"},
        {"volume empty list", stereo, list({}), std::nullopt, "Lbl: numero non valido"},
        {"volume empty text", mono, s(""), std::nullopt, "Lbl: numero non valido"},
        {"ignore mark", FieldKind::of(Tag::IgnoreMark), list({b(false), b(true)}), Value::integer(2), ""},
        {"ignore mark short", FieldKind::of(Tag::IgnoreMark), list({b(true)}), std::nullopt,
         "Lbl: valore non valido"},
        {"props", FieldKind::of(Tag::Props), list({n(7), n(3), n(7), s("x"), JsonValue::real(2.5)}),
         Value::text("3,7"), ""},
        {"props none", FieldKind::of(Tag::Props), list({}), Value::text(""), ""},
        {"props not a list", FieldKind::of(Tag::Props), object({}), std::nullopt, "Lbl: valore non valido"},
    };
    for (const auto& test : cases) {
        const auto result = validate_field(field_of(test.kind), "Lbl", test.sent, kMs);
        if (test.stored) {
            // Must be an ASSERT, because the next line dereferences the result. The error is read
            // only when the check fails, which is when there is one.
            ASSERT_TRUE(result.has_value()) << test.what << ": " << result.error();
            // Comparing the whole list also proves that no second column is written.
            EXPECT_EQ(*result, (std::vector<FieldValue>{{"Col", *test.stored}})) << test.what;
        } else {
            // Stops the test here if a value came back, since there would be no error to read
            // below.
            ASSERT_FALSE(result.has_value()) << test.what;
            EXPECT_EQ(result.error(), test.message) << test.what;
        }
    }
}

// The channel's length format has to reach the message, or users would be shown an example that
// their own channel does not use.
TEST(FieldValues, LengthMessageShowsTheExampleInTheChannelFormat) {
    const auto result = validate_field(field_of(FieldKind::of(Tag::Length)), "Durata", s("abc"), LengthFormat::FramePal);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Durata: il formato deve essere come " + length_example(LengthFormat::FramePal));
    // Without this difference the check above would also pass if the format were ignored.
    EXPECT_NE(length_example(LengthFormat::FramePal), length_example(kMs));
}

// A week is sent as seven lists of 24 flags and stored as one integer a day, in columns numbered 1
// to 7 after the field's name. Hour h is bit h of its day.
TEST(FieldValues, HoursFillTheSevenWeekdayColumns) {
    // Starts with no hour set, so the days left untouched must store 0.
    std::vector<JsonValue> days(7, flags(24, false));
    // The first hour of the first day is the lowest bit, value 1.
    days[0] = list([] {
        std::vector<JsonValue> hours(24, b(false));
        hours[0] = b(true);
        return hours;
    }());
    // The last hour of the last day is bit 23, value 8,388,608. Together with the first hour it
    // would reveal days or hours stored in reverse or shifted by one.
    days[6] = list([] {
        std::vector<JsonValue> hours(24, b(false));
        hours[23] = b(true);
        return hours;
    }());
    const auto result = validate_field(field_of(FieldKind::of(Tag::Hours), "ValidHoursWeekly"), "Ore", list(days), kMs);
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(result->size(), 7U);
    for (std::size_t day = 0; day < 7; ++day) {
        // The list counts days from 0, the column names from 1.
        EXPECT_EQ((*result)[day].name, "ValidHoursWeekly" + std::to_string(day + 1));
        const std::int64_t expected = day == 0 ? 1 : day == 6 ? 8'388'608 : 0;
        EXPECT_EQ((*result)[day].value, Value::integer(expected)) << day;
    }

    // Shown again from the stored columns.
    ColumnValues stored;
    // The formatter looks columns up by their lower-case names, so the keys must be lowered or the
    // values would not be found.
    for (const auto& column : *result) stored[nuv::domain::ascii_lower(column.name)] = column.value;
    EXPECT_EQ(format_value(field_of(FieldKind::of(Tag::Hours), "ValidHoursWeekly"), stored, kMs), list(days));

    // One day of 23 flags is enough to refuse the whole week. The change comes after the
    // comparison above, which still needs the list as it was sent.
    days[3] = flags(23, true);
    const auto refused = validate_field(field_of(FieldKind::of(Tag::Hours)), "Ore", list(days), kMs);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Ore: valore non valido");
}

// One stored value and what the sheet shows of it.
struct FormatCase {
    std::string what;
    FieldKind kind;
    // Not necessarily of the type the kind would store: some rows hold a text or a real where an
    // integer is expected.
    Value stored;
    JsonValue shown;
};

// Showing a value has no error path, so unfit stored data turns into something plain: the text "x"
// in an integer field shows 0, and a text in a date field shows null. A real is cut, 7.9 to 7, and
// a boolean is true for the stored 2. Bit 0 of the months belongs to no month, so a stored 1 shows
// twelve times false. A mono field takes the left level out of a stereo code, and a stereo field
// shows a plain level on both sides.
TEST(FieldValues, FormatEveryKind) {
    const std::vector<FormatCase> cases = {
        {"text unchanged", FieldKind::of(Tag::Text), Value::text(" a "), s(" a ")},
        {"text of null", FieldKind::of(Tag::Combo), Value::null(), s("")},
        {"text select trimmed", FieldKind::select(OptionSource::Source), Value::text(" 3 "), s("3")},
        {"number select", FieldKind::select(OptionSource::EpgCategory), Value::text("12"), n(12)},
        {"int of a real", FieldKind::integer(0, 9), Value::real(7.9), n(7)},
        {"int of text", FieldKind::integer(0, 9), Value::text("x"), n(0)},
        {"length", FieldKind::of(Tag::Length), Value::integer(215'400), s("00:03:35,400")},
        {"bool", FieldKind::of(Tag::Bool), Value::integer(2), b(true)},
        {"date", FieldKind::of(Tag::Date), Value::date_time(DateTime{2024, 5, 1, 13, 0, 0, 0}), s("2024-05-01")},
        {"date of text", FieldKind::of(Tag::Date), Value::text("2024-05-01"), null()},
        {"stamp", FieldKind::of(Tag::Stamp), Value::date_time(DateTime{2024, 5, 1, 13, 4, 5, 0}),
         s("01/05/2024 13:04:05")},
        {"stamp of null", FieldKind::of(Tag::Stamp), Value::null(), s("")},
        {"months", FieldKind::of(Tag::Months), Value::integer(8190), flags(12, true)},
        {"month bit 0 unseen", FieldKind::of(Tag::Months), Value::integer(1), flags(12, false)},
        {"stereo volume", FieldKind::volume(true), Value::integer(1'105'002), list({n(5), n(-2)})},
        {"stereo volume of code", FieldKind::volume(true), Value::integer(1'006'003), list({n(-6), n(-3)})},
        {"mono volume of code", FieldKind::volume(false), Value::integer(1'105'002), n(5)},
        {"plain volume", FieldKind::volume(true), Value::integer(-4), list({n(-4), n(-4)})},
        {"ignore mark", FieldKind::of(Tag::IgnoreMark), Value::integer(1), list({b(true), b(false)})},
        {"props", FieldKind::of(Tag::Props), Value::text("3, x,,7"), list({n(3), n(7)})},
    };
    for (const auto& test : cases) {
        // The key is the lower-case form of the field's column "Col", as the lookup needs it.
        const ColumnValues values = {{"col", test.stored}};
        EXPECT_EQ(format_value(field_of(test.kind), values, kMs), test.shown) << test.what;
    }
    // A column absent from the row is shown like an empty one, so the sheet still gets a list.
    EXPECT_EQ(format_value(field_of(FieldKind::of(Tag::Props)), {}, kMs), list({})) << "a missing column";
}

// Encoding and decoding are checked directly here, without the field around them, so that a
// failure points at the code itself.
TEST(FieldValues, StoredCodesReadBack) {
    // January is bit 1, so the sum runs from 2 to 4096 and gives 8190, not 4095.
    EXPECT_EQ(months_code(std::array<bool, 12>{true, true, true, true, true, true, true, true, true, true, true, true}),
              8190);
    EXPECT_EQ(months_of(8190), (std::array<bool, 12>{true, true, true, true, true, true, true, true, true, true, true,
                                                    true}));
    // The pairs cover both signs, the ends of the range and zero. Zero counts as not positive: 0
    // and 1 become 000 and 101, hence 1,000,101, while -90 and 30 become 090 and 130.
    const std::vector<std::pair<VolumeLevels, std::int64_t>> volumes = {
        {{-6, -3}, 1'006'003}, {{5, -2}, 1'105'002}, {{-90, 30}, 1'090'130}, {{0, 1}, 1'000'101}};
    for (const auto& [levels, code] : volumes) {
        EXPECT_EQ(volume_code(levels), code);
        // Reading the code back must restore both signs, which rest only on the 100 added to
        // positive levels.
        EXPECT_EQ(volume_levels(code), levels) << code;
    }
    EXPECT_EQ(props_text({7, 3, 7}), "3,7");
    EXPECT_EQ(props_text({}), "");
}

}  // namespace

// The execution modes an element sheet offers, in the order it lists them: the liners 4
// before 3, a voice-over only its two modes, an announce no plain voice-over, a clip the
// background.
TEST(FieldValues, ExecutionModesOfferedByTable) {
    const struct {
        TableRef table;
        // In list order and not sorted, because the comparison below is for the order as well.
        std::vector<std::int64_t> modes;
    } cases[] = {
        {"songs", {0, 1, 2, 4, 3, 5, 6}},
        {"clips", {0, 1, 2, 4, 3, 5, 6, 7}}, {"announces", {0, 1, 2, 4, 3, 6}},
        {"voiceover", {5, 6}},
    };
    for (const auto& c : cases) {
        std::vector<std::int64_t> modes;
        // Only the modes are collected; the captions are left to the single check at the end.
        for (const auto& [mode, caption] : value_labels(OptionSource::ExecutionMode, c.table)) modes.push_back(mode);
        EXPECT_EQ(modes, c.modes) << c.table;
    }
    const auto clips = value_labels(OptionSource::ExecutionMode, "clips");
    // Index 3 is mode 4 in the order above, so this ties the caption to its mode and not to its
    // place: a caption table indexed by position would fail.
    EXPECT_EQ(clips[3].second, "Liner : Begin or Intro without overwrite");
}

// The pure rules of element sheets: every field kind shown and checked with its messages,
// the stored codes of months, hours, volume and properties, the layouts per table and
// channel kind, timeline events, commercial scheduling periods and the change of many.

#include "catalog/sheet/events.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/layouts.hpp"
#include "catalog/sheet/multi_edit.hpp"
#include "catalog/sheet/periods.hpp"

#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::sheet;
using nuv::config::ChannelKind;
using nuv::domain::DateTime;
using nuv::domain::JsonValue;
using nuv::domain::LengthFormat;
using nuv::domain::Value;
using Tag = FieldKind::Tag;

// Runs the sheet rules on tables of cases: JSON goes into a validator, and the stored value or the
// exact Italian message is compared. Stored values then go the other way, through the functions
// that show them, and in several tests back again, so a stored code and its JSON form are held
// together. Layout tests look fields up by name, and the last tests check changes that are meant
// to be applied to many elements. The short helpers at the top build the JSON, and lengths are
// read in the millisecond format unless a test names another.
constexpr LengthFormat kMs = LengthFormat::Millisecond;

// The JSON type is part of what is tested, so cases pick it on purpose: s("3") and n(3) are
// treated differently by several rules below.
JsonValue s(std::string text) { return JsonValue::string(std::move(text)); }
JsonValue n(std::int64_t number) { return JsonValue::integer(number); }
JsonValue b(bool flag) { return JsonValue::boolean(flag); }
JsonValue null() { return JsonValue::null(); }
JsonValue list(std::vector<JsonValue> items) { return JsonValue::array(std::move(items)); }
// Repeats one flag, for month and hour lists whose length is itself checked; a count that is one
// short gives a refused case.
JsonValue flags(std::size_t count, bool on) { return list(std::vector<JsonValue>(count, b(on))); }
JsonValue object(JsonValue::Object members) { return JsonValue::object(std::move(members)); }

// The default name "Col" comes back as the column name in validated values, and its lower-case
// form "col" is the key under which a stored value is looked up when shown.
Field field_of(FieldKind kind, std::string name = "Col") {
    Field field;
    field.name = std::move(name);
    field.caption = "Caption";
    field.kind = kind;
    return field;
}

// One check: the kind, what the client sent, and the stored value or the message.
struct ValidationCase {
    std::string what;
    FieldKind kind;
    JsonValue sent;
    // An accepted Null is Value::null(), which differs from the missing value that marks a
    // refusal: an empty date is stored as Null, not refused.
    std::optional<Value> stored;  // none: refused with `message`
    // Left empty for accepted cases, where it is not compared.
    std::string message;
};

TEST(FieldValues, ValidateEveryKind) {
    // Text is stored exactly as sent, blanks included. A number becomes its text form, so 5 gives
    // "5", and null becomes the empty text.
    const FieldKind text = FieldKind::of(Tag::Text);
    // Both bounds belong to the range: 999 passes and 1000 is refused. An empty text counts as 0
    // and " +12 " as 12, but a lone minus, an exponent or a fraction is not a number here. A value
    // out of range gets another message than an unreadable one.
    const FieldKind integer = FieldKind::integer(0, 999);
    // The option source decides how a choice is stored: this one as text with the blanks around it
    // removed, the next one as an integer.
    const FieldKind text_select = FieldKind::select(OptionSource::Origin);
    // A number select takes an integer or a text holding one, so " -3 " gives -3. Null is refused
    // here, whereas a text field accepts it.
    const FieldKind number_select = FieldKind::select(OptionSource::Automation);
    // Two equal levels are stored as the plain level, so -6 and -6 give -6. Different levels are
    // packed as 1,000,000 + left * 1000 + right, where a negative level counts as its size and a
    // positive one as its size plus 100: 5 and -2 give 1,000,000 + 105,000 + 2 = 1,105,002.
    const FieldKind stereo = FieldKind::volume(true);
    // Given a pair, a mono volume keeps the left level. Unlike an integer field, an empty text is
    // refused rather than read as 0.
    const FieldKind mono = FieldKind::volume(false);
    // Month i of the list, counted from 0, sets bit i + 1, so twelve months give 2 + 4 + ... +
    // 4096 = 8190. The ignore mark gives its first flag the value 1 and its second the value 2.
    // Lists of a wrong length are refused, but properties drop what is not an integer, remove
    // repeats and sort: 7, 3, 7, "x" and 2.5 give "3,7". A length is stored in milliseconds:
    // 180,000 + 35,000 + 400 = 215,400.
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
        // The label passed here opens the message; the field's own caption, "Caption", must not
        // appear in it.
        const auto result = validate_field(field_of(test.kind), "Lbl", test.sent, kMs);
        if (test.stored) {
            ASSERT_TRUE(result.has_value()) << test.what << ": " << result.error();
            // The result is a list of columns because one field may fill several, as the hours do;
            // these kinds fill one. The outer parentheses keep the commas in the braces from
            // splitting the macro's arguments.
            EXPECT_EQ(*result, (std::vector<FieldValue>{{"Col", *test.stored}})) << test.what;
        } else {
            ASSERT_FALSE(result.has_value()) << test.what;
            EXPECT_EQ(result.error(), test.message) << test.what;
        }
    }
}

TEST(FieldValues, LengthMessageShowsTheExampleInTheChannelFormat) {
    const auto result = validate_field(field_of(FieldKind::of(Tag::Length)), "Durata", s("abc"), LengthFormat::FramePal);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Durata: il formato deve essere come " + length_example(LengthFormat::FramePal));
    // Guards the check above: if both formats had the same example, a message built with the wrong
    // format would still pass.
    EXPECT_NE(length_example(LengthFormat::FramePal), length_example(kMs));
}

TEST(FieldValues, HoursFillTheSevenWeekdayColumns) {
    // One list of 24 flags per weekday. Setting just the first hour of the first day and the last
    // hour of the last day shows up a reversed order or a shift by one.
    std::vector<JsonValue> days(7, flags(24, false));
    days[0] = list([] {
        std::vector<JsonValue> hours(24, b(false));
        hours[0] = b(true);
        return hours;
    }());
    days[6] = list([] {
        std::vector<JsonValue> hours(24, b(false));
        hours[23] = b(true);
        return hours;
    }());
    const auto result = validate_field(field_of(FieldKind::of(Tag::Hours), "ValidHoursWeekly"), "Ore", list(days), kMs);
    ASSERT_TRUE(result.has_value()) << result.error();
    // Stops the test before the loop indexes a result that is too short.
    ASSERT_EQ(result->size(), 7U);
    for (std::size_t day = 0; day < 7; ++day) {
        // Columns are numbered from 1 while the list counts from 0, so day 0 goes to
        // ValidHoursWeekly1 and day 6 to ValidHoursWeekly7.
        EXPECT_EQ((*result)[day].name, "ValidHoursWeekly" + std::to_string(day + 1));
        // Hour h sets bit h: hour 0 gives 1 and hour 23 gives 2^23 = 8,388,608. Unlike the months,
        // bit 0 is in use.
        const std::int64_t expected = day == 0 ? 1 : day == 6 ? 8'388'608 : 0;
        EXPECT_EQ((*result)[day].value, Value::integer(expected)) << day;
    }

    // Shown again from the stored columns.
    ColumnValues stored;
    // Stored values are keyed by the lower-case column name, so the names must be lowered before
    // format_value can find them.
    for (const auto& column : *result) stored[nuv::domain::ascii_lower(column.name)] = column.value;
    EXPECT_EQ(format_value(field_of(FieldKind::of(Tag::Hours), "ValidHoursWeekly"), stored, kMs), list(days));

    // A single day with 23 flags refuses the whole field; the six good days are not stored on
    // their own.
    days[3] = flags(23, true);
    const auto refused = validate_field(field_of(FieldKind::of(Tag::Hours)), "Ore", list(days), kMs);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Ore: valore non valido");
}

// One stored value and what the sheet shows of it.
struct FormatCase {
    std::string what;
    FieldKind kind;
    // May be of another type than the kind would store, since showing has to cope with whatever
    // the column holds.
    Value stored;
    JsonValue shown;
};

TEST(FieldValues, FormatEveryKind) {
    // Showing is lenient where checking is strict: an unreadable integer becomes 0, 7.9 is cut to
    // 7, a date held as text becomes null, and a property list skips what is not a number, so "3,
    // x,,7" gives 3 and 7. Any of the twelve months reads bits 1 to 12, so the stored value 1,
    // which has just bit 0, shows none. A plain volume of -4 fills both stereo levels, while a
    // mono field shows the left level of a packed code, 5 for 1,105,002.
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
        // The key is lower case although the field is called "Col", the same rule the hours test
        // follows.
        const ColumnValues values = {{"col", test.stored}};
        EXPECT_EQ(format_value(field_of(test.kind), values, kMs), test.shown) << test.what;
    }
    // A column that is not among the values is shown like an empty one, with no error.
    EXPECT_EQ(format_value(field_of(FieldKind::of(Tag::Props)), {}, kMs), list({})) << "a missing column";
}

TEST(FieldValues, StoredCodesReadBack) {
    // Bits 1 to 12 are set and bit 0 stays clear, hence 8190 and not 4095.
    EXPECT_EQ(months_code(std::array<bool, 12>{true, true, true, true, true, true, true, true, true, true, true, true}),
              8190);
    EXPECT_EQ(months_of(8190), (std::array<bool, 12>{true, true, true, true, true, true, true, true, true, true, true,
                                                    true}));
    // The pairs cover both signs and the ends of the range. For -90 and 30 the code is 1,000,000 +
    // 90 * 1000 + 130 = 1,090,130; for 0 and 1 it is 1,000,000 + 0 + 101 = 1,000,101, so zero
    // takes no extra 100.
    const std::vector<std::pair<VolumeLevels, std::int64_t>> volumes = {
        {{-6, -3}, 1'006'003}, {{5, -2}, 1'105'002}, {{-90, 30}, 1'090'130}, {{0, 1}, 1'000'101}};
    // Each pair is checked in both directions, so a change to the packing must be made in both
    // functions.
    for (const auto& [levels, code] : volumes) {
        EXPECT_EQ(volume_code(levels), code);
        EXPECT_EQ(volume_levels(code), levels) << code;
    }
    // Repeats go and the rest is sorted, so the same set of properties has one stored text
    // whatever order it was sent in.
    EXPECT_EQ(props_text({7, 3, 7}), "3,7");
    EXPECT_EQ(props_text({}), "");
}

// Finds a field by its exact name, letter case included, and returns null when the layout lacks
// it. The pointer leads into the layout's own list and is valid only while that layout lives and
// its list is unchanged.
const Field* find_field(const SheetLayout& layout, std::string_view name) {
    const auto found = std::find_if(layout.fields.begin(), layout.fields.end(),
                                    [&](const Field& field) { return field.name == name; });
    return found == layout.fields.end() ? nullptr : &*found;
}

TEST(SheetLayouts, SongsOnRadioAndTv) {
    // The table name is matched in any letter case, and comparing whole layouts shows that the
    // spelling leaves no trace in the result.
    const auto radio = sheet_layout("SONGS", ChannelKind::Radio, {});
    const auto lower = sheet_layout("songs", ChannelKind::Radio, {});
    ASSERT_TRUE(radio && lower);
    EXPECT_EQ(*radio, *lower);
    const auto tv = sheet_layout("songs", ChannelKind::TvMusic, {});
    ASSERT_TRUE(tv);

    // These fields depend on the channel kind: each must be missing on radio and present on
    // TvMusic, so both halves are checked for one name.
    for (std::string_view name : {"Fileaudio", "RadioFileaudio", "ForceField", "KeepAspect", "VideoFPS",
                                  "VideoAspectRatio", "VideoWidth", "VideoHeight", "CropL", "CropB"}) {
        EXPECT_EQ(find_field(*radio, name), nullptr) << name;
        EXPECT_NE(find_field(*tv, name), nullptr) << name;
    }
    // The volume field exists on both kinds, but its stereo flag differs, and that flag decides
    // whether two levels are packed into one code.
    EXPECT_FALSE(find_field(*radio, "Volume")->kind.stereo);
    EXPECT_TRUE(find_field(*tv, "Volume")->kind.stereo);

    // Code must come first in the layout and is required even though no required names were
    // passed.
    const Field& code = radio->fields.front();
    EXPECT_EQ(code.name, "Code");
    EXPECT_TRUE(code.required);
    EXPECT_EQ(find_field(*radio, "National")->kind.tag, Tag::Bool);
    EXPECT_EQ(find_field(*radio, "RefrainMixIn")->group, "Refrain");
    EXPECT_EQ(find_field(*radio, "ShortMarkFadeOutOffset")->group, "Short Mark");
    EXPECT_TRUE(find_field(*radio, "String20")->read_only);
    EXPECT_EQ(find_field(*radio, "ValidMonths")->tab, SheetTabId::Scheduling);
    EXPECT_EQ(find_field(*radio, "Props")->tab, SheetTabId::Properties);
    ASSERT_TRUE(radio->artists);
    EXPECT_EQ(radio->artists->table, "songs_artist");
    EXPECT_TRUE(radio->packets && radio->can_insert && radio->events);
    EXPECT_FALSE(radio->commercial_scheduling);
    // A table without a sheet yields an empty result, so callers have to test it before reading a
    // layout.
    EXPECT_FALSE(sheet_layout("events", ChannelKind::Radio, {}));
}

TEST(SheetLayouts, DcpShowsAndRequiredNames) {
    const auto dcp = sheet_layout("dcp", ChannelKind::Radio, {});
    ASSERT_TRUE(dcp);
    // Captions change for this table while the names stay, so lookups by name go on working across
    // tables.
    EXPECT_EQ(find_field(*dcp, "Artist")->caption, "Director");
    EXPECT_EQ(find_field(*dcp, "Fileaudio")->caption, "CPL");
    EXPECT_EQ(find_field(*dcp, "RadioFileaudio")->caption, "PKL");
    // Fields that the dcp layout must leave out, each reported by name if it turns up.
    for (std::string_view name : {"Track", "TimeExtension", "MixIn", "Volume", "MediaExist", "Layer", "ValidMonths"})
        EXPECT_EQ(find_field(*dcp, name), nullptr) << name;
    ASSERT_TRUE(dcp->artists);
    EXPECT_TRUE(dcp->artists->has_channel);

    const auto shows = sheet_layout("shows", ChannelKind::Tv, {});
    ASSERT_TRUE(shows);
    // Looks at each field of the layout, not a sample, so a field added on another tab for shows
    // fails here under its name.
    for (const Field& field : shows->fields)
        EXPECT_TRUE(field.tab == SheetTabId::Data || field.tab == SheetTabId::LogRegister) << field.name;
    EXPECT_NE(find_field(*shows, "Duration"), nullptr);
    EXPECT_FALSE(shows->not_ported.empty());
    EXPECT_FALSE(shows->can_insert);

    // The names are given in lower case and still match Artist. Note stays optional despite being
    // listed, so a listed name is a request that some fields do not follow.
    const std::vector<std::string> required = {"artist", "note"};
    const auto songs = sheet_layout("songs", ChannelKind::Radio, required);
    EXPECT_TRUE(find_field(*songs, "Artist")->required);
    EXPECT_FALSE(find_field(*songs, "Note")->required);

    // Segment fields are built apart from the song's sheet: the same name, MediaExist, can be
    // edited in one and is read-only in the other.
    const auto segments = segment_fields(ChannelKind::Radio);
    const auto media = std::find_if(segments.begin(), segments.end(),
                                    [](const Field& field) { return field.name == "MediaExist"; });
    ASSERT_NE(media, segments.end());
    EXPECT_FALSE(media->read_only);
    EXPECT_TRUE(find_field(*songs, "MediaExist")->read_only);
}

// Puts the type in front of the given members, which are taken by value so that a case's list can
// be changed freely. Left out, they give an event with a type and nothing else.
JsonValue event_object(std::string type, JsonValue::Object more = {}) {
    more.insert(more.begin(), {"type", s(std::move(type))});
    return object(std::move(more));
}

TEST(TimelineEvents, TypesItemsAndMessages) {
    struct TypeCase {
        JsonValue sent;
        std::optional<std::pair<std::int64_t, std::string>> read;  // type and item; none: refused
    };
    // "CL_" stands for type 5 and what follows it is the item, which wins over a sent item:
    // "CL_Logo" with "other" gives "Logo". A type that is a numeric text, such as " 12 ", keeps
    // the sent item. A blank type, a JSON number and a value that is not an object are refused
    // with the same message.
    const std::vector<TypeCase> cases = {
        {event_object("CL_Logo", {{"item", s("other")}}), std::pair<std::int64_t, std::string>{5, "Logo"}},
        {event_object("CL_"), std::pair<std::int64_t, std::string>{5, ""}},
        {event_object(" 12 ", {{"item", s("x")}}), std::pair<std::int64_t, std::string>{12, "x"}},
        {event_object(" "), std::nullopt},
        {object({{"type", n(3)}}), std::nullopt},
        {s("not an object"), std::nullopt},
    };
    for (const auto& test : cases) {
        // Checks one event; the 2 is the number the message quotes, so a user can find the event
        // in the list.
        const auto event = validate_events(test.sent, 2, kMs);
        if (test.read) {
            ASSERT_TRUE(event.has_value()) << event.error();
            EXPECT_EQ(event->type, test.read->first);
            EXPECT_EQ(event->item, test.read->second);
        } else {
            ASSERT_FALSE(event.has_value());
            EXPECT_EQ(event.error(), "Evento 2: tipo non valido");
        }
    }
    // 150 characters are cut to 100 and the event is still accepted.
    const auto long_item = validate_events(event_object("1", {{"item", s(std::string(150, 'a'))}}), 1, kMs);
    EXPECT_EQ(long_item->item, std::string(100, 'a'));

    // A time sent as unreadable text refuses the event, and the message names the member in
    // Italian: "inizio" for start, "visibile" for show.
    const auto bad_start = validate_events(event_object("1", {{"start", s("abc")}}), 3, kMs);
    ASSERT_FALSE(bad_start.has_value());
    EXPECT_EQ(bad_start.error(), "Evento 3, inizio: il formato deve essere come 00:03:35,400");
    const auto bad_show = validate_events(event_object("1", {{"show", s("abc")}}), 4, kMs);
    EXPECT_EQ(bad_show.error(), "Evento 4, visibile: il formato deve essere come 00:03:35,400");
}

TEST(TimelineEvents, TimeReferencesParametersAndTheWayBack) {
    struct TimeCase {
        JsonValue time_ref;
        std::int64_t stored_ref;
        std::int64_t end;
        std::int64_t duration;
    };
    // With a start of 10,000, an end of 60,000 and a duration of 5,000 sent, references 0 and 3
    // compute the end as 10,000 + 5,000 = 15,000, reference 1 uses the duration as the end, and
    // reference 4 keeps the sent end and sets the duration to 0. References outside 0 to 4 move to
    // the nearer bound, so -2 gives 0 and 7 gives 4; a text gives 0.
    const std::vector<TimeCase> cases = {
        {n(-2), 0, 15'000, 5'000},
        {n(1), 1, 5'000, 5'000},
        {n(3), 3, 15'000, 5'000},
        {n(7), 4, 60'000, 0},
        {s("x"), 0, 15'000, 5'000},
    };
    for (const auto& test : cases) {
        const auto event = validate_events(event_object("1", {{"time_ref", test.time_ref},
                                                              {"start", s("00:00:10,000")},
                                                              {"end", s("00:01:00,000")},
                                                              {"duration", s("00:00:05,000")}}),
                                           1, kMs);
        ASSERT_TRUE(event.has_value()) << event.error();
        EXPECT_EQ(event->time_ref, test.stored_ref);
        EXPECT_EQ(event->end, test.end) << test.stored_ref;
        EXPECT_EQ(event->duration, test.duration) << test.stored_ref;
    }

    // Mixes good values with ones of the wrong type or range, and the event is still accepted. A
    // start sent as a number gives 0, since times are read from text; destination 5 is held at 1;
    // a flag must be a JSON true. The number x is read from the text " 12 ".
    const auto event = validate_events(event_object("CL_Logo", {{"param", s("a\nb\r\nc")},
                                                                {"start", n(1000)},
                                                                {"destination", n(5)},
                                                                {"enable", b(true)},
                                                                {"loop", s("true")},
                                                                {"x", s(" 12 ")}}),
                                       1, kMs);
    ASSERT_TRUE(event.has_value()) << event.error();
    // A lone "\n" becomes "\r\n", and an existing "\r\n" stays as it is.
    EXPECT_EQ(event->param, "a\r\nb\r\nc");
    EXPECT_EQ(event->start, 0);
    EXPECT_EQ(event->destination, 1);
    EXPECT_TRUE(event->enable);
    EXPECT_FALSE(event->loop);
    EXPECT_EQ(event->x, 12);
    EXPECT_EQ(validate_events(event_object("1", {{"destination", n(-3)}}), 1, kMs)->destination, 0);

    const JsonValue shown = event_to_json(*event, kMs);
    const auto* members = shown.if_object();
    ASSERT_NE(members, nullptr);
    const auto member = [&](std::string_view name) {
        // Reads the found member without testing the search, so it must be asked only for names
        // the shown object has.
        return std::find_if(members->begin(), members->end(), [&](const auto& m) { return m.name == name; })->value;
    };
    EXPECT_EQ(member("type"), s("CL_Logo"));
    EXPECT_EQ(member("item"), s("Logo"));
    EXPECT_EQ(member("start"), s("00:00:00,000"));
    const auto read_back = validate_events(shown, 1, kMs);
    ASSERT_TRUE(read_back.has_value());
    // Compares the whole event, so a member that event_to_json left out would show up here if its
    // value differs from the default.
    EXPECT_EQ(*read_back, *event) << "read back unchanged";
}

// Starts from a valid one-day period and appends the given members after the dates. It cannot
// replace a date, so the cases about dates build their own object.
JsonValue period(JsonValue::Object more) {
    JsonValue::Object members = {{"start", s("2024-05-01")}, {"end", s("2024-05-01")}};
    for (auto& member : more) members.push_back(std::move(member));
    return object(std::move(members));
}

TEST(SchedulePeriods, DatesTimesAndPriority) {
    // The two dates are enough, and they may be the same day. Without the other members no weekday
    // is set, there are no times and the priority is 4.
    const auto plain = validate_schedule_periods(period({}), 1);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->days, (std::array<bool, 7>{}));
    EXPECT_TRUE(plain->times.empty());
    EXPECT_EQ(plain->priority, 4);

    // Times become hour * 100 + minute and are sorted: " 8:30 " gives 830 and 23:59 gives 2359,
    // but 00:00 is left out. Three days were sent; the text "true" among them counts as false, and
    // the four not sent are false.
    const auto timed = validate_schedule_periods(period({{"times", list({s("23:59"), s("00:00"), s(" 8:30 ")})},
                                                         {"days", list({b(true), s("true"), b(true)})}}),
                                                 1);
    ASSERT_TRUE(timed.has_value()) << timed.error();
    EXPECT_EQ(timed->times, (std::vector<std::int64_t>{830, 2359}));
    EXPECT_EQ(timed->days, (std::array<bool, 7>{true, false, true, false, false, false, false}));
    const JsonValue shown = period_to_json(*timed);
    const auto read_back = validate_schedule_periods(shown, 1);
    ASSERT_TRUE(read_back.has_value());
    EXPECT_EQ(*read_back, *timed) << "read back unchanged";

    // A repeated time is found by value, so " 7:5 " and "07:05" clash and the message shows the
    // padded form. 24:00 is past the last hour and "12" has no minutes. A month 13 is reported as
    // an invalid end date, and a start after the end gets its own message.
    const std::vector<std::pair<JsonValue, std::string>> refused = {
        {period({{"times", list({s(" 7:5 "), s("07:05")})}}), "Programmazione 3: l'orario 07:05 è già inserito"},
        {period({{"times", list({s("24:00")})}}), "Programmazione 3: l'orario 24:00 deve essere HH:MM"},
        {period({{"times", list({s("12")})}}), "Programmazione 3: l'orario 12 deve essere HH:MM"},
        {object({{"end", s("2024-05-01")}}), "Programmazione 3: data di inizio mancante o non valida"},
        {object({{"start", s("2024-05-01")}, {"end", s("2024-13-01")}}),
         "Programmazione 3: data di fine mancante o non valida"},
        {object({{"start", s("2024-05-02")}, {"end", s("2024-05-01")}}),
         "Programmazione 3: la data di inizio non può essere dopo la fine"},
    };
    for (const auto& [sent, message] : refused) {
        const auto result = validate_schedule_periods(sent, 3);
        ASSERT_FALSE(result.has_value()) << message;
        EXPECT_EQ(result.error(), message);
    }

    // An integer is moved into 0 to 9, so 12 gives 9 and -1 gives 0. Another JSON type, even the
    // real 3.0 or the text "3", gives the default 4 instead of a refusal.
    const std::vector<std::pair<JsonValue, std::int64_t>> priorities = {
        {n(12), 9}, {n(-1), 0}, {JsonValue::real(3.0), 4}, {s("3"), 4}, {n(2), 2}};
    for (const auto& [sent, stored] : priorities)
        EXPECT_EQ(validate_schedule_periods(period({{"priority", sent}}), 1)->priority, stored) << stored;
}

TEST(MultiEdit, TablesAndOfferedFields) {
    EXPECT_TRUE(multi_edit_table("Filters"));
    EXPECT_TRUE(multi_edit_table("FILTERS"));
    EXPECT_FALSE(multi_edit_table("events"));

    // Starts from the sheet's own field list and keeps what may be changed on many elements
    // together, so a field can be offered here only if the layout has it.
    const auto songs = multi_edit_fields(sheet_layout("songs", ChannelKind::Radio, {})->fields);
    const auto offered = [&](const std::vector<Field>& fields, std::string_view name) {
        return std::any_of(fields.begin(), fields.end(), [&](const Field& field) { return field.name == name; });
    };
    // Each of these is a field one element's sheet may have but a change of many must not offer;
    // MediaExist and String20 are already read-only on the song's sheet.
    for (std::string_view name : {"MarkIn", "Title", "Code", "CreationDate", "MediaExist", "String20"})
        EXPECT_FALSE(offered(songs, name)) << name;
    for (std::string_view name : {"Artist", "Category", "String1", "ValidMonths", "Props"})
        EXPECT_TRUE(offered(songs, name)) << name;
    const auto programs = multi_edit_fields(sheet_layout("programs", ChannelKind::Radio, {})->fields);
    EXPECT_TRUE(std::none_of(programs.begin(), programs.end(),
                             [](const Field& field) { return field.tab == SheetTabId::Segments; }));
}

TEST(MultiEdit, ChangesOfOneField) {
    // A flag has three states here: true sets the bit, false clears it and null leaves it as it is
    // in each element.
    std::vector<JsonValue> months(12, null());
    // Index 2 stands for bit 3, value 8, to be set; the next line has index 4 stand for bit 5,
    // value 32, to be cleared.
    months[2] = b(true);
    months[4] = b(false);
    std::vector<JsonValue> short_day(7, list(std::vector<JsonValue>(24, null())));
    // The second day has 23 entries. Although its entries are null and would change nothing, the
    // length is still checked and the field refused.
    short_day[1] = list(std::vector<JsonValue>(23, null()));

    struct ChangeCase {
        std::string what;
        FieldKind kind;
        JsonValue sent;
        // An empty FieldChange means accepted with nothing to do, which is not the same as a
        // missing one.
        std::optional<FieldChange> change;  // none: "Lbl: valore non valido"
    };
    // A FieldChange lists, in order, plain column values, bit changes with a set mask and a clear
    // mask, properties to add and properties to remove. Null changes nothing, while an empty text
    // is a real change that clears the column. Properties come as an object with add and remove
    // lists; 5 is in both, and adding wins, which leaves 4 and 5 to add and 6 to remove. The bit
    // columns are named by the kind, so ValidMonths appears although the field is called "Col".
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
            ASSERT_TRUE(change.has_value()) << test.what << ": " << change.error();
            // Compares the four lists together, so a change recorded in the wrong one fails too.
            EXPECT_EQ(*change, *test.change) << test.what;
        } else {
            ASSERT_FALSE(change.has_value()) << test.what;
            EXPECT_EQ(change.error(), "Lbl: valore non valido") << test.what;
        }
    }
    // Setting the 24 hours of a day fills bits 0 to 23, a set mask of 0xFFFFFF with nothing to
    // clear. The last of the seven changes belongs to ValidHoursWeekly7, again counted from 1.
    const auto hours = multi_field_change(field_of(FieldKind::of(Tag::Hours)), "Lbl",
                                          list(std::vector<JsonValue>(7, flags(24, true))), kMs);
    ASSERT_TRUE(hours.has_value());
    ASSERT_EQ(hours->bits.size(), 7U);
    EXPECT_EQ(hours->bits[6], (BitFieldChange{"ValidHoursWeekly7", 0xFFFFFF, 0}));
    // A plain value is checked against its range here too, with the same message as on the sheet
    // of one element.
    const auto number = multi_field_change(field_of(FieldKind::integer(0, 9)), "Lbl", n(10), kMs);
    EXPECT_EQ(number.error(), "Lbl: deve essere tra 0 e 9");
}

}  // namespace

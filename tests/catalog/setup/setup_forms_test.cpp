// The setup forms: their fields, titles and value lists, and the record a submitted form
// becomes with the rules of its table.

#include "catalog/setup/setup_forms.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// File-local helpers, named after the file: the suite's files are compiled as one unit.
namespace setup_forms_test {

using namespace nuv::catalog::setup;
using nuv::domain::JsonValue;
using nuv::domain::Value;

JsonValue text(const char* s) { return JsonValue::string(s); }
JsonValue number(std::int64_t i) { return JsonValue::integer(i); }
JsonValue form(JsonValue::Object members) { return JsonValue::object(std::move(members)); }
JsonValue flag(bool b) { return JsonValue::boolean(b); }

// The names are copied into strings so that a failed comparison prints both lists in full.
std::vector<std::string> names(std::span<const FieldDef> fields) {
    std::vector<std::string> list;
    for (const FieldDef& field : fields) list.emplace_back(field.name);
    return list;
}

std::vector<std::string> names_of(const ColumnValues& record) {
    std::vector<std::string> list;
    for (const auto& entry : record) list.push_back(entry.first);
    return list;
}

// The value of a column in a record; null when the record has no such column.
Value column(const ColumnValues& record, std::string_view name) {
    // The comparison keeps case, so a case below also checks that the record uses the definition's
    // spelling: "user" is submitted, "User" is looked up.
    for (const auto& [column, value] : record)
        if (column == name) return value;
    // Null stands apart from a stored empty text, which lets the cases below tell a column that is
    // left out, such as "Internal", from one that is emptied.
    return Value::null();
}

// Form names are matched without regard to case but with their blanks, so "Users" is found and "
// users" is not. The fields are checked by index, so a field inserted into a form shifts the
// numbers used here.
TEST(SetupForms, FieldsOfTheForms) {
    const auto users = form_fields("Users");
    ASSERT_TRUE(users);
    EXPECT_EQ(names(*users), (std::vector<std::string>{"User", "Pwd", "UserType"}));
    EXPECT_EQ((*users)[1].kind, FieldKind::Password);
    EXPECT_EQ((*users)[1].max_chars, 50);
    EXPECT_EQ(kind_text((*users)[2].kind), "pick");
    EXPECT_EQ((*users)[2].list, "user_types");
    EXPECT_EQ(form_fields(" users"), std::nullopt);
    EXPECT_EQ(form_fields("user"), std::nullopt);

    // The channel form: 56 fields on six pages, in this order.
    const auto channel = form_fields("channel");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->size(), 56u);
    std::vector<std::string> pages;
    // A page is added only when it differs from the one before it. A field placed away from the
    // rest of its page would make that page appear twice, so the comparison also proves that each
    // page's fields stand together.
    for (const FieldDef& field : *channel) {
        ASSERT_TRUE(field.page) << field.name;
        if (pages.empty() || pages.back() != *field.page) pages.emplace_back(*field.page);
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"General", "Import", "Advertising", "Source", "Reference channels",
                                               "Scheduler"}));
    EXPECT_TRUE((*channel)[0].read_only);
    EXPECT_EQ((*channel)[0].name, "Acronym");
    EXPECT_FALSE((*channel)[8].stored);   // PlayoutHostName
    EXPECT_EQ((*channel)[9].max, 65535);  // PlayoutPort
    const FieldDef& songs_source = (*channel)[27];
    EXPECT_EQ(songs_source.name, "Source_Songs");
    // Both conditions are optional and are dereferenced below, so the test must stop here if
    // either is absent.
    ASSERT_TRUE(songs_source.shown_when && songs_source.enabled_when);
    EXPECT_EQ(songs_source.shown_when->field, "Type");
    const auto texts = songs_source.shown_when->texts;
    EXPECT_EQ(std::vector<std::string_view>(texts.begin(), texts.end()), (std::vector<std::string_view>{"0", "1"}));
    EXPECT_EQ(songs_source.enabled_when->field, "RefChannel_Songs");

    // The settings family: the variant decides the fields after Category.
    EXPECT_EQ(names(*form_fields("settings")),
              (std::vector<std::string>{"TableName", "GroupName", "Category", "ID_Value"}));
    EXPECT_EQ(names(*form_fields("settings_graphic")), names(*form_fields("settings")));
    EXPECT_EQ(names(*form_fields("SETTINGS_MIX")),
              (std::vector<std::string>{"TableName", "GroupName", "Category", "MixOut", "ModeMixOut"}));
    EXPECT_EQ(names(*form_fields("properties_clips")), (std::vector<std::string>{"Description"}));

    // Only the four folders of a source are files only; the Internal box hides the command.
    std::vector<std::string> files_only;
    // The optional is kept in a variable because a range-for over `*form_fields("source")` would,
    // before C++23, iterate over a temporary that is already destroyed.
    const auto source = form_fields("source");
    ASSERT_TRUE(source);
    for (const FieldDef& field : *source)
        if (field.files_only) files_only.emplace_back(field.name);
    EXPECT_EQ(files_only, (std::vector<std::string>{"Path", "Path1", "Path2", "Path3"}));
    EXPECT_EQ((*form_fields("mediaconversion"))[4].hidden_by, "Internal");
}

TEST(SetupForms, TitlesAndRequiredMessages) {
    struct Case {
        std::string_view table;
        std::string_view new_title;
        std::string_view modify_title;
    };
    // A known table is found in any case. The settings family has a title for each variant,
    // "colors" appears under its own name, and a name that is not recognized, such as " users"
    // with its blank, falls back to "Property".
    const Case cases[] = {
        {"USERS", "New User", "Modify User"},
        {"settings", "New Default graphic", "Modify Default graphic"},
        {"Settings_Mix", "New Default mix", "Modify Default mix"},
        {"properties_songs", "New Property", "Modify Property"},
        {"colors", "New colors", "Modify colors"},
        {" users", "New Property", "Modify Property"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dialog_title(c.table, true), c.new_title) << c.table;
        EXPECT_EQ(dialog_title(c.table, false), c.modify_title) << c.table;
    }
    const Translate marked = [](std::string_view t) { return "<" + std::string(t) + ">"; };
    EXPECT_EQ(field_text((*form_fields("users"))[0], marked), "<Insert user>");
    EXPECT_EQ(field_text((*form_fields("userrights"))[0], marked), "<Insert> <User>");
    // A field that is not required has no message, which is told by an empty optional rather than
    // an empty text.
    EXPECT_EQ(field_text((*form_fields("users"))[1], marked), std::nullopt);
}

TEST(SetupForms, ValueListsAndColourSources) {
    const auto types = fixed_value_list("channel_type");
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 4u);
    // A code is not the position in the list: the second entry has code "2", so callers must look
    // entries up by code.
    EXPECT_EQ((*types)[1].code, "2");
    EXPECT_EQ((*types)[1].caption, "TV");
    EXPECT_EQ((*fixed_value_list("colors_table"))[0].caption, "<All>");
    EXPECT_EQ(fixed_value_list("users"), std::nullopt);  // from the catalog

    const auto tables = [](std::string_view name) {
        std::vector<std::string_view> names;
        for (const nuv::catalog::TableRef table : color_source_tables(name)) names.push_back(table.name());
        return names;
    };
    // "filters" stands for a group of four tables, while a plain table name gives just itself. The
    // match keeps case, so "Filters" below finds nothing, and "NOTE_NOTE" has no source table.
    EXPECT_EQ(tables("filters"), (std::vector<std::string_view>{"songs", "clips", "commercials", "programs"}));
    EXPECT_EQ(tables("shows"), (std::vector<std::string_view>{"shows"}));
    EXPECT_EQ(tables("").size(), 10u);
    EXPECT_EQ(tables("").at(5), "shows_episodes");
    EXPECT_TRUE(tables("Filters").empty());
    EXPECT_TRUE(tables("NOTE_NOTE").empty());
}

// Each case submits a few members and looks at one column of the resulting record, after both the
// conversion of the fields and the rules of the table. Other columns of that record are not
// checked.
TEST(SetupForms, RecordsOfSubmittedForms) {
    struct Case {
        const char* what;
        std::string_view table;
        JsonValue submitted;
        std::string_view column;
        Value expected;
    };
    // The playout host joins port and trimmed host as "8000:ras1"; a missing port counts as 0, and
    // with both missing the text is empty. The user name shows that trimming comes before cutting:
    // two blanks and 60 letters give 50 letters, where cutting first would leave 48. A percentage
    // is clamped to 0..100, and the real number 42.0 gives 0 although the text "42" gives 42. A
    // user type outside the known ones, or none, becomes "I".
    const std::vector<Case> cases = {
        {"colour", "colors", form({{"ForeColor", text("#ff0000")}}), "ForeColor", Value::integer(-65536)},
        {"colour of a text", "colors", form({{"ForeColor", text("red")}}), "ForeColor", Value::integer(-1)},
        {"missing colour", "colors", form({}), "BackColor", Value::integer(-1)},
        {"playout host", "channel", form({{"PlayoutPort", number(8000)}, {"PlayoutHostName", text(" ras1 ")}}),
         "PlayoutHost", Value::text("8000:ras1")},
        {"playout host without port", "channel", form({{"PlayoutHostName", text("ras1")}}), "PlayoutHost",
         Value::text("0:ras1")},
        {"playout port alone", "channel", form({{"PlayoutPort", text("8000")}}), "PlayoutHost",
         Value::text("8000:")},
        {"no playout host", "channel", form({}), "PlayoutHost", Value::text("")},
        {"channel colour as text", "channel", form({{"Color", text("#000000")}}), "Color",
         Value::text("-16777216")},
        {"cinema counts milliseconds", "channel", form({{"Type", number(3)}, {"LengthFormat", number(2)}}),
         "LengthFormat", Value::integer(0)},
        {"television counts frames", "channel", form({{"Type", number(2)}, {"LengthFormat", number(2)}}),
         "LengthFormat", Value::integer(2)},
        {"timespan of the list", "channel", form({{"SchedulerColorTimespan", number(25)}}),
         "SchedulerColorTimespan", Value::integer(15)},
        {"adv checks without a folder", "channel", form({{"AutomaticImportAdv", flag(true)}}),
         "AutomaticImportAdv", Value::integer(0)},
        {"adv folder", "channel", form({{"PathImportAdv", text("D:\\Adv")}}), "PathImportAdv",
         Value::text("D:\\Adv\\")},
        {"linker emptied", "channel", form({{"LinkerHost", text("x")}}), "LinkerIP", Value::text("")},
        {"user type m", "users", form({{"UserType", text(" m ")}}), "UserType", Value::text("M")},
        {"user type X", "users", form({{"UserType", text("X")}}), "UserType", Value::text("I")},
        {"user type MM", "users", form({{"UserType", text("MM")}}), "UserType", Value::text("I")},
        {"user type empty", "users", form({}), "UserType", Value::text("I")},
        {"user name trimmed and cut", "users",
         form({{"user", JsonValue::string("  " + std::string(60, 'a') + "  ")}}), "User",
         Value::text(std::string(50, 'a'))},
        {"percentage above", "programdetails", form({{"InformationPercentage", number(150)}}),
         "InformationPercentage", Value::integer(100)},
        {"percentage below", "programdetails", form({{"InformationPercentage", number(-5)}}),
         "InformationPercentage", Value::integer(0)},
        {"percentage text", "programdetails", form({{"InformationPercentage", text("42")}}),
         "InformationPercentage", Value::integer(42)},
        {"percentage with a fraction", "programdetails", form({{"InformationPercentage", JsonValue::real(42.0)}}),
         "InformationPercentage", Value::integer(0)},
        {"live source", "source", form({{"Type", number(1)}, {"Path", text("D:\\Media")}}), "Path",
         Value::text("")},
        {"source of files", "source", form({{"Type", number(0)}, {"Path", text("D:\\Media")}}), "Path",
         Value::text("D:\\Media\\")},
        {"internal converter", "mediaconversion", form({{"Internal", flag(true)}, {"Cmd", text("x")}}),
         "Cmd", Value::text("\"FFMPEG.EXE\"")},
        {"conversion source", "mediaconversion", form({}), "ExtFrom", Value::text("*")},
        {"internal box not stored", "mediaconversion", form({{"Internal", number(1)}}), "Internal",
         Value::null()},
        {"EPG code", "epg_category", form({{"Code", text("ab1")}}), "Code", Value::text("AB1")},
        {"EPG code cut", "epg_category", form({{"Code", text("abcdef1")}}), "Code", Value::text("ABCDE")},
        {"setup right without channel", "userrights",
         form({{"Operation", text("MENU-SETUP-USERS")}, {"Channel", text("CH1")}}), "Channel", Value::text("")},
        {"songs right keeps its channel", "userrights",
         form({{"Operation", text("MENU-DB-SONGS")}, {"Channel", text("CH1")}}), "Channel", Value::text("CH1")},
        {"colour of rules", "colors",
         form({{"TableName", text("rules")}, {"GroupName", text("g")}, {"Category", text("c")}}), "GroupName",
         Value::text("")},
        {"colour of a note", "colors",
         form({{"TableName", text("NOTE_NOTE")}, {"Description", text("Intro")}, {"Category", text("c")}}),
         "GroupName", Value::text("Intro")},
        {"category of a note", "colors",
         form({{"TableName", text("NOTE_NOTE")}, {"Category", text("c")}}), "Category", Value::text("")},
        {"colour of songs", "colors", form({{"TableName", text("songs")}, {"GroupName", text("g")}}),
         "GroupName", Value::text("g")},
        {"no setup table", "songs", form({{"Title", text("x")}}), "Title", Value::null()},
    };
    // The table is passed beside the form because the same member is treated differently by table:
    // "Color" of a channel is stored as text, "ForeColor" of colors as an integer.
    for (const Case& c : cases) EXPECT_EQ(column(form_record(c.table, c.submitted), c.column), c.expected) << c.what;
}

TEST(SetupForms, RecordOrder) {
    // Only the name is submitted, yet each stored column is present, so a save writes the missing
    // ones too. "ExtFrom" comes last, after the form's own columns, and "Internal" is not among
    // them.
    const ColumnValues record = form_record("mediaconversion", form({{"Name", text("mp3")}}));
    EXPECT_EQ(names_of(record), (std::vector<std::string>{"Name", "Enable", "ExtTo", "Cmd", "Argument", "ExtFrom"}));
}

TEST(SetupForms, TimeTextsBothWays) {
    struct Case {
        std::int64_t milliseconds;
        std::string text;
    };
    // 3723000 is 3600000 + 120000 + 3000, hence 01:02:03. Milliseconds short of a full second are
    // dropped, not rounded, so 999 shows as zero, and hours may grow beyond two digits.
    const Case shown[] = {{3723000, "01:02:03"}, {-1000, "-00:00:01"}, {999, "00:00:00"}, {360000000, "100:00:00"}};
    for (const Case& c : shown) EXPECT_EQ(format_time_field(c.milliseconds), c.text);
    // The lowest value has no positive counterpart in 64 bits, so a plain negation would overflow.
    // Only the sign is checked.
    EXPECT_EQ(format_time_field(INT64_MIN).substr(0, 1), "-");

    struct Read {
        std::string_view text;
        std::optional<std::int64_t> milliseconds;
    };
    // Reading is stricter than showing: it wants exactly three parts, minutes below 60 and at most
    // 99 hours. "100:00:00" can therefore be shown but not read back. Single digits, a sign and
    // blanks around it are accepted.
    const Read read[] = {
        {"1:2:3", 3723000}, {" - 01:00:00 ", -3600000}, {"+00:00:05", 5000}, {"99:59:59", 359999000},
        {"100:00:00", std::nullopt}, {"00:60:00", std::nullopt}, {"01:02", std::nullopt}, {"", std::nullopt},
        {"01:02:03:04", std::nullopt}, {"a1:02:03", std::nullopt}, {"01::03", std::nullopt},
    };
    for (const Read& r : read) EXPECT_EQ(parse_time_field(r.text), r.milliseconds) << r.text;
}

TEST(SetupForms, SmallTextForms) {
    // The first colon divides the text, so a host may hold further colons: " 80 :a:b" gives 80 and
    // "a:b". A port that is no number becomes 0, and a text without a colon is taken as the port.
    EXPECT_EQ(split_playout_host("8000:ras1"), (PlayoutHost{8000, "ras1"}));
    EXPECT_EQ(split_playout_host(" 80 :a:b"), (PlayoutHost{80, "a:b"}));
    EXPECT_EQ(split_playout_host("x:ras1"), (PlayoutHost{0, "ras1"}));
    EXPECT_EQ(split_playout_host(" 8000 "), (PlayoutHost{8000, ""}));
    EXPECT_EQ(split_playout_host(""), (PlayoutHost{0, ""}));

    // Case and enclosing quotes do not matter, so the quoted form that a record stores is
    // recognized too. A leading blank or a folder makes it another program.
    EXPECT_TRUE(is_internal_converter("FFMPEG.EXE"));
    EXPECT_TRUE(is_internal_converter("\"ffmpeg.exe\""));
    EXPECT_FALSE(is_internal_converter(" ffmpeg.exe"));
    EXPECT_FALSE(is_internal_converter("C:\\ffmpeg.exe"));

    const std::vector<DeviceTag> tags = {{"1", "Logo"}, {"7", "Mixer"}};
    // Empty parts and ids without a tag are skipped together with their separator, so "1++7" has a
    // single plus in the result and "9+1" does not start with one.
    EXPECT_EQ(tag_ids_to_names("1++7", tags), "Logo+Mixer");
    EXPECT_EQ(tag_ids_to_names("9+1", tags), "Logo");
    EXPECT_EQ(tag_ids_to_names("", tags), "");
    EXPECT_EQ(tag_ids_to_names("1+7", {}), "");
}

}  // namespace setup_forms_test

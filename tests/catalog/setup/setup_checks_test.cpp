// The checks of a setup record before it is saved.

#include "catalog/setup/setup_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog::setup;
using nuv::domain::Value;

// The rules across a setup record's fields, and the messages of required fields; the
// translation marks each text it translated.
TEST(SetupChecks, RecordRulesAndRequiredMessages) {
    // The marks show which pieces are translated separately: "<Insert> <Rights>" is two lookups
    // joined by a blank, "<Insert at least one value>" a single one.
    const Translate translate = [](std::string_view text) { return "<" + std::string(text) + ">"; };
    using Fields = std::vector<RecordField>;
    const auto text = [](const char* value) { return Value::text(value); };
    // An empty `refusal` means that the record may be saved.
    struct Case {
        const char* table;
        Fields fields;
        std::optional<std::string> refusal;
    };
    // The stopset range counts only while ImportPlaylist_Stopset is "1": 5 to 4 is refused, 5 to 5
    // passes, and with "0" a missing end does no harm. Rights "2" passes only for keys that allow
    // read-only, so MENU-TOOLS-LOG refuses it and MENU-TOOLS-RECYCLE does not. A blank command is
    // refused only when an argument comes with it.
    const Case cases[] = {
        {"Colors", {{"Category", text("x")}}, std::nullopt},
        {"colors", {{"ForeColor", text("1")}}, "<Insert at least one value>"},
        {"channel", {{"ImportPlaylist_Stopset", text("1")}, {"ImportPlaylist_StopsetRange_From", text("5")},
                     {"ImportPlaylist_StopsetRange_To", text("4")}}, "<Incorrect range>"},
        {"channel", {{"ImportPlaylist_Stopset", text("1")}, {"ImportPlaylist_StopsetRange_From", text("5")},
                     {"ImportPlaylist_StopsetRange_To", text("5")}}, std::nullopt},
        {"channel", {{"ImportPlaylist_Stopset", text("0")}, {"ImportPlaylist_StopsetRange_From", text("5")}},
         std::nullopt},
        {"userrights", {{"Operation", text("menu-db-songs")}, {"Rights", text("2")}}, std::nullopt},
        {"userrights", {{"Operation", text("MENU-TOOLS-LOG")}, {"Rights", text("2")}}, "<Insert> <Rights>"},
        {"userrights", {{"Operation", text("MENU-TOOLS-RECYCLE")}, {"Rights", text("2")}}, std::nullopt},
        {"userrights", {{"Operation", text("MENU-DB")}, {"Rights", text("3")}}, "<Insert> <Rights>"},
        {"userrights", {{"Operation", text("MENU-CHANNELS")}, {"Rights", text("1")}}, "<Insert> <Channel>"},
        {"userrights", {{"Operation", text("MENU-NONE")}, {"Rights", text("1")}}, "<Insert> <Operation>"},
        {"epg_category", {{"Code", text("0aF9")}}, std::nullopt},
        {"epg_category", {{"Code", text("0x1")}}, "<Code must be hexadecimal>"},
        {"mediaconversion", {{"Cmd", text(" ")}, {"Argument", text("-i")}}, "<Insert> <Conversion software>"},
        {"mediaconversion", {{"Cmd", text(" ")}, {"Argument", text(" ")}}, std::nullopt},
        {"songs", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(validate_setup_record(c.table, c.fields, translate), c.refusal) << c.table;

    std::vector<std::string> messages;
    // Tables without required fields add no line, so settings_mix, colors and songs are missing
    // from the expected list while "Settings" is there: the variant decides. A required field
    // without a message would show up as "?".
    for (const char* table : {"users", "userrights", "mediaconversion", "settings_mix", "Settings", "colors", "songs"})
        for (const FieldDef* field : required_fields(table))
            messages.push_back(std::string(table) + ": " + field_text(*field, translate).value_or("?"));
    EXPECT_EQ(messages, (std::vector<std::string>{"users: <Insert user>", "userrights: <Insert> <User>",
                                                  "mediaconversion: <Insert> <Profile>",
                                                  "mediaconversion: <Insert> <To Extension>",
                                                  "Settings: <Insert> <Automation>"}));
    // The result pairs the column that must be unique with its message, which is plain text
    // because no translation is passed in. A table without such a column gives no value.
    EXPECT_EQ(duplicate_message("Properties_Songs"), (DuplicateKey{"Description", "Description already inserted"}));
    EXPECT_EQ(duplicate_message("userrights"), std::nullopt);
}

}  // namespace

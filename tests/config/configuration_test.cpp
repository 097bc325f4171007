/*
 * Checks how a configuration record is filled from two settings documents, a main one and one for
 * the computer. The table test builds a document of one key in memory, passes it to
 * Configuration::read in the slot its row names and compares one field, turned into text. Two
 * shorter tests fix what happens when a section name is repeated and how a number is cut out of a
 * text. The last test calls Configuration::load on files in a temporary folder and changes that
 * folder from block to block, so its blocks depend on their order.
 */
#include "config/configuration.hpp"
#include "domain/text.hpp"

#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace configuration_test {

using nuv::config::ConfigError;
using nuv::config::Configuration;
using nuv::config::Folders;
using nuv::config::SettingsDoc;
using nuv::testing::TempFolder;

// Which argument of Configuration::read gets the document of a row. The other argument is an empty
// document, so a value other than the default can only come from the file the row names.
enum class File { Main, Computer };

// An absent text gives an empty Settings element, so a missing key and a blank one stay different
// cases. The text goes into the XML unescaped, so a row must not hold & or <. Text that does not
// parse is reported as a failure and replaced by an empty document, which lets the remaining rows
// run.
SettingsDoc doc_with(const std::string& section, const std::string& key, const std::optional<std::string>& text) {
    // With "root", "db_port" and "8080" this gives
    // <Settings><root><db_port>8080</db_port></root></Settings>; the numbered placeholders let the
    // start and end tags share one argument.
    const std::string xml = text ? fmt::format("<Settings><{0}><{1}>{2}</{1}></{0}></Settings>", section, key, *text)
                                 : std::string("<Settings/>");
    auto doc = SettingsDoc::from_xml(xml);
    EXPECT_TRUE(doc) << xml;
    return doc ? *doc : SettingsDoc{};
}

// One stored text (or an absent key) and what one field of the record reads from it.
TEST(Configuration, ReadsEveryFieldWithItsDefaultAndReading) {
    using Field = std::function<std::string(const Configuration&)>;
    // Fields of several types must fit one table, so each is wrapped in a function that returns
    // its value as text.
    const auto text = [](std::string Configuration::*field) -> Field {
        return [field](const Configuration& c) { return c.*field; };
    };
    // The auto parameter takes a pointer to a member of whatever type fmt can print. A bool prints
    // as true or false, which is why the rows for flags expect those words.
    const auto number = [](auto field) -> Field {
        return [field](const Configuration& c) { return fmt::format("{}", c.*field); };
    };
    // The entries are joined with a character that no row stores, so the expected text shows where
    // each one ends: "Title, Artist,,Album" becomes title|artist|album, lower-cased, trimmed and
    // without the empty entry.
    const Field required = [](const Configuration& c) { return nuv::domain::join_all(c.requiredfield, "|"); };
    struct Case {
        File file;
        std::string section;
        std::string key;
        std::optional<std::string> stored;  // none: the key is absent
        Field field;
        std::string expected;
    };
    const auto none = std::nullopt;
    // The number fields do not share one reading. A port out of range or absent gives 3306, but
    // one without digits gives 0. db_timeout takes the leading digits, so "10s" gives 10, while
    // sched_logcreationdays needs the whole text to be a number, so "7 days" gives 0. The flags
    // differ too: "-2x" turns length_unnecessaryzeroes on because its leading number is not zero,
    // while recyclebin_enable is off for "01" and on when absent. A password keeps its outer
    // blanks unless it is blank throughout.
    const std::vector<Case> cases = {
        {File::Main, "root", "db_server", " db.local ", text(&Configuration::db_server), "db.local"},
        {File::Main, "ROOT", "DB_SERVER", "db.local", text(&Configuration::db_server), "db.local"},
        {File::Main, "root", "db_server", none, text(&Configuration::db_server), ""},
        {File::Main, "root", "db_port", "8080", number(&Configuration::db_port), "8080"},
        {File::Main, "root", "db_port", "65535", number(&Configuration::db_port), "65535"},
        {File::Main, "root", "db_port", "70000", number(&Configuration::db_port), "3306"},
        {File::Main, "root", "db_port", "-1", number(&Configuration::db_port), "3306"},
        {File::Main, "root", "db_port", "abc", number(&Configuration::db_port), "0"},
        {File::Main, "root", "db_port", none, number(&Configuration::db_port), "3306"},
        {File::Main, "root", "db_schema", " zentaro ", text(&Configuration::db_schema), "zentaro"},
        {File::Main, "root", "db_username", " user ", text(&Configuration::db_username), "user"},
        {File::Main, "root", "db_password", " pw ", text(&Configuration::db_password), " pw "},
        {File::Main, "root", "db_password", "   ", text(&Configuration::db_password), ""},
        {File::Main, "root", "db_timeout", "0", number(&Configuration::db_timeout), "0"},
        {File::Main, "root", "db_timeout", "-5", number(&Configuration::db_timeout), "3"},
        {File::Main, "root", "db_timeout", "10s", number(&Configuration::db_timeout), "10"},
        {File::Main, "root", "db_timeout", none, number(&Configuration::db_timeout), "3"},
        {File::Main, "root", "db_prefix", " ZN ", text(&Configuration::db_prefix), "zn"},
        {File::Main, "root", "db_prefix", "\xc3\x88X", text(&Configuration::db_prefix), "\xc3\xa8x"},
        {File::Main, "root", "length_unnecessaryzeroes", "1", number(&Configuration::length_unnecessaryzeroes), "true"},
        {File::Main, "root", "length_unnecessaryzeroes", "-2x", number(&Configuration::length_unnecessaryzeroes), "true"},
        {File::Main, "root", "length_unnecessaryzeroes", "yes", number(&Configuration::length_unnecessaryzeroes), "false"},
        {File::Main, "root", "length_unnecessaryzeroes", none, number(&Configuration::length_unnecessaryzeroes), "false"},
        {File::Computer, "root", "SELECTEDLANGUAGE", " Italiano ", text(&Configuration::selected_language), "Italiano"},
        {File::Computer, "root", "SELECTEDLANGUAGE", none, text(&Configuration::selected_language), "English"},
        {File::Main, "root", "SELECTEDLANGUAGE", "Italiano", text(&Configuration::selected_language), "English"},
        {File::Main, "root", "recyclebin_enable", " 1 ", number(&Configuration::recyclebin_enable), "true"},
        {File::Main, "root", "recyclebin_enable", "01", number(&Configuration::recyclebin_enable), "false"},
        {File::Main, "root", "recyclebin_enable", "true", number(&Configuration::recyclebin_enable), "false"},
        {File::Main, "root", "recyclebin_enable", "yes", number(&Configuration::recyclebin_enable), "false"},
        {File::Main, "root", "recyclebin_enable", none, number(&Configuration::recyclebin_enable), "true"},
        {File::Main, "root", "recyclebin_days", "7", number(&Configuration::recyclebin_days), "7"},
        {File::Main, "root", "recyclebin_days", "x", number(&Configuration::recyclebin_days), "0"},
        {File::Main, "root", "recyclebin_days", none, number(&Configuration::recyclebin_days), "31"},
        {File::Main, "fingerprinting", "server", " fp:9000 ", text(&Configuration::fingerprinting_server), "fp:9000"},
        {File::Main, "code", "mode", "-3", number(&Configuration::code_mode), "-3"},
        {File::Main, "code", "mode", none, number(&Configuration::code_mode), "0"},
        {File::Main, "code", "charsnumber", "-3", number(&Configuration::code_charsnumber), "0"},
        {File::Main, "code", "charsnumber", "0", number(&Configuration::code_charsnumber), "0"},
        {File::Main, "code", "charsnumber", "8", number(&Configuration::code_charsnumber), "8"},
        {File::Main, "root", "requiredfield", "Title, Artist,,Album", required, "title|artist|album"},
        {File::Main, "root", "requiredfield", " \xc3\x88, ", required, "\xc3\xa8"},
        {File::Main, "root", "requiredfield", none, required, ""},
        {File::Computer, "general", "BroadcastAddress", " 10.x.x.255 ", text(&Configuration::broadcast_address),
         " 10.x.x.255 "},
        {File::Computer, "general", "BroadcastAddress", none, text(&Configuration::broadcast_address), "x.x.x.255"},
        {File::Main, "general", "BroadcastAddress", "10.0.0.255", text(&Configuration::broadcast_address), "x.x.x.255"},
        {File::Main, "voiceover", "extension", " .mp3 ", text(&Configuration::voiceover_extension), ".mp3"},
        {File::Main, "voiceover", "extension", none, text(&Configuration::voiceover_extension), ".wav"},
        {File::Main, "string", "type", " utf8 ", text(&Configuration::string_type), "utf8"},
        {File::Main, "root", "sched_importadvtodb", " 1 ", text(&Configuration::sched_importadvtodb), "1"},
        {File::Main, "root", "sched_logcreationdays", "+7", number(&Configuration::sched_logcreationdays), "7"},
        {File::Main, "root", "sched_logcreationdays", " -2 ", number(&Configuration::sched_logcreationdays), "-2"},
        {File::Main, "root", "sched_logcreationdays", "7 days", number(&Configuration::sched_logcreationdays), "0"},
        {File::Main, "root", "sched_logcreationdays", "99999999999999999999", number(&Configuration::sched_logcreationdays), "0"},
        {File::Main, "root", "sched_logcreationdays", none, number(&Configuration::sched_logcreationdays), "0"},
    };
    for (const auto& c : cases) {
        const SettingsDoc stored = doc_with(c.section, c.key, c.stored);
        // SELECTEDLANGUAGE and BroadcastAddress have rows for both slots. Stored in the main
        // document they still give the default, since they are read from the computer's document.
        const Configuration configuration = c.file == File::Main ? Configuration::read(stored, SettingsDoc{})
                                                                 : Configuration::read(SettingsDoc{}, stored);
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the message
        // names the key and the stored text.
        EXPECT_EQ(c.field(configuration), c.expected) << c.section << "/" << c.key << " = " << c.stored.value_or("(absent)");
    }
}

// Sections of one name are not merged. The db_server in the second root is ignored and the field
// keeps its empty default, while db_schema shows that the first root was read.
TEST(Configuration, OnlyTheFirstRootSectionCounts) {
    const auto main = SettingsDoc::from_xml(
        "<Settings><root><db_schema>first</db_schema></root><root><db_server>second</db_server></root></Settings>");
    ASSERT_TRUE(main);
    const Configuration configuration = Configuration::read(*main, SettingsDoc{});
    EXPECT_EQ(configuration.db_schema, "first");
    EXPECT_EQ(configuration.db_server, "");
}

// White space is skipped, then a sign and the digits up to the first other character are taken, so
// "-12-3" gives -12. The sign must touch its digits, hence 0 for "- 5". A value beyond 64 bits
// gives 0 and not the nearest limit: 9223372036854775807 is read in full, one more gives 0.
TEST(Configuration, LeadingNumber) {
    struct Case {
        std::string text;
        std::int64_t expected;
    };
    // Two literals are split before their digit because a hex escape takes in every hex digit that
    // follows it.
    const std::vector<Case> cases = {
        {"42", 42},         {"  42abc", 42}, {"-12-3", -12}, {"+", 0},     {"-", 0},
        {"x5", 0},          {"12.9", 12},    {"", 0},        {"   ", 0},    {"+8 ", 8},
        {"9223372036854775807", INT64_MAX},  {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", 0},          {"\xc2\xa0" "7", 7},
        {"-7", -7},         {"- 5", 0},      {"abc", 0},
        {"\xe3\x80\x80" "8", 8},  // U+3000 is white space
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::config::leading_number(c.text), c.expected) << c.text;
}

TEST(Configuration, LoadsTheMainAndTheComputersFile) {
    TempFolder folder;
    // Both files lie below the shared folder, and the third value, PC1, selects the folder the
    // computer's file is read from.
    const Folders folders{(folder / "root").string(), (folder / "shared").string(), "PC1"};
    const std::string main_file = "shared/Config/Zentaro_Configuration.xml";
    const std::string computer_file = "shared/Config/Computer/PC1/Zentaro_Configuration.xml";

    // Without the main file there is no configuration, whatever else exists.
    folder.write(computer_file, "<Settings><root><SELECTEDLANGUAGE>Italiano</SELECTEDLANGUAGE></root></Settings>");
    // The result has two layers: the outer one tells whether loading failed, the inner one whether
    // there is a configuration. A missing main file is a success without a record.
    const auto absent = Configuration::load(folders);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->has_value());

    // The computer's file from the block above is still there, so one record now takes db_server
    // from the main file and the language from the other.
    folder.write(main_file, "<Settings><root><db_server>db</db_server></root></Settings>");
    const auto both = Configuration::load(folders);
    ASSERT_TRUE(both);
    ASSERT_TRUE(both->has_value());
    EXPECT_EQ((*both)->db_server, "db");
    EXPECT_EQ((*both)->selected_language, "Italiano");

    // The computer's file is optional: without it the load succeeds and the language falls back to
    // English.
    std::filesystem::remove(folder / computer_file);
    const auto main_only = Configuration::load(folders);
    ASSERT_TRUE(main_only && main_only->has_value());
    EXPECT_EQ((*main_only)->selected_language, "English");

    // A computer's file that exists but does not parse fails the whole load, although the main
    // file is still good. It is not treated like an absent one.
    folder.write(computer_file, "<Settings></root>");
    const auto bad_computer = Configuration::load(folders);
    ASSERT_FALSE(bad_computer);
    EXPECT_EQ(bad_computer.error().kind, ConfigError::Kind::Xml);

    // A folder in the place of the main file cannot be read as a file, which gives Io and not the
    // result for a missing file. The malformed computer's file is still present, so this also
    // shows that the main file's error is the one reported.
    std::filesystem::remove(folder / main_file);
    std::filesystem::create_directories(folder / main_file);
    const auto main_is_folder = Configuration::load(folders);
    ASSERT_FALSE(main_is_folder);
    EXPECT_EQ(main_is_folder.error().kind, ConfigError::Kind::Io);
}

}  // namespace configuration_test

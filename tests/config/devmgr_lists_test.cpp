/*
 * Checks how lists of commands with their steps, and lists of schedule rows, are read from and
 * written to settings files. Reading takes a generator that supplies ids for commands without one;
 * writing takes a lookup from a step's key to a device kind, which decides the keys that are
 * written. A counting generator and a fixed table of devices stand in for both, so results repeat
 * exactly. Written files are compared byte for byte with a fixture or through a one-line
 * description. Further tests cover files that do not parse, links that lead outside the shared
 * folder, and the path of each list.
 */
#include "config/devmgr_lists.hpp"

#include "config/describe.hpp"
#include "domain/text.hpp"
#include "fixtures.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace devmgr_lists_test {

using nuv::config::ConfigError;
using nuv::config::SettingsDoc;
using nuv::config::SettingsSection;
using nuv::config::devmgr_file_path;
using nuv::testing::fixture_path;
using nuv::testing::TempFolder;
using namespace nuv::config::devmgr;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The devices of the fixtures' device file, keys compared ignoring ASCII case as the
// engine compares them.
std::optional<DeviceKind> fixture_device(std::string_view key) {
    // The keys here must be lower case, because the lookup lower-cases what it is given: GPI1 is
    // found as gpi1.
    static const std::map<std::string, DeviceKind> devices = {
        {"router", DeviceKind::VideoRouter}, {"gpi1", DeviceKind::Gpi},   {"ser", DeviceKind::Serial},
        {"proj", DeviceKind::Projector},     {"tcp", DeviceKind::TcpIp},  {"udp", DeviceKind::Udp},
        {"app", DeviceKind::Application},    {"dsp", DeviceKind::AudioProcessor},
    };
    const auto found = devices.find(nuv::domain::ascii_lower(key));
    // No result means that the device file has no such device. The writer then copies the step as
    // it was read, or drops it, instead of choosing keys by kind.
    return found != devices.end() ? std::optional(found->second) : std::nullopt;
}

// Gives NEW-1, NEW-2 and so on; mutable lets the lambda advance its own counter. Each generator
// starts again at 1, so the ids in one test do not depend on another.
NewId counting_ids() {
    return [n = 0]() mutable { return "NEW-" + std::to_string(++n); };
}

// Puts the root's name and all sections on one line, such as Settings|Tag_1{Id=A;Enabled=0}, so a
// single comparison covers names, keys and their order. A file that does not load gives its error
// as text, which then shows up in the failed comparison.
std::string describe_file(const std::filesystem::path& path) {
    const auto doc = SettingsDoc::load(path);
    return doc ? doc->root + "|" + nuv::testing::describe_sections(doc->sections()) : "error: " + doc.error().message();
}

// Reads, writes, reads and writes again. The first write may change the numbering and add an id,
// but the second must give the same bytes, so saving an unchanged list leaves the file as it is.
TEST(DevmgrCommands, FileReadAndWrittenBackRenumbersAndKeepsForeignSections) {
    TempFolder folder;
    // Works on a copy, because the write below replaces the file and the fixture has to stay as it
    // is.
    const auto path = folder.write("Tag.xml", TempFolder::read(fixture_path("devmgr/Tag.xml")));

    const CommandList list = read_commands(folder.path(), path, counting_ids());
    // Tells the caller that the list holds ids which the file does not have yet; here it is the
    // third command, which became NEW-1.
    EXPECT_TRUE(list.ids_generated);
    ASSERT_EQ(list.tags.size(), 3u);
    EXPECT_EQ(list.tags[0].id, "A1");
    EXPECT_TRUE(list.tags[0].enabled);
    ASSERT_EQ(list.tags[0].details.size(), 1u);
    // Every key is read whatever the device's kind.
    EXPECT_EQ(list.tags[0].details[0].vr_output, 9);
    EXPECT_EQ(list.tags[0].details[0].gpi_port, 3);

    const Tag& second = list.tags[1];
    EXPECT_EQ(second.id, "B2");
    EXPECT_EQ(second.description, "Luci & suono \xc3\xa8");
    EXPECT_FALSE(second.enabled);  // "True" is not "1"
    // Steps in document order; the numbers in the section names are not used.
    ASSERT_EQ(second.details.size(), 3u);
    EXPECT_EQ(second.details[0].key, "gpi1");
    EXPECT_EQ(second.details[1].key, "OLDBOX");
    // raw keeps the pairs as they were read, in their order and with keys nobody knows. The table
    // of devices has no OLDBOX, so this is what the writer has to go by for the step.
    EXPECT_EQ(second.details[1].raw, (Pairs{{"Key", "OLDBOX"}, {"Enabled", "1"}, {"Custom_Thing", "x < y"}}));
    EXPECT_EQ(second.details[2].serial_mode, "BYTE");

    EXPECT_EQ(list.tags[2].id, "NEW-1");
    EXPECT_EQ(list.tags[2].details.size(), 2u);

    // The generated id is written like one that was read, which is why the second read finds an id
    // for every command.
    ASSERT_TRUE(write_commands(folder.path(), path, list.tags, fixture_device));
    const std::string expected = TempFolder::read(fixture_path("devmgr/Tag.expected.xml"));
    EXPECT_EQ(TempFolder::read(path), expected);

    // The written file reads back to the same commands, without new ids, and writes the
    // same bytes again.
    const CommandList again = read_commands(folder.path(), path, [] {
        ADD_FAILURE() << "every command has an id";
        return std::string();
    });
    EXPECT_FALSE(again.ids_generated);
    ASSERT_EQ(again.tags.size(), 3u);
    EXPECT_EQ(again.tags[2].id, "NEW-1");
    ASSERT_TRUE(write_commands(folder.path(), path, again.tags, fixture_device));
    EXPECT_EQ(TempFolder::read(path), expected);
}

// Each row goes through read_detail as one section. Keys match whatever their ASCII case, and the
// expected step is the set of defaults with the changes a row names.
TEST(DevmgrCommands, StepKeysReadWithTheirDefaults) {
    struct Case {
        Pairs pairs;
        TagDetail expected;
    };
    // A step read without keys is not the same as a plain TagDetail: the router's input, output
    // and playout channel are 1 and the serial mode is BYTE. Those values are put in here, once
    // for all rows.
    TagDetail defaults;
    defaults.vr_input = 1;
    defaults.vr_output = 1;
    defaults.vr_playout_channel = 1;
    defaults.serial_mode = "BYTE";
    const auto with = [&](auto change) {
        TagDetail detail = defaults;
        change(detail);
        return detail;
    };
    // Enabled holds for the text 1 alone, so True, yes and a 1 after a blank all leave the step
    // off. Numbers skip leading blanks and stop at the first other character, so "  12abc" gives
    // 12. A key that is present without digits gives 0, and a negative channel is kept.
    const std::vector<Case> cases = {
        {{}, defaults},
        {{{"enabled", "1"}}, with([](TagDetail& d) { d.enabled = true; })},
        {{{"Enabled", "True"}}, defaults},
        {{{"Enabled", "yes"}}, defaults},
        {{{"Enabled", " 1"}}, defaults},
        {{{"VIDEOROUTER_INPUT", "  12abc"}, {"Gpi_Port", "x"}, {"Source_Channel", "-3"}},
         with([](TagDetail& d) { d.vr_input = 12, d.gpi_port = 0, d.source_channel = -3; })},
        {{{"Serial_Mode", "HEX"}, {"VideoRouter_PlayoutAssignment", "1"}},
         with([](TagDetail& d) { d.serial_mode = "HEX", d.vr_playout_assignment = true; })},
        {{{"AudioProcessor_Param", "VOLUME"}, {"AudioProcessor_Value", "80"}, {"Projector_Param", "MACRO"},
          {"Projector_Value", "3D_FLAT"}, {"Application_Arguments", "-x"}, {"TcpIp_Command", "T"},
          {"Udp_Command", "U"}, {"Gpi_HoldFor", "500"}},
         with([](TagDetail& d) {
             d.processor_param = "VOLUME", d.processor_value = "80", d.projector_param = "MACRO";
             d.projector_value = "3D_FLAT", d.application_arguments = "-x", d.tcpip_command = "T";
             d.udp_command = "U", d.gpi_hold_for = 500;
         })},
    };
    for (const auto& c : cases) {
        TagDetail expected = c.expected;
        // raw takes part in the comparison and should be a copy of the pairs, so it is filled in
        // here instead of being repeated in each row.
        expected.raw = c.pairs;
        EXPECT_EQ(read_detail(SettingsSection{"Details_1_Tag_1", c.pairs}), expected)
            << nuv::testing::describe_sections({{"", c.pairs}});
    }
}

// Writes one command with one step per row and compares the whole file, so a missing key, an extra
// key and a changed order all show up.
TEST(DevmgrCommands, StepsWriteTheKeysOfTheirDeviceKind) {
    struct Case {
        TagDetail detail;
        std::string written;  // the step's section, or nothing when it is dropped
    };
    // Fills in values for all kinds of device at once. Whatever appears in the written section was
    // therefore chosen by the kind, and a key of another kind would be seen at once. The source
    // mode is left empty, and rows that need one set it.
    const auto step = [](std::string key, auto change) {
        TagDetail detail;
        detail.enabled = true;
        detail.key = std::move(key);
        detail.source_channel = 4;
        detail.vr_mode = "A";
        detail.vr_input = 2;
        detail.vr_output = 3;
        detail.vr_playout_machine = "PC9";
        detail.gpi_mode = "BYTE";
        detail.gpi_port = 1;
        detail.gpi_value = 255;
        detail.serial_mode = "ASC";
        detail.serial_command = "PLAY";
        detail.tcpip_command = "tcp";
        detail.udp_command = "udp";
        detail.application_arguments = "--go";
        detail.processor_param = "MUTE";
        detail.processor_value = "1";
        detail.projector_param = "DOUSER";
        detail.projector_value = "0";
        change(detail);
        return detail;
    };
    const auto same = [](TagDetail&) {};
    // Some keys depend on other values. The source channel is written for the mode PLAYOUT and the
    // machine for EDIT; without a mode the channel 4 stays out, and "playout" in lower case writes
    // the mode alone. The machine and channel of a playout assignment appear only when the
    // assignment is on, and then the channel is written even as 0. Gpi_HoldFor is left out until
    // it is set, and an empty serial mode has no key.
    const std::vector<Case> cases = {
        {step("ROUTER", same), "Details_1_Tag_1{Enabled=1;Key=ROUTER;VideoRouter_Mode=A;"
                               "VideoRouter_Input=2;VideoRouter_Output=3}"},
        // Preset mode has no output; only "P" exactly.
        {step("router", [](TagDetail& d) { d.vr_mode = "P"; }),
         "Details_1_Tag_1{Enabled=1;Key=router;VideoRouter_Mode=P;VideoRouter_Input=2}"},
        {step("router", [](TagDetail& d) { d.vr_mode = "p"; }),
         "Details_1_Tag_1{Enabled=1;Key=router;VideoRouter_Mode=p;VideoRouter_Input=2;"
         "VideoRouter_Output=3}"},
        {step("router", [](TagDetail& d) { d.vr_playout_assignment = true, d.source_mode = "PLAYOUT"; }),
         "Details_1_Tag_1{Enabled=1;Key=router;Source_Mode=PLAYOUT;Source_Channel=4;"
         "VideoRouter_Mode=A;VideoRouter_Input=2;VideoRouter_Output=3;VideoRouter_PlayoutAssignment=1;"
         "VideoRouter_PlayoutAssignment_Machine=PC9;VideoRouter_PlayoutAssignment_Channel=0}"},
        {step("GPI1", [](TagDetail& d) { d.source_mode = "EDIT", d.source_machine = "ED1"; }),
         "Details_1_Tag_1{Enabled=1;Key=GPI1;Source_Mode=EDIT;Source_Machine=ED1;Gpi_Mode=BYTE;Gpi_Port=1;"
         "Gpi_Value=255}"},
        {step("gpi1", [](TagDetail& d) { d.gpi_hold_for = 600000, d.source_mode = "playout"; }),
         "Details_1_Tag_1{Enabled=1;Key=gpi1;Source_Mode=playout;Gpi_Mode=BYTE;Gpi_Port=1;Gpi_Value=255;"
         "Gpi_HoldFor=600000}"},
        {step("ser", [](TagDetail& d) { d.serial_mode.clear(), d.enabled = false; }),
         "Details_1_Tag_1{Enabled=0;Key=ser;Serial_Command=PLAY}"},
        {step("tcp", same), "Details_1_Tag_1{Enabled=1;Key=tcp;TcpIp_Command=tcp}"},
        {step("udp", same), "Details_1_Tag_1{Enabled=1;Key=udp;Udp_Command=udp}"},
        {step("app", same), "Details_1_Tag_1{Enabled=1;Key=app;Application_Arguments=--go}"},
        {step("dsp", same),
         "Details_1_Tag_1{Enabled=1;Key=dsp;AudioProcessor_Param=MUTE;AudioProcessor_Value=1}"},
        {step("proj", same),
         "Details_1_Tag_1{Enabled=1;Key=proj;Projector_Param=DOUSER;Projector_Value=0}"},
        // A device the device file does not have: written back as read, dropped when
        // nothing was read.
        {step("gone", [](TagDetail& d) { d.raw = {{"Key", "gone"}, {"Extra", "1"}}; }),
         "Details_1_Tag_1{Key=gone;Extra=1}"},
        {step("gone", same), ""},
    };
    TempFolder folder;
    const auto path = folder / "Routing.xml";
    // The same file is written again for each row. Sections left over from the row before would
    // appear in the description, so this also checks that a write replaces the old commands and
    // steps.
    for (const auto& c : cases) {
        Tag tag;
        tag.id = "T";
        tag.execute_tag = "X";
        tag.details = {c.detail};
        ASSERT_TRUE(write_commands(folder.path(), path, {tag}, fixture_device));
        // The command itself is written even when its only step is dropped, so an empty
        // expectation leaves just this section.
        const std::string tag_section = "Settings|Tag_1{Id=T;Enabled=0;ExecuteTag=X}";
        EXPECT_EQ(describe_file(path), c.written.empty() ? tag_section : tag_section + "|" + c.written) << c.written;
    }
}

// The middle step names an unknown device and has nothing read to fall back on, so it is dropped.
// The third step still becomes Details_3: its number is its place in the list, not a count of the
// steps written.
TEST(DevmgrCommands, SkippedStepsKeepTheirNumbers) {
    TempFolder folder;
    const auto path = folder / "Tag.xml";
    Tag tag;
    tag.details.resize(3);
    tag.details[0].key = "ROUTER";
    tag.details[1].key = "unknown";
    tag.details[2].key = "app";
    // The empty command in front makes the tested one Tag_2, so the names show the command's place
    // as well as the step's.
    ASSERT_TRUE(write_commands(folder.path(), path, {Tag{}, tag}, fixture_device));
    const auto doc = SettingsDoc::load(path);
    ASSERT_TRUE(doc);
    std::vector<std::string> names;
    for (const auto& section : doc->sections()) names.push_back(section.name());
    EXPECT_EQ(names, (std::vector<std::string>{"Tag_1", "Tag_2", "Details_1_Tag_2", "Details_3_Tag_2"}));
}

TEST(DevmgrCommands, SectionNamesMatchAsTheSettingsDocumentsDo) {
    TempFolder folder;
    // Details_1_Tag_11 is a step of Tag_11, not of Tag_1; the lower-case section belongs to
    // no command, stays, and takes the keys of the step Details_1_Tag_1 when it is written.
    const auto path = folder.write("Tag.xml",
                                   "<Settings><Tag_1><Id>a</Id></Tag_1><Details_1_Tag_11><Key>x</Key></Details_1_Tag_11>"
                                   "<details_1_tag_1><Own>1</Own></details_1_tag_1></Settings>");
    // Reading compares section names byte for byte, so details_1_tag_1 is no step of Tag_1 and the
    // command comes back without any.
    const CommandList list = read_commands(folder.path(), path, counting_ids());
    ASSERT_EQ(list.tags.size(), 1u);
    EXPECT_TRUE(list.tags[0].details.empty());

    Tag tag;
    tag.id = "a";
    tag.details.resize(1);
    tag.details[0].key = "app";
    ASSERT_TRUE(write_commands(folder.path(), path, {tag}, fixture_device));
    // Writing finds the section whatever its case: it keeps its name, its place and its own key
    // and gains Enabled and Key. The old Tag_1 and the step Details_1_Tag_11 are removed, and the
    // new Tag_1 follows what was kept.
    EXPECT_EQ(describe_file(path), "Settings|details_1_tag_1{Own=1;Enabled=0;Key=app}"
                                   "|Tag_1{Id=a;Enabled=0}");
}

// A step section belongs to every command whose name ends the step's name after a '_',
// names compared byte for byte; commands of one name share their steps.
TEST(DevmgrCommands, StepsBelongToEachCommandTheirNameEndsWith) {
    TempFolder folder;
    const auto path = folder.write("Tag.xml",
                                   "<Settings><Tag_1><Id>a</Id></Tag_1><Tag_11><Id>b</Id></Tag_11>"
                                   "<Tag_x_Tag_1><Id>c</Id></Tag_x_Tag_1><Tag_1><Id>d</Id></Tag_1>"
                                   "<Details_1_Tag_1><Key>one</Key></Details_1_Tag_1>"
                                   "<Details_1_Tag_11><Key>eleven</Key></Details_1_Tag_11>"
                                   "<Details_Tag_1><Key>no number</Key></Details_Tag_1>"
                                   "<Details_2_Tag_x_Tag_1><Key>both</Key></Details_2_Tag_x_Tag_1>"
                                   "<Details_3_tag_1><Key>lower case</Key></Details_3_tag_1>"
                                   "<Details_4_XTag_1><Key>no separator</Key></Details_4_XTag_1>"
                                   "<Tag_1_Details_5_Tag_1><Key>a command</Key></Tag_1_Details_5_Tag_1>"
                                   "</Settings>");
    // Two commands are called Tag_1 and get the same steps. Details_2_Tag_x_Tag_1 ends in _Tag_1
    // and also in _Tag_x_Tag_1, so its step goes to a, c and d. Details_Tag_1 counts without a
    // number. The lower-case name and the one ending in XTag_1 match no command.
    // Tag_1_Details_5_Tag_1 begins like a command and is read as one, which gives it the id NEW-1
    // and no steps.
    const CommandList list = read_commands(folder.path(), path, counting_ids());
    std::vector<std::string> steps;
    for (const Tag& tag : list.tags) {
        // Turns each command into its id and the keys of its steps, such as "b: eleven", so one
        // comparison shows which steps it has, how often and in what order.
        std::string keys = tag.id + ":";
        for (const TagDetail& detail : tag.details) keys += " " + detail.key;
        steps.push_back(keys);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"a: one no number both", "b: eleven", "c: both",
                                               "d: one no number both", "NEW-1:"}));
}

// A damaged file reads as an empty list, so saving that list again would wipe out what the file
// still holds. The write therefore has to fail with Xml and leave every byte in place, for
// commands and for schedules alike.
TEST(DevmgrCommands, UnreadableFileReadsEmptyAndIsNeverOverwritten) {
    const std::vector<std::string> damaged = {
        "<Settings><Tag_1><Id>A</Id></Tag_2></Settings>",        // end tag of another element
        "<Settings><Tag_1><Id>&bogus;</Id></Tag_1></Settings>",  // an unknown entity in a value
        "<Settings><Tag_1><Id",                                  // cut short inside a tag
    };
    Tag tag;
    tag.id = "NEW";
    for (const auto& bytes : damaged) {
        TempFolder folder;
        const auto commands = folder.write("Tag.xml", bytes);
        const auto schedule = folder.write("PC1/Schedule.xml", bytes);

        const CommandList list = read_commands(folder.path(), commands, counting_ids());
        EXPECT_TRUE(list.tags.empty()) << bytes;
        // No id was made up, so a caller that saves after new ids has no reason to write here.
        EXPECT_FALSE(list.ids_generated);
        EXPECT_TRUE(read_schedule(folder.path(), schedule).empty());

        const auto written = write_commands(folder.path(), commands, {tag}, fixture_device);
        ASSERT_FALSE(written) << bytes;
        EXPECT_EQ(written.error().kind, ConfigError::Kind::Xml);
        EXPECT_EQ(TempFolder::read(commands), bytes);

        const auto saved = write_schedule(folder.path(), schedule, {ScheduleRow{}});
        ASSERT_FALSE(saved) << bytes;
        EXPECT_EQ(saved.error().kind, ConfigError::Kind::Xml);
        EXPECT_EQ(TempFolder::read(schedule), bytes);
        // Two entries belong at the top of the folder, Tag.xml and PC1; a third would be a file
        // left behind by the refused writes. The iterator does not go down into PC1.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2) << "no temporary left";
    }

    // A path that cannot be read at all (here a folder) is an operating-system error.
    TempFolder folder;
    std::filesystem::create_directories(folder / "Tag.xml");
    const auto written = write_commands(folder.path(), folder / "Tag.xml", {tag}, fixture_device);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ConfigError::Kind::Io);
    // The refused write must not have put a file in the place of the folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Tag.xml"));
}

// A missing file counts as an empty list, unlike a damaged one: reading it gives nothing and
// writing creates it.
TEST(DevmgrCommands, MissingFilesStartEmpty) {
    TempFolder folder;
    Tag tag;
    tag.id = "A";
    // The DeviceManager folder does not exist yet either, so the write has to create the folders
    // on the way to the file.
    ASSERT_TRUE(write_commands(folder.path(), folder / "DeviceManager/Tag.xml", {tag}, fixture_device));
    EXPECT_EQ(describe_file(folder / "DeviceManager/Tag.xml"), "Settings|Tag_1{Id=A;Enabled=0}");
    ScheduleRow row;
    row.hour = 93000;
    ASSERT_TRUE(write_schedule(folder.path(), folder / "DeviceManager/PC1/Schedule-2.xml", {row}));
    // The row's texts are empty and get no key, while Enabled is written even when it is off.
    EXPECT_EQ(describe_file(folder / "DeviceManager/PC1/Schedule-2.xml"),
              "Settings|Row1{Enabled=0;Hour=93000}");
    EXPECT_TRUE(read_commands(folder.path(), folder / "none.xml", counting_ids()).tags.empty());
    EXPECT_TRUE(read_schedule(folder.path(), folder / "none.xml").empty());
}

// Rows are compared as whole records, then written and compared with a fixture, and read once more
// to show that nothing changes on the way back.
TEST(DevmgrSchedule, FileReadAndWrittenBackPadsAndRenumbersRows) {
    TempFolder folder;
    const auto path = folder.write("Schedule.xml", TempFolder::read(fixture_path("devmgr/Schedule.xml")));
    const std::vector<ScheduleRow> rows = read_schedule(folder.path(), path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (ScheduleRow{"R1", true, "Mattino", "1010000", "20240101", "20241231", 83000, "A1+B2",
                                    "Studio 1 in onda+Luci"}));
    // Padded by characters, not bytes; "12:30" reads as its leading digits.
    EXPECT_EQ(rows[1], (ScheduleRow{"R2", false, "", "\xc3\xa0\xc3\xa9" "00000", "", "", 12, "", ""}));
    // A text longer than seven characters is not cut, and a negative hour is kept as it was read.
    EXPECT_EQ(rows[2], (ScheduleRow{"", false, "", "111110000", "", "", -5, "", "x"}));
    EXPECT_EQ(rows[3], (ScheduleRow{"", false, "Vuota", "0000000", "", "", 0, "", ""}));

    ASSERT_TRUE(write_schedule(folder.path(), path, rows));
    EXPECT_EQ(TempFolder::read(path), TempFolder::read(fixture_path("devmgr/Schedule.expected.xml")));
    // The padded texts are now in the file, and reading them again must not make them longer.
    EXPECT_EQ(read_schedule(folder.path(), path), rows);
}

TEST(DevmgrSchedule, CommandListOfTheDefaultCommandsFile) {
    TempFolder folder;
    folder.write("Config/DeviceManager/Tag.xml",
                 "<Settings><Options><Id>no</Id></Options><Tag_2><Description>Senza id</Description></Tag_2>"
                 "<Details_1_Tag_2><Id>no</Id></Details_1_Tag_2><tag_3><Id>no</Id></tag_3>"
                 "<Tag_1><ID>A1</ID><DESCRIPTION>Primo</DESCRIPTION></Tag_1></Settings>");
    folder.write("Config/DeviceManager/Tag-2.xml", "<Settings><Tag_1><Id>other</Id></Tag_1></Settings>");
    // Each pair is an id and a description, in document order, so Tag_2 comes before Tag_1. A
    // missing id stays empty here and none is generated. Options, the step section and tag_3 are
    // not commands, though the keys inside a command match whatever their case. Tag-2.xml is not
    // the default file, so its command does not appear.
    EXPECT_EQ(read_tag_ids(folder.path()), (Pairs{{"", "Senza id"}, {"A1", "Primo"}}));
    EXPECT_TRUE(read_tag_ids(folder / "missing").empty());
}

// Config/DeviceManager, or an instance's folder in it, swapped for a link to a folder outside:
// nothing there is read as a list or a command, and the writes are refused, leaving the files
// outside as they were.
TEST(DevmgrFiles, ALinkPlantedInTheDeviceManagerFolderReachesNothingOutside) {
    const std::string outside_tags = "<Settings><Tag_1><Id>fuori</Id></Tag_1></Settings>";
    const std::string outside_rows = "<Settings><Row1><Hour>1</Hour></Row1></Settings>";
    // The link stands in for the whole device manager folder or for the folder of one computer. In
    // the second case Tag.xml lies beside the link and not behind it, so the commands are checked
    // for the first case alone.
    for (const std::string link : {"Config/DeviceManager", "Config/DeviceManager/PC1"}) {
        TempFolder shared;
        TempFolder outside;
        outside.write("Tag.xml", outside_tags);
        outside.write("PC1/Schedule.xml", outside_rows);
        // The schedule is placed at two levels because the links end at different depths. Through
        // the first link the path ends at PC1/Schedule.xml outside, through the second at
        // Schedule.xml. Either way a read that followed the link would find a row.
        outside.write("Schedule.xml", outside_rows);
        // Only the parent is created, because create_symlink fails when its own name already
        // exists.
        std::filesystem::create_directories((shared / link).parent_path());
        std::filesystem::create_symlink(outside.path(), shared / link);
        // The path is still given although a link stands on the way, so it is the reads and writes
        // that have to turn it down.
        const std::filesystem::path tags = *devmgr_file_path(shared.path(), DevListKind::Commands, {"PC1", ""});
        const std::filesystem::path rows = *devmgr_file_path(shared.path(), DevListKind::Schedule, {"PC1", ""});
        EXPECT_TRUE(read_schedule(shared.path(), rows).empty()) << link;
        EXPECT_FALSE(write_schedule(shared.path(), rows, {ScheduleRow{}})) << link;
        if (link == "Config/DeviceManager") {
            EXPECT_TRUE(read_commands(shared.path(), tags, counting_ids()).tags.empty());
            EXPECT_TRUE(read_tag_ids(shared.path()).empty());
            EXPECT_FALSE(write_commands(shared.path(), tags, {Tag{}}, fixture_device));
        }
        // A failed result is not enough: the files are compared as well, so a write that changed
        // something before failing would be noticed.
        EXPECT_EQ(TempFolder::read(outside / "Tag.xml"), outside_tags) << link;
        EXPECT_EQ(TempFolder::read(outside / "PC1/Schedule.xml"), outside_rows) << link;
        EXPECT_EQ(TempFolder::read(outside / "Schedule.xml"), outside_rows) << link;
    }
}

TEST(DevmgrFiles, PathsOfTheLists) {
    struct Case {
        DevListKind kind;
        DevManagerRef manager;
        std::optional<std::filesystem::path> path;
    };
    const std::string base = "/srv/shared/Config/DeviceManager/";
    // Lists of commands lie above the computers' folders, so their path leaves the computer out
    // and it may be empty. Routing and schedule lists lie in the computer's folder and need its
    // name. A suffix follows the stem after a dash, and both names keep their case: pc1 and B give
    // pc1/Routing-B.xml.
    const std::vector<Case> cases = {
        {DevListKind::Commands, {"PC1", ""}, base + "Tag.xml"},
        {DevListKind::Commands, {"PC1", "2"}, base + "Tag-2.xml"},
        {DevListKind::Commands, {"", ""}, base + "Tag.xml"},
        {DevListKind::Routing, {"PC1", ""}, base + "PC1/Routing.xml"},
        {DevListKind::Routing, {"pc1", "B"}, base + "pc1/Routing-B.xml"},
        {DevListKind::Schedule, {"PC1", "2"}, base + "PC1/Schedule-2.xml"},
        // Names that would leave the folder are refused, not repaired.
        {DevListKind::Routing, {"", ""}, std::nullopt},
        {DevListKind::Routing, {"..", ""}, std::nullopt},
        {DevListKind::Schedule, {"PC1", "/../../x"}, std::nullopt},
        {DevListKind::Commands, {"", "a\\b"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(devmgr_file_path("/srv/shared", c.kind, c.manager), c.path) << c.manager.computer << c.manager.suffix;
}

}  // namespace devmgr_lists_test

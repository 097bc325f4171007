// The events files and the data documents: their paths, the automations list, and the
// removal of events files in a temporary shared folder.
#include "engine/site/events_files.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::engine;
using namespace nuv::testing::site;
using nuv::catalog::EventsFileRef;
using nuv::catalog::LogEntry;
using nuv::testing::TempFolder;
namespace file_ref = nuv::catalog::file_ref;

// Follows events files from a database reference to the disk. A deleted record's EventsFileRef
// becomes an EventsFileTarget, events_file_path turns that into a path below the site's shared
// folder or into nullopt when a piece is no plain name, and remove_events_file deletes the files
// and returns log lines. save_events_file writes an element's events as a settings document, or
// removes the file when there are none. Failures are handed back as values, so the tests compare
// whole lists of lines and whole file contents.
TEST(EventsFiles, PathsFollowTheDataFolderScheme) {
    const Site site = site_at("/srv/shared", std::nullopt);
    using namespace events_target;
    struct Case {
        EventsFileTarget target;
        std::optional<fs::path> path;
    };
    // An empty channel drops its folder level, but an empty table, folder or file name gives no
    // path. A document named ".." is accepted because the extension makes it "...xml", a plain
    // name, while ".." as a table would be a folder step. Backslashes and "C:" are refused even
    // where the file system allows them. The explicit length 3 keeps the zero byte inside the
    // string. A Path target may carry a full folder path, but its second piece must be one plain
    // name.
    const std::vector<Case> cases = {
        {Element{"zn_songs", "RDX", 42}, "/srv/shared/Data/RDX/Events/zn_songs/42.xml"},
        {Element{"zn_songs", "", 42}, "/srv/shared/Data/Events/zn_songs/42.xml"},
        {Element{"zn_clips", "TV1", -7}, "/srv/shared/Data/TV1/Events/zn_clips/-7.xml"},
        {Document{"RDX", "Clocks", "Morning show"}, "/srv/shared/Data/RDX/Clocks/Morning show.xml"},
        {Document{"", "Template", "Week"}, "/srv/shared/Data/Template/Week.xml"},
        {Document{"RDX", "Playlist", ".."}, "/srv/shared/Data/RDX/Playlist/...xml"},
        {Path{"/srv/media/METADATA", "cover.jpg"}, "/srv/media/METADATA/cover.jpg"},
        // Pieces from the database that could leave their folder give no path.
        {Element{"..", "RDX", 1}, std::nullopt},
        {Element{"zn_songs", "../..", 1}, std::nullopt},
        {Element{"", "RDX", 1}, std::nullopt},
        {Document{"RDX", "Playlist", "../../../etc/passwd"}, std::nullopt},
        {Document{"RDX", "Playlist", "a\\b"}, std::nullopt},
        {Document{"RDX", "", "name"}, std::nullopt},
        {Document{"C:", "Playlist", "name"}, std::nullopt},
        {Document{"RDX", "Playlist", std::string("a\0b", 3)}, std::nullopt},
        {Path{"/srv/media/METADATA", "../secret.jpg"}, std::nullopt},
        {Path{"/srv/media/METADATA", ""}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(events_file_path(site, c.target), c.path) << c.path.value_or("(none)");

    // The list sits in a folder named after its kind, under the same channel rule: an empty
    // channel leaves its level out, and a piece that is no plain name gives nullopt.
    EXPECT_EQ(events_list_path(site, "RDX", "Automations"),
              fs::path("/srv/shared/Data/RDX/Events/Automations/List.xml"));
    EXPECT_EQ(events_list_path(site, "", "Automations"), fs::path("/srv/shared/Data/Events/Automations/List.xml"));
    EXPECT_EQ(events_list_path(site, "RDX", ".."), std::nullopt);
    EXPECT_EQ(events_list_path(site, "R/X", "Automations"), std::nullopt);
}

// The three kinds of reference map one to one onto targets, with order and values kept. The
// trailing backslash of the media folder passes through unchanged, as this step does not clean
// paths.
TEST(EventsFiles, DeletedRecordsFilesBecomeTargets) {
    const std::vector<EventsFileRef> files = {
        file_ref::Path{"/srv/media/METADATA\\", "cover.jpg"},
        file_ref::ElementEvents{"zn_songs", "CMN", 5},
        file_ref::NamedList{"RDX", "Compositions", "Intro"},
    };
    const std::vector<EventsFileTarget> expected = {
        events_target::Path{"/srv/media/METADATA\\", "cover.jpg"},
        events_target::Element{"zn_songs", "CMN", 5},
        events_target::Document{"RDX", "Compositions", "Intro"},
    };
    EXPECT_EQ(events_file_targets(files), expected);
    const Site site = site_at("/srv/shared", std::nullopt);
    // The single conversion must agree with the list form, and its result must be ready for
    // events_file_path.
    EXPECT_EQ(events_file_path(site, events_file_target(files[2])),
              fs::path("/srv/shared/Data/RDX/Compositions/Intro.xml"));
}

TEST(EventsFiles, AutomationsListDocument) {
    TempFolder shared;
    const Site site = site_at(shared.path(), std::nullopt);
    const std::optional<fs::path> path = events_list_path(site, "RDX", "Automations");
    ASSERT_TRUE(path);
    // Rows are numbered by position from 1, whatever the ids are: id -2 becomes Row2. The names
    // hold characters that XML must escape.
    const std::vector<AutomationListItem> automations = {{7, "Jingle & Co"}, {-2, "Spot <1>"}};
    // Nothing has made the folders below the shared folder yet, so the save has to create them.
    ASSERT_TRUE(build_automations_list(automations).save(*path));
    EXPECT_EQ(TempFolder::read(*path),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>"
              "\r\n   <Row1>\r\n      <ID>7</ID>\r\n      <Name>Jingle &amp; Co</Name>\r\n   </Row1>"
              "\r\n   <Row2>\r\n      <ID>-2</ID>\r\n      <Name>Spot &lt;1&gt;</Name>\r\n   </Row2>"
              "\r\n</Settings>");
    // Without automations the document still has its root element, so it is an empty list and not
    // a missing one.
    const nuv::config::SettingsDoc empty = build_automations_list({});
    EXPECT_EQ(empty.root, "Settings");
    EXPECT_TRUE(empty.sections().empty());
}

// An element's removal is announced before it is tried, so its line appears even if the file is
// absent. Documents and paths stay silent unless the removal fails or is refused. The twelve
// targets therefore give ten lines: eight from the six elements, since two of them also fail, and
// one each from the refused path and document.
TEST(EventsFiles, RemovalLinesInOrderAndNothingOutsideItsFolder) {
    TempFolder shared;
    const Site site = site_at(shared.path(), std::nullopt);
    const std::string root = shared.path().string();
    const fs::path songs = shared.write("Data/RDX/Events/zn_songs/1.xml", "x");
    const fs::path common = shared.write("Data/Events/zn_songs/2.xml", "x");
    const fs::path clock = shared.write("Data/RDX/Clocks/Morning.xml", "x");
    const fs::path image = shared.write("media/METADATA/cover.jpg", "x");
    // Both secret files lie exactly where the refused names would lead. From Data/RDX/Clocks,
    // three steps up reach the shared folder, and "media/secret" then names the second one. A
    // removal that followed the names would be seen at the end.
    const fs::path secret = shared.write("media/secret.jpg", "x");
    const fs::path secret_document = shared.write("media/secret.xml", "x");
    // Writing "inside" turns 3.xml into a folder, which the removal must report and leave alone.
    const fs::path kept = shared.write("Data/RDX/Events/zn_clips/3.xml/inside", "x");  // a folder where a file belongs
    // With a file in place of the channel folder, nothing can exist below it. The removal treats
    // this like an absent file and adds no error line.
    shared.write("Data/TV1", "a file where a folder belongs");
    using namespace events_target;
    // The order matters, because the returned lines must follow it and one target that fails must
    // not stop those after it.
    const std::vector<EventsFileTarget> targets = {
        Element{"zn_clips", "RDX", 3},
        Element{"zn_songs", "RDX", 1},
        Element{"zn_songs", "", 2},
        Element{"zn_songs", "RDX", 99},
        Element{"zn_songs", "TV1", 4},
        Document{"RDX", "Clocks", "Morning"},
        Document{"RDX", "Clocks", "Missing"},
        Path{shared / "media" / "METADATA", "cover.jpg"},
        Path{shared / "media" / "METADATA", "gone.jpg"},
        Path{shared / "media" / "METADATA", "../secret.jpg"},
        Element{"..", "RDX", 5},
        Document{"RDX", "Clocks", "../../../media/secret"},
    };
    // The refusal shows the joined path as spelled, with its ".." steps, so the log tells which
    // stored value was at fault.
    const std::string refused = " : not a plain file or folder name";
    // An element's lines carry its channel. Lines for documents and paths have an empty one, even
    // when the document names RDX.
    const std::vector<LogEntry> expected = {
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/zn_clips/3.xml", 0},
        {"RDX", "Remove not executed : " + root + "/Data/RDX/Events/zn_clips/3.xml : Is a directory", 8},
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/zn_songs/1.xml", 0},
        {"", "Remove file Events : " + root + "/Data/Events/zn_songs/2.xml", 0},
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/zn_songs/99.xml", 0},
        {"TV1", "Remove file Events : " + root + "/Data/TV1/Events/zn_songs/4.xml", 0},
        {"", "Remove not executed : " + root + "/media/METADATA/../secret.jpg" + refused, 8},
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/../5.xml", 0},
        {"RDX", "Remove not executed : " + root + "/Data/RDX/Events/../5.xml" + refused, 8},
        {"", "Remove not executed : " + root + "/Data/RDX/Clocks/../../../media/secret.xml" + refused, 8},
    };
    EXPECT_EQ(remove_events_file(site, targets), expected);
    // The common file shows that an element without a channel is removed from Data/Events. The
    // clock and the image are gone too, although no line mentions them.
    for (const fs::path& removed : {songs, common, clock, image}) EXPECT_FALSE(fs::exists(removed)) << removed;
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(secret));
    EXPECT_TRUE(fs::exists(secret_document));
    EXPECT_TRUE(remove_events_file(site, {}).empty());
}

TEST(EventsFiles, SavingAnElementsEventsFile) {
    TempFolder shared;
    const Site site = site_at(shared.path(), std::nullopt);
    const std::string path = (shared.path() / "Data" / "RDX" / "Events" / "zn_songs" / "5.xml").string();
    nuv::catalog::ElementEvent shown;
    shown.item = "logo";
    shown.param = "<p a=\"1\"/>";
    shown.type = 3;
    shown.start = 1000;
    shown.end = 6000;
    shown.duration = 5000;
    shown.enable = true;
    // The copy keeps the times, type and parameter of the first event, so the two sections differ
    // just in the fields set below.
    nuv::catalog::ElementEvent hidden = shown;
    hidden.item = "coda";
    hidden.enable = false;
    hidden.hide = true;
    hidden.loop = true;
    hidden.segment = 2;
    hidden.x = -4;
    // The position in this list gives the section number, starting at Graphic-1.
    const std::vector<nuv::catalog::ElementEvent> events = {shown, hidden};

    // Flags are written as 1 or 0 and unset numbers as 0. The description and parameter are
    // escaped, so the stored "<p a=...>" is text within Param and not a nested element.
    const EventsFileSaved saved = save_events_file(site, "zn_songs", 5, "RDX", "Brano & co", events);
    EXPECT_EQ(saved.lines, (std::vector<LogEntry>{{"RDX", "Begin save file Events " + path, 0},
                                                  {"RDX", "End save file Events " + path, 0}}));
    EXPECT_TRUE(saved.failures.empty());
    // An event that is not hidden has no Hide value at all; a disabled one writes Enable 0.
    EXPECT_EQ(TempFolder::read(path),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n"
              "   <GENERAL>\r\n      <Description>Brano &amp; co</Description>\r\n   </GENERAL>\r\n"
              "   <Graphic-1>\r\n      <Enable>1</Enable>\r\n      <Segment>0</Segment>\r\n      <Name>logo</Name>\r\n"
              "      <Destination>0</Destination>\r\n      <Reference>0</Reference>\r\n      <Start>1000</Start>\r\n"
              "      <End>6000</End>\r\n      <Duration>5000</Duration>\r\n      <Entry>0</Entry>\r\n"
              "      <Exit>0</Exit>\r\n      <Show>0</Show>\r\n      <Loop>0</Loop>\r\n      <Type>3</Type>\r\n"
              "      <PosX>0</PosX>\r\n      <PosY>0</PosY>\r\n      <Param>&lt;p a=\"1\"/&gt;</Param>\r\n   </Graphic-1>\r\n"
              "   <Graphic-2>\r\n      <Enable>0</Enable>\r\n      <Hide>1</Hide>\r\n      <Segment>2</Segment>\r\n"
              "      <Name>coda</Name>\r\n      <Destination>0</Destination>\r\n      <Reference>0</Reference>\r\n"
              "      <Start>1000</Start>\r\n      <End>6000</End>\r\n      <Duration>5000</Duration>\r\n"
              "      <Entry>0</Entry>\r\n      <Exit>0</Exit>\r\n      <Show>0</Show>\r\n      <Loop>1</Loop>\r\n"
              "      <Type>3</Type>\r\n      <PosX>-4</PosX>\r\n      <PosY>0</PosY>\r\n"
              "      <Param>&lt;p a=\"1\"/&gt;</Param>\r\n   </Graphic-2>\r\n</Settings>");

    // Without events the file goes.
    const EventsFileSaved removed = save_events_file(site, "zn_songs", 5, "RDX", "Brano", {});
    // The begin and end lines frame the removal just as they frame a write.
    EXPECT_EQ(removed.lines, (std::vector<LogEntry>{{"RDX", "Begin save file Events " + path, 0},
                                                    {"RDX", "Remove file Events : " + path, 0},
                                                    {"RDX", "End save file Events " + path, 0}}));
    EXPECT_FALSE(fs::exists(path));

    // A write that fails, and a channel that cannot name a folder, are failures to tell.
    shared.write("Data/TV1", "a file where a folder belongs");
    // The file at Data/TV1 makes it impossible to create the folders below, so the write fails on
    // a real system error.
    const std::string blocked = (shared.path() / "Data" / "TV1" / "Events" / "zn_songs" / "5.xml").string();
    // The failure is told twice: as a line of kind 8 between begin and end, and as an entry in
    // failures with the path and reason but without the log wording.
    const EventsFileSaved failed = save_events_file(site, "zn_songs", 5, "TV1", "Brano", events);
    // The size is asserted first because the checks below index into the list.
    ASSERT_EQ(failed.lines.size(), 3u);
    EXPECT_EQ(failed.lines[1].kind, 8);
    // Finding the text at position 0 means the line starts with it. The rest is the system's own
    // message, which the test leaves open.
    EXPECT_EQ(failed.lines[1].text.rfind("Error during save file Events " + blocked + " : ", 0), 0u) << failed.lines[1].text;
    ASSERT_EQ(failed.failures.size(), 1u);
    EXPECT_EQ(failed.failures[0].rfind(blocked + ": ", 0), 0u) << failed.failures[0];
    // The channel "../.." would lead out of the Data folder, so the save is refused, and the
    // failure shows the path as joined, without resolving it.
    const EventsFileSaved refused = save_events_file(site, "zn_songs", 5, "../..", "Brano", events);
    EXPECT_EQ(refused.failures,
              (std::vector<std::string>{shared.path().string() + "/Data/../../Events/zn_songs/5.xml: not a plain file or folder name"}));
}

}  // namespace

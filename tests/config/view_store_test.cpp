/*
 * Checks how a view store derives folders, file paths and settings keys from a channel, a table, a
 * suffix, a prefix and a computer name, and how it lists and records views. The first three tests
 * compare derived paths and keys against fixed folders, with no value standing for a name that
 * gives no path. The last two work on real files in a temporary folder. The last used view shares
 * one settings file with the computer's other settings, so the recording test also reads that file
 * back as a document and as raw bytes.
 */
#include "config/view_store.hpp"

#include "config/settings_doc.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace view_store_test {

using nuv::config::ChannelKind;
using nuv::config::ConfigError;
using nuv::config::Folders;
using nuv::config::ViewStore;
using nuv::testing::TempFolder;
using Path = std::optional<std::filesystem::path>;

// The first folder is the base of the default views, the second holds both Data and Config, and
// the third value is the computer name that appears in the index path and below Last.
const Folders kFolders{"/var/lib/corvessa", "/srv/shared", "PC1"};

TEST(ViewStore, ViewsFolderOfEachChannel) {
    struct Case {
        std::string channel;
        Path views;
    };
    // Four spellings of the common channel, the empty one included, give the views folder itself,
    // while a named channel gets a folder below it: RADIO1 ends in Zentaro/RADIO1. A channel that
    // would climb out of that folder gives no value.
    const std::vector<Case> cases = {
        {"ALL", "/srv/shared/Data/View/Zentaro"},
        {"Cmn", "/srv/shared/Data/View/Zentaro"},
        {"COMMON", "/srv/shared/Data/View/Zentaro"},
        {"", "/srv/shared/Data/View/Zentaro"},
        {"RADIO1", "/srv/shared/Data/View/Zentaro/RADIO1"},
        {"..", std::nullopt},
        {"../../Config", std::nullopt},
    };
    for (const auto& c : cases) {
        const ViewStore store(kFolders, c.channel, ChannelKind::Radio, "zn");
        EXPECT_EQ(store.views, c.views) << c.channel;
        // The index belongs to the computer, not to the channel, so even a row whose channel is
        // refused expects the same path.
        EXPECT_EQ(store.index, std::filesystem::path("/srv/shared/Config/Computer/PC1/Zentaro_Configuration.xml"));
    }
    // With no views folder, every path built on it has to come back empty too, and listing gives
    // an empty list instead of failing.
    const ViewStore refused(kFolders, "a/b", ChannelKind::Radio, "zn");
    EXPECT_EQ(refused.table_folder("SONGS", ""), std::nullopt);
    EXPECT_EQ(refused.view_path("SONGS", "", "Mine"), std::nullopt);
    EXPECT_EQ(refused.last_view_path("SONGS", ""), std::nullopt);
    EXPECT_TRUE(refused.list_views("SONGS", "").empty());
}

TEST(ViewStore, PathsAndKeysOfTables) {
    struct Case {
        std::string prefix;
        ChannelKind kind;
        std::string table;
        std::string suffix;
        Path folder;
        std::string key;
        Path last_file;
        Path default_view;
    };
    const std::string views = "/srv/shared/Data/View/Zentaro/R1";
    // In the first row the prefix, table and suffix join to zn_SONGS_1 for the folder, the key and
    // the last file, while the default view drops the prefix and is SONGS_1.xml. An empty prefix
    // leaves no leading underscore. COMPOSITIONS ignores both prefix and suffix, and its last file
    // repeats the name in lower case.
    const std::vector<Case> cases = {
        {"zn", ChannelKind::Radio, "SONGS", "_1", views + "/zn_SONGS_1", "zn_SONGS_1-LASTVIEW",
         views + "/Last/PC1/zn_SONGS_1.xml", "/var/lib/corvessa/View/Radio/Zentaro/SONGS_1.xml"},
        {"", ChannelKind::Tv, "SONGS", "", views + "/SONGS", "SONGS-LASTVIEW", views + "/Last/PC1/SONGS.xml",
         "/var/lib/corvessa/View/Tv/Zentaro/SONGS.xml"},
        {"zn", ChannelKind::TvMusic, "COMPOSITIONS", "_x", views + "/COMPOSITIONS", "COMPOSITIONS-COMPOSITIONS-LASTVIEW",
         views + "/Last/PC1/COMPOSITIONS_compositions.xml", "/var/lib/corvessa/View/TvMusic/Zentaro/COMPOSITIONS.xml"},
        {"zn", ChannelKind::Radio, "MANUALPLAYLIST", "", views + "/MANUALPLAYLIST", "MANUALPLAYLIST-PLAYLIST-LASTVIEW",
         views + "/Last/PC1/MANUALPLAYLIST_manualplaylist.xml", "/var/lib/corvessa/View/Radio/Zentaro/MANUALPLAYLIST.xml"},
        // Only the upper-case names are the fixed tables.
        {"zn", ChannelKind::Radio, "compositions", "_x", views + "/zn_compositions_x", "zn_compositions_x-LASTVIEW",
         views + "/Last/PC1/zn_compositions_x.xml", "/var/lib/corvessa/View/Radio/Zentaro/compositions_x.xml"},
        // Names that are not one plain file name give no path (the key is no path).
        {"zn", ChannelKind::Radio, "SONGS", "/../../x", std::nullopt, "zn_SONGS/../../x-LASTVIEW", std::nullopt,
         std::nullopt},
        {"", ChannelKind::Radio, "..", "", std::nullopt, "..-LASTVIEW", std::nullopt, std::nullopt},
        {"", ChannelKind::Radio, "", "", std::nullopt, "-LASTVIEW", std::nullopt, std::nullopt},
        {"zn", ChannelKind::Radio, "SONGS", "C:", std::nullopt, "zn_SONGSC:-LASTVIEW", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ViewStore store(kFolders, "R1", c.kind, c.prefix);
        // Names the failing row, since several rows share the same table.
        const std::string label = c.prefix + "/" + c.table + "/" + c.suffix;
        EXPECT_EQ(store.table_folder(c.table, c.suffix), c.folder) << label;
        EXPECT_EQ(store.last_view_key(c.table, c.suffix), c.key) << label;
        EXPECT_EQ(store.last_view_path(c.table, c.suffix), c.last_file) << label;
        EXPECT_EQ(store.vb_view_path(c.table, c.suffix), c.default_view) << label;
    }
}

TEST(ViewStore, UnsafeViewAndComputerNamesGiveNoPath) {
    const ViewStore store(kFolders, "R1", ChannelKind::Radio, "zn");
    EXPECT_EQ(store.view_path("SONGS", "_1", "My view"),
              std::filesystem::path("/srv/shared/Data/View/Zentaro/R1/zn_SONGS_1/My view.xml"));
    // The length passed for the last name keeps its zero byte; built from the bare literal it
    // would be just "a", which is a valid name.
    for (const std::string& view : std::vector<std::string>{"", ".", "..", "../../Config/Zentaro_Configuration", "a/b",
                                                           "a\\b", "C:x", std::string("a\0b", 3)})
        EXPECT_EQ(store.view_path("SONGS", "_1", view), std::nullopt) << view;

    for (const std::string computer : {"", "..", "../Config", "PC\\1"}) {
        // Only the computer name changes on the copy, so a refusal can come from nothing else.
        ViewStore other = store;
        other.computer = computer;
        EXPECT_EQ(other.last_view_path("SONGS", "_1"), std::nullopt) << computer;
    }
}

TEST(ViewStore, ListsSavedViewsSortedIgnoringCase) {
    TempFolder folder;
    const Folders folders{folder.path().string(), folder.path().string(), "PC1"};
    const ViewStore store(folders, "R1", ChannelKind::Radio, "zn");
    // The table's folder does not exist yet, which must read as no views.
    EXPECT_TRUE(store.list_views("SONGS", "").empty());

    const auto table = *store.table_folder("SONGS", "");
    // The extension matches in either letter case, and only at the end of the name: notes.xml.bak
    // and x.xmlx are left out, as is .xml, which has no name before the extension. The byte 0xFF
    // is not UTF-8 and comes back as U+FFFD.
    for (const std::string name : {"b.XML", "A.xml", "c.txt", "notes.xml.bak", ".xml", "x.xmlx", "\xc3\x88.xml",
                                   "\xff.xml"})
        folder.write(table / name, "<Settings/>");
    // A folder with a matching name is expected in the list as well.
    std::filesystem::create_directories(table / "d.xml");
    EXPECT_EQ(store.list_views("SONGS", ""),
              (std::vector<std::string>{"A", "b", "d", "\xc3\x88", "\xef\xbf\xbd"}));
}

TEST(ViewStore, RecordsTheLastUsedViewInTheComputersFile) {
    TempFolder folder;
    const Folders folders{folder.path().string(), folder.path().string(), "PC1"};
    const ViewStore store(folders, "R1", ChannelKind::Radio, "zn");
    const auto index = *store.index;

    EXPECT_EQ(store.read_last_view("SONGS", "_1"), std::nullopt);
    // Recording nothing where nothing is recorded writes nothing.
    ASSERT_TRUE(store.set_last_view("SONGS", "_1", std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(index));

    // The computer's other settings stay in place.
    folder.write(index, "<Settings>\n<general>\n<BroadcastAddress>x.x.x.255</BroadcastAddress>\n</general>\n"
                        "<root><zn_SONGS_1-LASTVIEW> Rock </zn_SONGS_1-LASTVIEW></root>\n</Settings>");
    // Reading trims the stored text: " Rock " comes back as "Rock".
    EXPECT_EQ(store.read_last_view("SONGS", "_1"), "Rock");

    // The same text again: the file is not rewritten (it keeps its LF line breaks).
    const std::string before = TempFolder::read(index);
    // The text passed here equals the stored one with its spaces. A rewrite would show in the
    // bytes, because the document writer puts CRLF where this file has LF.
    ASSERT_TRUE(store.set_last_view("SONGS", "_1", " Rock "));
    EXPECT_EQ(TempFolder::read(index), before);

    // The key of this table ignores the suffix, so a view recorded under "_9" is found again under
    // an empty one.
    ASSERT_TRUE(store.set_last_view("COMPOSITIONS", "_9", "Mine"));
    EXPECT_EQ(store.read_last_view("COMPOSITIONS", ""), "Mine");
    const auto written = nuv::config::SettingsDoc::load(index);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->get("general", "BroadcastAddress", ""), "x.x.x.255");
    EXPECT_EQ(written->get("root", "COMPOSITIONS-COMPOSITIONS-LASTVIEW", ""), "Mine");

    // Recording no view removes the key from the file.
    ASSERT_TRUE(store.set_last_view("SONGS", "_1", std::nullopt));
    EXPECT_EQ(store.read_last_view("SONGS", "_1"), std::nullopt);
    // The raw text is searched because a key left in the file without a usable value could also
    // read as no view.
    EXPECT_EQ(TempFolder::read(index).find("zn_SONGS_1-LASTVIEW"), std::string::npos);

    // A broken index is reported when recording and reads as no view.
    folder.write(index, "<Settings></root>");
    // Recording has to read the file first, and a file that does not parse must stay byte for byte
    // as it was rather than be replaced by a new document.
    const auto broken = store.set_last_view("SONGS", "_1", "Rock");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, ConfigError::Kind::Xml);
    EXPECT_EQ(store.read_last_view("COMPOSITIONS", ""), std::nullopt);
    EXPECT_EQ(TempFolder::read(index), "<Settings></root>");

    ViewStore without_index = store;
    // Without an index path there is nowhere to record: setting reports success and reading finds
    // no view.
    without_index.index.reset();
    EXPECT_EQ(without_index.read_last_view("COMPOSITIONS", ""), std::nullopt);
    EXPECT_TRUE(without_index.set_last_view("SONGS", "_1", "Rock"));
}

}  // namespace view_store_test

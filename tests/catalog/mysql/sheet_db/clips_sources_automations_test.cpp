// The lists outside the sheets against the harness's MariaDB: the split clips of a channel
// with their files under their sources' folders, the automation lists of every channel, the
// automations a channel may use and the media sources of files.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

namespace clips_sources_automations_test {

using namespace nuv::catalog;
using nuv::testing::ScratchSchema;

// RAD takes its clips from itself; TV takes them from RAD (RefChannel_Clip) and uses the
// common rows; ART has a blank reference (its own clips) and is a type 3 channel.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Clip) VALUES
  (1, 'RAD', 'Radio', 0, 0, NULL), (2, 'TV', 'Televisione', 1, 1, 'RAD'), (3, 'ART', 'Arte', 3, 0, '  ');
INSERT INTO zn_source (ID, Name, Type, Path) VALUES
  (5, 'Nessuna', 0, ''), (3, 'Spot', 0, 'D:\\Spot'), (1, 'Dischi', 0, '/media'), (2, 'Linea', 1, 'L:');
UPDATE zn_source SET ID=0 WHERE ID=5;
INSERT INTO zn_clips (ID, Channel, Code, Title, Artist, Source, Filename, AudioChannel, MarkIn, MarkOut, IgnoreMark,
                      ForceField, Volume, CropL, CropR, CropB, CropT) VALUES
  (1, 'RAD', 'C1', 'Alto', '#split:2:Top', ' 3 ', 'a.mp4', 'L', 10, 20, 1, 2, -3, 4, 5, 6, 7),
  (2, 'RAD', 'C2', 'Zero', '#SPLIT:0:Top', '3', 'b.mp4', '', 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (3, 'RAD', 'C3', 'Senza', '#SPLIT:2:', '3', 'c.mp4', '', 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (4, 'RAD', 'C4', 'Altrove', '#SPLIT:10:Basso', '9', 'E:\\x\\d.mp4', '', 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (5, 'RAD', 'C5', 'Vuoto', '#SPLIT:1:Top', '3', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (6, 'RAD', 'C6', 'Artista', 'Coro', '3', 'f.mp4', '', 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (7, 'ART', 'C7', 'Arte', '#SPLIT:1:Arte', '1', 'g.mp4', '', 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (8, 'TV', 'C8', 'Tele', '#SPLIT:1:Tele', '1', 'h.mp4', '', 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO zn_automation (ID, Channel, Name) VALUES
  (7, '', 'Comune'), (8, 'RAD', 'Radio'), (9, 'TV', 'Accendi'), (10, NULL, 'Nulla');
)";

class ElementListsTest : public nuv::testing::CatalogSuite<ElementListsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_element_lists", kData); }
    static std::vector<std::string> codes(const std::vector<SplitClip>& clips) {
        std::vector<std::string> listed;
        for (const SplitClip& clip : clips) listed.push_back(clip.code + " " + clip.file);
        return listed;
    }
};

using Texts = std::vector<std::string>;

TEST_F(ElementListsTest, SplitClipsOfAChannel) {
    const auto radio = catalog_->elements().split_clips("rad");
    ASSERT_TRUE(radio) << radio.error();
    // Area 0 and an empty label are no split clips though the query finds them; a source of
    // " 3 " is source 3; a source that names none keeps the file as stored; no file, no path.
    EXPECT_EQ(codes(*radio), (Texts{"C1 D:\\Spot\\a.mp4", "C4 E:\\x\\d.mp4", "C5 "}));
    EXPECT_EQ(radio->front(), (SplitClip{"C1", "#split:2:Top", "Alto", "D:\\Spot\\a.mp4", "L", 10, 20, 1, 2, -3, 4, 5,
                                         6, 7}));

    // TV takes RAD's clips; a blank reference keeps the channel's own.
    EXPECT_EQ(codes(*catalog_->elements().split_clips("TV")), codes(*radio));
    EXPECT_EQ(codes(*catalog_->elements().split_clips("ART")), (Texts{"C7 /media\\g.mp4"}));

    for (const char* everyone : {"ALL", "CMN"}) {
        const auto none = catalog_->elements().split_clips(everyone);
        ASSERT_TRUE(none) << none.error();
        EXPECT_TRUE(none->empty()) << everyone;
    }
    const auto unknown = catalog_->elements().split_clips("NOPE");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "database: canale NOPE non trovato");
}

TEST_F(ElementListsTest, AutomationListsOfEveryChannelThenTheCommonOne) {
    const auto lists = catalog_->elements().automations();
    ASSERT_TRUE(lists) << lists.error();
    const std::string table = "zn_automation";
    EXPECT_EQ(*lists, (std::vector<AutomationList>{
                          {"RAD", table, {{8, "Radio"}}},
                          // TV uses the common channel: the common automations are in its list.
                          {"TV", table, {{9, "Accendi"}, {7, "Comune"}}},
                          {"ART", table, {}},
                          {"", table, {{7, "Comune"}}},
                      }));
}

TEST_F(ElementListsTest, AutomationsAChannelMayUse) {
    const auto radio = catalog_->elements().channel_automations("RAD");
    ASSERT_TRUE(radio) << radio.error();
    // A common automation's id is negated, so that it stays apart from the channel's own
    // ones; a NULL channel is neither.
    EXPECT_EQ(*radio, (ChannelAutomations{{{-7, "Comune"}, {8, "Radio"}}, false}));
    EXPECT_TRUE(catalog_->elements().channel_automations("ART")->type_3_channel);
    for (const char* everyone : {"ALL", "CMN"})
        EXPECT_EQ(*catalog_->elements().channel_automations(everyone), (ChannelAutomations{{{-7, "Comune"}}, false})) << everyone;
    EXPECT_EQ(catalog_->elements().channel_automations("NOPE").error().message(), "database: canale NOPE non trovato");
}

TEST_F(ElementListsTest, MediaSourcesOfFilesById) {
    EXPECT_EQ(catalog_->elements().media_sources(),
              (std::vector<MediaSource>{{1, "Dischi", "/media"}, {3, "Spot", "D:\\Spot"}}));
}

// Without the source and automation tables: files as stored, no lists at all.
TEST(ElementListsWithoutTables, FilesStayAsStoredAndNoListsAreRead) {
    ScratchSchema schema("cat_element_lists_bare");
    schema.run(kData);
    schema.run("DROP TABLE zn_source; DROP TABLE zn_automation");
    const auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_NE(catalog, nullptr);
    const auto clips = catalog->elements().split_clips("RAD");
    ASSERT_TRUE(clips) << clips.error();
    ASSERT_FALSE(clips->empty());
    EXPECT_EQ(clips->front().file, "a.mp4");
    EXPECT_TRUE(catalog->elements().automations()->empty());
    EXPECT_EQ(*catalog->elements().channel_automations("ART"), (ChannelAutomations{{}, true}));
    EXPECT_TRUE(catalog->elements().media_sources().empty());
}

}  // namespace clips_sources_automations_test

// The commercial schedule of a channel and day against the harness's MariaDB: the periods
// that count, their order, the commercial's fields, and the channels read for a channel
// that explodes its days into its export group's documents.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

namespace commercials_of_day_test {

using namespace nuv::catalog;
using nuv::domain::Date;
using nuv::domain::DateTime;
using nuv::testing::ScratchSchema;

// B sends its commercials to A's folder and C to B's: one group A, B, C. B explodes its days.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Adv_ExplodeDays, RefChannel_ExportAdv) VALUES
  (1, 'A', 'A', 0, ''), (2, 'B', 'B', 1, 'A'), (3, 'C', 'C', 0, 'B'), (4, 'D', 'D', 0, NULL);
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (3, 'Spot', 0, 'D:\\Spot');
INSERT INTO zn_commercials (ID, Channel, Code, Artist, Title, GroupName, Source, Filename, FileAudio, ModifyDate,
    Image, CopyR1, CopyR5, AudioChannel, AudioProfile, MarkIn, MarkOut, Volume, CropL, CropT, ForceField, IgnoreMark,
    MediaExist) VALUES
  (1, 'A', 'S1', 'Cliente', 'Spot A', 'Auto', ' 3 ', 'a.mp4', 'a.wav', '2024-03-02 04:05:06', 'a.jpg', 'r1', 'r5',
   'L', '0', 10, 20, -3, 1, 4, 2, 1, 1),
  (2, '', 'S2', '', 'Comune', '', '9', '', '', NULL, '', '', '', '', '7', 0, 0, 0, 0, 0, 0, 0, 0),
  (3, 'B', 'S3', '', 'Spot B', '', '', '', '', NULL, '', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0),
  (4, 'C', 'S4', '', 'Spot C', '', '', '', '', NULL, '', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0),
  (5, 'D', 'S5', '', 'Spot D', '', '', '', '', NULL, '', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO zn_commercials_scheduling (ID, IDCommercial, DateStart, DateEnd, Days, TimeList, Priority) VALUES
  (11, 1, '2024-05-01', '2024-05-31', '1000001', ' 3600 7200 ', 2),
  (12, 1, '2024-06-01', '2024-06-30', '0100000', '3600', 1),
  (13, 1, '2024-04-01', '2024-05-09', '1111111', '3600', 1),
  (14, 1, '2024-05-01', '2024-05-31', '0000000', '3600', 1),
  (15, 2, '2024-05-10', '2024-05-10', '0000100', '60', 1),
  (16, 3, '2024-05-01', '2024-05-31', '1111111', '60', 3),
  (17, 4, '2024-05-01', '2024-05-31', '1111111', '60', 0),
  (18, 5, '2024-05-01', '2024-05-31', '1111111', '60', 0);
)";

// The data is loaded once for the suite and the tests below only read it, so neither depends on
// the other having run first.
class CommercialScheduleTest : public nuv::testing::CatalogSuite<CommercialScheduleTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_commercial_schedule", kData); }
    // The day is fixed at 10 May 2024, a Friday. Three layers are opened in turn: the result,
    // which may be an error, the optional, which is empty when there is no schedule, and the
    // schedule itself.
    static CommercialSchedule schedule(std::string_view channel) {
        auto read = catalog_->elements().commercial_schedule(channel, Date{2024, 5, 10});
        EXPECT_TRUE(read) << read.error();
        EXPECT_TRUE(read && read->has_value());
        // EXPECT does not stop the test, so a failed read gives back an empty schedule instead of
        // dereferencing a result that holds nothing.
        return read && *read ? **read : CommercialSchedule{};
    }
    // The ids stay in the order of the records, so comparing this list checks the sorting as well
    // as the selection.
    static std::vector<std::int64_t> periods(const CommercialSchedule& schedule) {
        std::vector<std::int64_t> ids;
        for (const CommercialScheduleRecord& record : schedule.records) ids.push_back(record.sched_id);
        return ids;
    }
};

using Ids = std::vector<std::int64_t>;
using Texts = std::vector<std::string>;

TEST_F(CommercialScheduleTest, AChannelReadsItsOwnPeriodsCurrentOrToCome) {
    // Period 11 plays on Mondays and Sundays only ('1000001') and is still listed for a Friday:
    // the dates decide what is read, not the weekday. Period 12 with priority 1 comes before
    // period 11 with priority 2.
    const CommercialSchedule own = schedule("A");
    // The period of June comes, the one that ended the day before does not, nor one
    // without a playing day, nor the common channel's; by priority, then period.
    EXPECT_EQ(periods(own), (Ids{12, 11}));
    EXPECT_EQ(own.channels, Texts{"A"});
    EXPECT_FALSE(own.explode);
    EXPECT_TRUE(own.groups.empty());

    // Whole records are compared, so a field left unset here must come back with its default
    // value.
    CommercialScheduleRecord expected;
    expected.channel = "A";
    expected.days = "1000001";
    // The stored ' 3600 7200 ' comes back without its outer blanks.
    expected.times = "3600 7200";
    expected.group_name = "Auto";
    expected.title = "Spot A";
    expected.artist = "Cliente";
    expected.code = "S1";
    expected.filename = "a.mp4";
    expected.file_audio = "a.wav";
    // The source keeps its blanks as stored, yet it is still matched to source 3 for source_path
    // below.
    expected.source = " 3 ";
    // The stored 2024-03-02 comes back as text with the day before the month.
    expected.modify_date = "02/03/2024 04:05:06";
    expected.image = "a.jpg";
    expected.copy_r = {"r1", "", "", "", "r5"};
    expected.audio_channel = "L";
    expected.audio_profile = "";  // "0" is no profile
    expected.source_path = "D:\\Spot";
    expected.sched_id = 11;
    expected.commercial = 1;
    expected.priority = 2;
    expected.mark_in = 10;
    expected.mark_out = 20;
    expected.volume = -3;
    expected.crop_l = 1;
    expected.crop_t = 4;
    expected.force_field = 2;
    expected.ignore_mark = 1;
    expected.start = DateTime{2024, 5, 1};
    expected.end = DateTime{2024, 5, 31};
    expected.media_exist = true;
    // Period 11 is the last of the two, after period 12.
    EXPECT_EQ(own.records.back(), expected);

    // The empty name stands for the common channel. Its period starts and ends on 10 May, so both
    // ends of a period count as part of it.
    const CommercialSchedule common = schedule("");
    EXPECT_EQ(periods(common), Ids{15});
    EXPECT_EQ(common.records.front().audio_profile, "7");
    EXPECT_EQ(common.records.front().source_path, std::nullopt);  // source 9 is none
}

TEST_F(CommercialScheduleTest, AChannelThatExplodesItsDaysReadsItsGroupAndTheCommonOnes) {
    const CommercialSchedule exploded = schedule("B");
    EXPECT_TRUE(exploded.explode);
    // B points to A and C points to B, so the chain ends at A, which names the group; D points
    // nowhere and stays out.
    EXPECT_EQ(exploded.groups, (std::vector<commsched::ExportGroup>{{"A", {"A", "B", "C"}}}));
    EXPECT_EQ(exploded.channels, (Texts{"", "A", "B", "C"}));
    // The priorities are 0, 1, 1, 2, 3. Periods 12 and 15 share priority 1 and follow by id,
    // whatever their channels. Period 18 also has priority 0 but belongs to D.
    EXPECT_EQ(periods(exploded), (Ids{17, 12, 15, 11, 16}));
}

TEST(CommercialScheduleWithoutTables, GivesNothing) {
    ScratchSchema schema("cat_commercial_schedule_bare");
    // The table is dropped before the catalog is opened on the schema.
    schema.run("DROP TABLE zn_commercials_scheduling");
    const auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_NE(catalog, nullptr);
    const auto read = catalog->elements().commercial_schedule("A", Date{2024, 5, 10});
    ASSERT_TRUE(read) << read.error();
    // A missing table is a successful read with no schedule, which callers can tell apart from a
    // schedule without records.
    EXPECT_EQ(*read, std::nullopt);
}

}  // namespace commercials_of_day_test

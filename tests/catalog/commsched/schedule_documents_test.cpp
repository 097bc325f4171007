// The commercial schedule documents the playout reads: the schedule list of a channel and the
// day documents of the export groups.

#include "catalog/commsched/schedule_documents.hpp"

#include "config/files.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace schedule_documents_test {

using nuv::catalog::CommercialScheduleRecord;
using nuv::catalog::commsched::DayScheduleFile;
using nuv::catalog::commsched::ExportGroup;
using nuv::config::SettingsDoc;
using nuv::config::SettingsSection;
using nuv::domain::Date;
using nuv::domain::DateTime;
using Texts = std::vector<std::string>;
using Pairs = std::vector<SettingsSection::Pair>;

namespace commsched = nuv::catalog::commsched;

// Turns a day into the start of that day, the form in which a record holds its period. The tests
// build records with spot or by hand, have them written as the schedule list of one channel or as
// day documents per export group, and compare sections, keys and paths. The later tests also run
// the direct text writer on varied records and require the same result as going through the
// documents.
DateTime midnight(const Date& day) { return {day.year, day.month, day.day, 0, 0, 0, 0}; }

// A commercial of the common channel that plays every day of 2016 at the given times.
CommercialScheduleRecord spot(std::string code, std::string times, std::string category = "") {
    // The channel stays empty, which is what makes this a commercial of the common channel. The
    // category goes into group_name and comes back out under the key desadvcategory.
    CommercialScheduleRecord row;
    row.code = std::move(code);
    row.times = std::move(times);
    row.group_name = std::move(category);
    row.days = "1111111";
    row.start = midnight({2016, 1, 1});
    row.end = midnight({2016, 12, 31});
    row.priority = 1;
    return row;
}

// Handed to the writers as a span of one, which does not own it, so it has to outlive the call.
const ExportGroup kGroup{"RDX", {"RDX"}};

// The document of the first day written for one group.
SettingsDoc first_day_document(const std::vector<CommercialScheduleRecord>& rows, const Date& day) {
    // The files start with the first day of the first group, so front() is the document asked for.
    // The group has a name, so the fallback folder passed here is not used.
    const std::vector<DayScheduleFile> files = commsched::write_day_schedule({&kGroup, 1}, rows, "RDX", day);
    // ASSERT macros return without a value and cannot be used in a function that returns a
    // document. The failure is recorded here, and the caller goes on with an empty document.
    if (files.empty() || !files.front().document) {
        ADD_FAILURE() << "no document on the first day";
        return {};
    }
    return *files.front().document;
}

// The value of a key in every section, in document order.
Texts column(const SettingsDoc& document, const std::string& key) {
    Texts values;
    // Numbering starts again at 1 in each section and the search ends at the first number missing.
    // An empty value is still a value and is collected.
    for (const SettingsSection& section : document.sections())
        for (int n = 1; const std::string* value = section.find(key + std::to_string(n)); ++n) values.push_back(*value);
    return values;
}

// Binary mode keeps line ends as they are in the file, so the comparison is byte for byte. A file
// that cannot be opened reads as empty text, which shows up as a difference.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Three records go in and two sections must come out: the list of TV12 takes full and bare, whose
// channel is written "tv12", and leaves out the one of RAD. The text is checked against the golden
// file, and the document is then checked for what the text does not show.
TEST(ScheduleDocuments, TheScheduleListOfAChannelIsTheGoldenFile) {
    CommercialScheduleRecord full;
    full.channel = "TV12";
    full.sched_id = 31;
    full.commercial = 7;
    full.start = DateTime{2024, 3, 1, 10, 30, 0, 0};
    full.end = DateTime{2024, 3, 31, 0, 0, 0, 0};
    full.days = "1111100";
    full.times = "700 1230";
    full.priority = 2;
    full.group_name = "Auto";
    full.title = "Summer sale";
    full.artist = "Rossi & Figli";
    full.code = "ADV-001";
    full.filename = "spots\\summer.mp4";
    full.file_audio = "spots\\summer.wav";
    // A marker: it would show up in the golden comparison if this field were written to the list.
    full.radio_file_audio = "not in the list";
    full.source = "3";
    full.source_path = "D:\\Media";
    full.modify_date = "01/03/2024 09:15:00";
    full.image = "summer.jpg";
    // The middle three texts try a fraction, a negative number and one too large for a double. The
    // bare record below has an empty text, a word and a fraction under one in the same places. A
    // change in how they are read shows up in the golden file.
    full.copy_r = {"R1 text", "12.9", "-3", "1e400", "R5 text"};
    full.mark_in = 120;
    full.mark_out = 29800;
    full.volume = -6;
    full.force_field = 1;
    full.ignore_mark = 1;
    full.media_exist = true;
    full.audio_channel = "L";
    full.audio_profile = "P1";
    full.crop_l = 4;
    full.crop_t = -2;

    // The same channel in other letter case, every "only when not 0" value 0, no dates.
    CommercialScheduleRecord bare;
    bare.channel = "tv12";
    bare.sched_id = 32;
    bare.commercial = 8;
    bare.days = "0000011";
    bare.times = "900";
    bare.title = "Winter";
    bare.code = "ADV-002";
    bare.filename = "winter.mp4";
    bare.copy_r = {"", "", "abc", "0.4", ""};

    // Differs from full in channel and code alone, so only the channel can keep it out of the
    // list.
    CommercialScheduleRecord other = full;
    other.channel = "RAD";
    other.code = "ADV-003";

    const SettingsDoc document = commsched::write_schedule_rows(std::vector{full, other, bare}, "TV12");
    const std::filesystem::path golden = nuv::testing::fixture_path("catalog/commsched/CommercialsSchedule.xml");
    const std::string written = document.to_xml();
    // A difference is recorded without ending the test, so the checks on the document below still
    // run.
    if (written != file_text(golden)) {
        // Kept beside the build for a look at the difference.
        const std::filesystem::path actual = std::filesystem::current_path() / "CommercialsSchedule.actual.xml";
        (void)nuv::config::write_file_atomically(actual, written);
        ADD_FAILURE() << "the written file differs from " << golden << "; it is in " << actual;
    }
    // The file leaves empty values out; the document holds them, in the order of the keys.
    ASSERT_EQ(document.sections().size(), 2U);
    // The second section is the bare record's. It has no start, yet the key is there with an empty
    // value.
    EXPECT_EQ(document.sections()[1].pairs().front(), (SettingsSection::Pair{"datestart", ""}));

    // No record has the channel asked for, so the document has no sections rather than empty ones.
    EXPECT_TRUE(commsched::write_schedule_rows(std::vector{full, bare}, "RAD").sections().empty());
    EXPECT_TRUE(commsched::write_schedule_rows({}, "TV12").sections().empty());
    // The common channel's list holds the rows without a channel.
    CommercialScheduleRecord common = bare;
    common.channel.clear();
    // The full record belongs to TV12 and must stay out, so the common record becomes row0.
    const SettingsDoc common_list = commsched::write_schedule_rows(std::vector{full, common}, "");
    ASSERT_EQ(common_list.sections().size(), 1U);
    EXPECT_EQ(common_list.get("row0", "code", ""), "ADV-002");
}

// Both writers derive a number from the channel name, as idArea in the list and as area1 in the
// day documents. Each name is put through both, so they cannot drift apart.
TEST(ScheduleDocuments, TheChannelNumberIsReadFromTheThirdByte) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The first two bytes are skipped whatever they are, and the rest is read as a number cut
    // towards zero: "TV-7.9" gives -7. Text that does not start a number gives 0, and values out
    // of range stop at the limits of the 64-bit type. The literals with "è" are split before "12"
    // because a hex escape would otherwise take in the digits after it.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"TV12", 12},
        {"TV", 0},
        {"", 0},
        {"TV12.9", 12},
        {"TV-7.9", -7},
        {"TVx1", 0},
        {"TV1e400", kMax},
        {"TV-1e400", std::numeric_limits<std::int64_t>::min()},
        {"TV" + std::string(40, '9'), kMax},
        {"T\xc3\xa8" "12", 0},   // the third byte inside "è"
        {"\xc3\xa8" "12", 12},  // "è" is two bytes: the third is "1"
    };
    for (const auto& [channel, number] : cases) {
        CommercialScheduleRecord row = spot("C", "700");
        row.channel = channel;
        EXPECT_EQ(commsched::write_schedule_rows(std::vector{row}, channel).get("row0", "idArea", ""),
                  std::to_string(number))
            << channel;
        // The group lists exactly the row's channel, including the empty one, because a row of a
        // channel outside the group would not be written.
        const ExportGroup group{"G", {channel}};
        const auto files = commsched::write_day_schedule({&group, 1}, std::vector{row}, "", Date{2016, 1, 1});
        ASSERT_TRUE(files.front().document) << channel;
        EXPECT_EQ(files.front().document->get("h0700", "area1", ""), std::to_string(number)) << channel;
    }
}

// The three differ in category as well, so spreading the categories has nothing to move and the
// order seen is that of the turns alone.
TEST(ScheduleDocuments, CommercialsOfOnePriorityAndTimeTakeTurnsDayByDay) {
    const std::vector<CommercialScheduleRecord> rows = {spot("First", "700", "A"), spot("Second", "700", "B"),
                                                        spot("Third", "700", "C")};
    // The rotation counts days from 1 January 2016 modulo the number of commercials. On 2 January
    // the count is 1, so the second one leads; on 4 January it is 3, which is 0 again. On 31
    // December 2015 it is -1, which has to become 2, so the third one leads.
    const std::vector<std::pair<Date, Texts>> cases = {
        {{2016, 1, 1}, {"First", "Second", "Third"}},
        {{2016, 1, 2}, {"Second", "Third", "First"}},
        {{2016, 1, 3}, {"Third", "First", "Second"}},
        {{2016, 1, 4}, {"First", "Second", "Third"}},
        // Before the first day of the rotation the cycle runs on backwards.
        {{2015, 12, 31}, {"Third", "First", "Second"}},
        {{2015, 12, 30}, {"Second", "Third", "First"}},
        {{1999, 1, 1}, {"Second", "Third", "First"}},  // 6209 days before: -6209 mod 3 = 1
    };
    for (auto [day, order] : cases) {
        std::vector<CommercialScheduleRecord> played = rows;
        // The period must begin on the day tested, or the commercials would not play on days
        // before 2016.
        for (CommercialScheduleRecord& row : played) row.start = midnight(day);
        // The unary plus makes small integers print as numbers and not as characters.
        EXPECT_EQ(column(first_day_document(played, day), "code"), order)
            << day.year << "-" << +day.month << "-" << +day.day;
    }
}

TEST(ScheduleDocuments, EntriesAreOrderedByTimeChannelPriorityAndTurn) {
    // A period listing a time twice plays twice. The channel comes before the priority: b's
    // commercial of priority 0 follows the common channel's of priority 1, though on this day
    // it has the first turn among the two of priority 0.
    std::vector<CommercialScheduleRecord> rows = {spot("Late", "900"), spot("Twice", "700 700"), spot("Urgent", "700"),
                                                  spot("OfB", "700")};
    rows[2].priority = 0;
    rows[3].priority = 0;
    rows[3].channel = "b";
    // Only "b" is listed, yet the commercials of the common channel are written for this group
    // too. Their empty channel sorts before "b".
    const ExportGroup group{"B", {"b"}};
    const auto files = commsched::write_day_schedule({&group, 1}, rows, "", Date{2016, 1, 2});
    ASSERT_TRUE(files.front().document);
    EXPECT_EQ(column(*files.front().document, "code"), (Texts{"Urgent", "Twice", "Twice", "OfB", "Late"}));
}

// When two neighbours share a category, the next entry of another category is moved between them.
// A, A, A, B, B becomes A, B, A, A, B and then A, B, A, B, A. If none follows, one from before is
// used: A, B, B, B becomes B, A, B, B and then B, B, A, B, so some neighbours can stay equal.
TEST(ScheduleDocuments, CategoriesOfARunAreSpreadApart) {
    const std::vector<std::pair<Texts, Texts>> cases = {
        {{"A", "A", "B"}, {"A", "B", "A"}},
        {{"B", "A", "A"}, {"A", "B", "A"}},
        {{"A", "A", "A"}, {"A", "A", "A"}},
        {{"A", "A"}, {"A", "A"}},  // runs of two keep their order
        {{"A", "A", "A", "B", "B"}, {"A", "B", "A", "B", "A"}},
        // With no other category after them, the nearest one before moves in between.
        {{"A", "B", "B", "B"}, {"B", "B", "A", "B"}},
        // Categories equal in Unicode upper case are one category.
        {{"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", "x"}, {"\xc3\xa9t\xc3\xa9", "x", "\xc3\x89T\xc3\x89"}},
    };
    for (const auto& [categories, spread] : cases) {
        std::vector<CommercialScheduleRecord> rows;
        for (const std::string& category : categories) rows.push_back(spot(category, "700", category));
        // The day is the first of the rotation, so the turns leave the entries in the order given
        // and only the spreading changes it.
        EXPECT_EQ(column(first_day_document(rows, {2016, 1, 1}), "desadvcategory"), spread);
    }

    // A run is one time and one priority: the same categories at two priorities stay apart.
    std::vector<CommercialScheduleRecord> rows = {spot("1", "700", "A"), spot("2", "700", "A"), spot("3", "700", "B")};
    rows[2].priority = 2;
    // If priority did not end a run, the third commercial would move between the two of category A
    // and the order would be 1, 3, 2.
    EXPECT_EQ(column(first_day_document(rows, {2016, 1, 1}), "code"), (Texts{"1", "2", "3"}));
}

// The name is "h", or "bh" for the exact category ADVBANNER, followed by the time filled with
// zeros to four characters. A sign counts as one of the four, so -7 gives "h-007", while 99999 is
// longer and is kept whole. Times that are no number, such as "7:00" and "x", or that do not fit
// 64 bits count as 0. Sections come in order of time, and the double blank adds no entry.
TEST(ScheduleDocuments, SectionsAreNamedByTimeAndTheirFirstCommercial) {
    struct Case {
        std::string category;
        std::string times;
        Texts sections;
    };
    const std::vector<Case> cases = {
        {"ADVBANNER", "700", {"bh0700"}},
        {"AdvBanner", "700", {"h0700"}},
        {"ADVBANNER", "2359  700", {"bh0700", "bh2359"}},
        {"", "7:00", {"h0000"}},
        {"", "+5 x -7", {"h-007", "h0000", "h0005"}},
        {"", "99999 9223372036854775808", {"h0000", "h99999"}},
    };
    for (const Case& c : cases) {
        const SettingsDoc document = first_day_document({spot("C", c.times, c.category)}, {2016, 1, 1});
        Texts names;
        for (const SettingsSection& section : document.sections()) names.push_back(section.name());
        EXPECT_EQ(names, c.sections) << c.category << " " << c.times;
    }
    // The section's name is decided by its first entry alone.
    const SettingsDoc mixed = first_day_document({spot("1", "700", "Other"), spot("2", "700", "ADVBANNER")}, {2016, 1, 1});
    ASSERT_EQ(mixed.sections().size(), 1U);
    EXPECT_EQ(mixed.sections()[0].name(), "h0700");
}

// Comparing the whole list of pairs checks the order of the keys as well as their values. Both
// commercials play at 700, so they share a section and are told apart by the number at the end of
// each key.
TEST(ScheduleDocuments, AnEntryWritesEveryKeyNumberedInItsSection) {
    CommercialScheduleRecord row = spot("ADV-1", "700", "Auto");
    row.channel = "TV3";
    row.commercial = 7;
    row.sched_id = 31;
    row.title = "Summer sale";
    row.artist = "Rossi";
    row.filename = "spots\\summer.mp4";
    // Already a full network path, so it is written unchanged, while the relative filename gets
    // the source path in front. An empty file stays empty and does not become the bare source
    // path.
    row.radio_file_audio = "\\\\nas\\radio\\summer.wav";
    row.source_path = "D:\\Media";
    row.audio_profile = "P1";
    // Only the crops that are not 0 get a key, and a negative one counts. The second commercial
    // has none, so its keys end with the customer.
    row.crop_r = 5;
    row.crop_t = -1;
    CommercialScheduleRecord second = spot("ADV-2", "700", "Other");
    second.channel = "TV3";
    second.mark_in = 10;
    second.volume = -3;

    const ExportGroup group{"TV3", {"TV3"}};
    const auto files = commsched::write_day_schedule({&group, 1}, std::vector{row, second}, "", Date{2016, 1, 1});
    ASSERT_TRUE(files.front().document);
    ASSERT_EQ(files.front().document->sections().size(), 1U);
    EXPECT_EQ(files.front().document->sections()[0].pairs(),
              (Pairs{{"code1", "ADV-1"},
                     {"file1", "D:\\Media\\spots\\summer.mp4"},
                     {"fileaudio1", ""},
                     {"radiofileaudio1", "\\\\nas\\radio\\summer.wav"},
                     {"area1", "3"},
                     {"title1", "Summer sale"},
                     {"certificate1", "7_31_VELMO"},
                     {"markin1", "0"},
                     {"markout1", "0"},
                     {"IgnoreMark1", "0"},
                     {"forcefield1", "0"},
                     {"volume1", "0"},
                     {"audiochannel1", ""},
                     {"audioprofile1", "P1"},
                     {"desadvcategory1", "Auto"},
                     {"customer1", "Rossi"},
                     {"cropr1", "5"},
                     {"cropt1", "-1"},
                     {"code2", "ADV-2"},
                     {"file2", ""},
                     {"fileaudio2", ""},
                     {"radiofileaudio2", ""},
                     {"area2", "3"},
                     {"title2", ""},
                     {"certificate2", "0_0_VELMO"},
                     {"markin2", "10"},
                     {"markout2", "0"},
                     {"IgnoreMark2", "0"},
                     {"forcefield2", "0"},
                     {"volume2", "-3"},
                     {"audiochannel2", ""},
                     {"audioprofile2", ""},
                     {"desadvcategory2", "Other"},
                     {"customer2", ""}}));
}

// Files come group by group and, within a group, day by day. The last end would allow 46 days, but
// each group stops at 20, which makes 40 files. The group without a name is put in the fallback
// folder "TV".
TEST(ScheduleDocuments, DayDocumentsCoverTheDaysUpToTheLastEnd) {
    const Date first{2024, 3, 1};  // a Friday
    const ExportGroup groups[] = {{"A", {"A"}}, {"", {"B"}}};
    CommercialScheduleRecord weekdays = spot("W", "700");
    // The first character stands for Monday, so these five cover Monday to Friday.
    weekdays.days = "11111";  // no character for Saturday and Sunday: they do not play
    weekdays.start = midnight({2024, 1, 1});
    weekdays.end = midnight({2024, 4, 15});  // 45 days after the first day
    CommercialScheduleRecord undated = spot("U", "800");
    // Without a start the period plays on no day, although its end lies ahead.
    undated.start.reset();

    const auto files = commsched::write_day_schedule(groups, std::vector{weekdays, undated}, "TV", first);
    ASSERT_EQ(files.size(), 40U);
    EXPECT_EQ(files[0].path, (Texts{"Data", "A", "ADVBanner", "2024", "20240301.xml"}));
    EXPECT_EQ(files[19].path, (Texts{"Data", "A", "ADVBanner", "2024", "20240320.xml"}));
    EXPECT_EQ(files[20].path, (Texts{"Data", "TV", "ADVBanner", "2024", "20240301.xml"}));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Index 0 of each group is Friday 1 March, so 1 and 2 are the first weekend, and the
        // others follow at steps of seven.
        const bool weekend = i % 20 == 1 || i % 20 == 2 || i % 20 == 8 || i % 20 == 9 || i % 20 == 15 || i % 20 == 16;
        // A day on which nothing plays still has its entry with a path, but no document.
        EXPECT_EQ(files[i].document.has_value(), !weekend) << i;
        // The undated period plays on no day.
        if (files[i].document) {
            EXPECT_EQ(files[i].document->find_section("h0800"), nullptr) << i;
        }
    }

    // A period that ended before the first day: the first day alone, and nothing plays; a
    // group without a name and no fallback folder leaves the folder out.
    CommercialScheduleRecord ended = spot("E", "700");
    ended.end = midnight({2024, 2, 1});
    const ExportGroup unnamed{"", {""}};
    EXPECT_EQ(commsched::write_day_schedule({&unnamed, 1}, std::vector{ended}, "", first),
              (std::vector<DayScheduleFile>{{{"Data", "ADVBanner", "2024", "20240301.xml"}, std::nullopt}}));
    // Without groups there is nothing to write.
    EXPECT_TRUE(commsched::write_day_schedule({}, std::vector{weekdays}, "TV", first).empty());
    // A year turning inside the days.
    const auto turn = commsched::write_day_schedule({&unnamed, 1}, std::vector{spot("Y", "700")}, "", {2016, 12, 31});
    // The period ends on the first day, so that day is also the last one written.
    EXPECT_EQ(turn.back().path, (Texts{"Data", "ADVBanner", "2016", "20161231.xml"}));
    CommercialScheduleRecord next_year = spot("Y", "700");
    next_year.end = midnight({2017, 1, 2});
    // Three days are written here, and the year folder follows the day itself and not the first
    // day.
    EXPECT_EQ(commsched::write_day_schedule({&unnamed, 1}, std::vector{next_year}, "", {2016, 12, 31}).back().path,
              (Texts{"Data", "ADVBanner", "2017", "20170102.xml"}));
}

// Joins the building of groups, the selection and the writing. B refers to A, so asking for B
// selects the group A with the channels A, B and C, and the folder is A's. D forms a group of its
// own and its commercial stays out.
TEST(ScheduleDocuments, AChainOfReferencesWritesOneGroupsFolder) {
    const std::vector<std::pair<std::string, std::string>> channels = {{"A", ""}, {"B", "A"}, {"C", "B"}, {"D", ""}};
    const commsched::ExportSelection selection =
        commsched::select_export_groups(true, "B", commsched::build_export_groups(channels));
    std::vector<CommercialScheduleRecord> rows = {spot("OfC", "700"), spot("OfD", "700"), spot("Common", "700"),
                                                  spot("Ofb", "700")};
    rows[0].channel = "C";
    rows[1].channel = "D";
    // The schedule list, by contrast, accepts the channel in other letter case.
    rows[3].channel = "b";  // channels of a group compare byte for byte
    const auto files = commsched::write_day_schedule(selection.groups, rows, "B", Date{2016, 1, 1});
    // One group was selected, so these are 20 days of a single folder, and the fallback "B" is not
    // used.
    ASSERT_EQ(files.size(), 20U);
    EXPECT_EQ(files[0].path, (Texts{"Data", "A", "ADVBanner", "2016", "20160101.xml"}));
    ASSERT_TRUE(files[0].document);
    EXPECT_EQ(column(*files[0].document, "code"), (Texts{"Common", "OfC"}));
}

// Periods of every kind the day documents meet: channels of both groups and of none,
// priorities and times shared by several commercials, banners, categories to spread, crops,
// values with markup, line breaks, accented letters and bytes that are no UTF-8, empty
// values, weekday masks and periods that end inside the days or before them.
std::vector<CommercialScheduleRecord> varied_periods() {
    // A fixed seed gives the same sequence of numbers on each run, so a failure can be repeated.
    std::mt19937 random(110);
    const Texts channels = {"", "TV1", "TV2", "RAD", "tv1"};
    const Texts categories = {"A", "B", "ADVBANNER", "\xc3\xa8", "\xc3\x88", ""};
    // The last but one literal is split because "b" is a hex digit and would otherwise become part
    // of the escape before it.
    const Texts texts = {"", "Summer sale", "Rossi & Figli <srl>", "two\nlines", "cr\r\nlf", "lone\rcr",
                         "caff\xc3\xa8", "bad\xff" "byte", "  "};
    const Texts times = {"700", "700 730", "730 700 700", "2359", "7:00", "", "-5 700"};
    const Texts days = {"1111111", "1010101", "11111", "0000011", "1\xc3\xa8" "11111"};
    const auto pick = [&](const Texts& list) { return list[random() % list.size()]; };
    std::vector<CommercialScheduleRecord> rows;
    for (int i = 0; i < 60; ++i) {
        CommercialScheduleRecord row = spot("ADV" + std::to_string(i), pick(times), pick(categories));
        row.channel = pick(channels);
        row.priority = static_cast<std::int64_t>(random() % 3);
        row.days = pick(days);
        // Starts fall on 20 to 28 February, before the first day the tests write, so it is the
        // ends, 1 to 28 March, that decide when a period drops out.
        row.start = midnight({2024, 2, static_cast<std::uint8_t>(20 + random() % 9)});
        row.end = midnight({2024, 3, static_cast<std::uint8_t>(1 + random() % 28)});
        row.sched_id = i;
        row.commercial = 500 + i;
        row.title = pick(texts);
        row.artist = pick(texts);
        row.filename = i % 3 == 0 ? "" : "spots\\" + pick(texts) + ".mp4";
        row.file_audio = i % 4 == 0 ? "a.wav" : "";
        row.radio_file_audio = i % 5 == 0 ? "\\\\nas\\r.wav" : "";
        row.source_path = i % 2 == 0 ? std::optional<std::string>("D:\\Media") : std::nullopt;
        row.audio_channel = pick(texts);
        row.audio_profile = i % 6 == 0 ? "P1" : "";
        row.mark_in = i * 10;
        row.mark_out = -i;
        // Runs from -3 to 3, so negative, zero and positive volumes all occur.
        row.volume = i % 7 - 3;
        row.crop_l = i % 2;
        row.crop_r = i % 3 == 1 ? -4 : 0;
        row.crop_b = i % 5;
        row.crop_t = i % 11 == 0 ? 9 : 0;
        row.force_field = i % 2;
        row.ignore_mark = i % 3 == 0;
        rows.push_back(std::move(row));
    }
    // Set after the loop, so these two cases are there whatever the random numbers give.
    rows[7].end = midnight({2024, 4, 30});  // beyond the days written
    rows[8].start.reset();
    return rows;
}

// What the text writer gave for one file.
struct WrittenText {
    // At most one of text and refusal is set. With neither, nothing plays on that day.
    Texts path;
    std::optional<std::string> text;
    std::optional<std::string> refusal;

    friend bool operator==(const WrittenText&, const WrittenText&) = default;
    // Prints the size of a text and not the text itself, which keeps the message of a failed
    // comparison of many files readable.
    friend std::ostream& operator<<(std::ostream& out, const WrittenText& file) {
        out << testing::PrintToString(file.path);
        if (file.refusal) out << " refused: " << *file.refusal;
        if (file.text) out << " text of " << file.text->size() << " bytes";
        return out;
    }
};

std::vector<WrittenText> written_texts(std::span<const ExportGroup> groups,
                                       const std::vector<CommercialScheduleRecord>& rows, std::string_view fallback,
                                       const Date& first) {
    std::vector<WrittenText> files;
    // The text arrives in two layers: an empty outer one means a day without entries, and an inner
    // one without a value carries the error that refused the document. Text and path are copied,
    // so the list does not depend on the writer after the call.
    commsched::write_day_schedule_text(groups, rows, fallback, first, [&](const commsched::DayScheduleText& file) {
        WrittenText copy{file.path, std::nullopt, std::nullopt};
        if (file.text && *file.text) copy.text = **file.text;
        if (file.text && !*file.text) copy.refusal = file.text->error().message();
        files.push_back(std::move(copy));
        // Asks for the next file; false would end the writing.
        return true;
    });
    return files;
}

// The same from the documents: their text, or what saving them refuses.
std::vector<WrittenText> document_texts(std::span<const ExportGroup> groups,
                                        const std::vector<CommercialScheduleRecord>& rows, std::string_view fallback,
                                        const Date& first) {
    std::vector<WrittenText> files;
    for (const DayScheduleFile& file : commsched::write_day_schedule(groups, rows, fallback, first)) {
        WrittenText copy{file.path, std::nullopt, std::nullopt};
        if (file.document) {
            // Has to be asked before to_xml, so that a document that cannot be saved gives its
            // refusal here and no text, as the text writer does.
            if (auto writable = file.document->check_writable(); writable)
                copy.text = file.document->to_xml();
            else
                copy.refusal = writable.error().message();
        }
        files.push_back(std::move(copy));
    }
    return files;
}

// The text writer is held to the slower way through the documents: the same paths in the same
// order, the same bytes and the same refusals. The checks after the comparison make sure that the
// two agree on something worth comparing.
TEST(ScheduleDocuments, TheFilesTextsAreTheDocumentsTexts) {
    const ExportGroup groups[] = {{"G1", {"TV1", "RAD"}}, {"", {"TV2"}}};
    std::vector<CommercialScheduleRecord> rows = varied_periods();
    const std::vector<WrittenText> texts = written_texts(groups, rows, "FB", {2024, 3, 1});
    // Compared as a whole, so a file missing from one side fails too.
    ASSERT_EQ(texts, document_texts(groups, rows, "FB", {2024, 3, 1}));
    // The fixture reaches what it is there for: days without entries, and documents
    // holding escapes, line breaks and repaired bytes.
    const auto has = [&](std::string_view piece) {
        return std::any_of(texts.begin(), texts.end(), [&](const WrittenText& file) {
            return file.text && file.text->find(piece) != std::string::npos;
        });
    };
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const WrittenText& file) { return !file.text; }));
    // Markup is escaped, a line feed is written as carriage return and line feed, and a lone
    // carriage return is kept. The last piece is the UTF-8 form of the replacement character,
    // which takes the place of the byte that is no UTF-8.
    EXPECT_TRUE(has("&amp;") && has("&lt;srl&gt;") && has("two\r\nlines") && has("lone\rcr") && has("\xef\xbf\xbd"));
    // "cropt" is left open at the end because a number follows it in the file. "h-005" comes from
    // the times "-5 700".
    EXPECT_TRUE(has("<bh0700>") && has("<cropt") && has("<h-005>"));

    // A value XML does not admit refuses the documents it is in, with the refusal saving
    // them gives: the first such value in the document.
    rows[3].title = "bell\a";
    rows[5].artist = "nul\x01";
    // TV2 is listed in the second group only, so the documents of the first group are not touched
    // by these two values.
    rows[3].channel = rows[5].channel = "TV2";
    const std::vector<WrittenText> refused = written_texts(groups, rows, "FB", {2024, 3, 1});
    // The equality also covers the files without such values, which must still have their texts.
    EXPECT_EQ(refused, document_texts(groups, rows, "FB", {2024, 3, 1}));
    // Without this the comparison would pass even if neither side refused a document.
    EXPECT_TRUE(
        std::any_of(refused.begin(), refused.end(), [](const WrittenText& file) { return file.refusal.has_value(); }));
}

// The callback reports failure by returning false. The writer must stop there and not go on to the
// remaining days.
TEST(ScheduleDocuments, TheWritingOfTextsEndsWhenAFileFails) {
    const std::vector<CommercialScheduleRecord> rows = varied_periods();
    std::vector<Texts> paths;
    commsched::write_day_schedule_text({&kGroup, 1}, rows, "", {2024, 3, 1},
                                       [&](const commsched::DayScheduleText& file) {
                                           paths.push_back(file.path);
                                           // True for the first two files and false for the third,
                                           // whose path is already recorded, so exactly three
                                           // paths are expected out of 20 days.
                                           return paths.size() < 3;
                                       });
    EXPECT_EQ(paths, (std::vector<Texts>{{"Data", "RDX", "ADVBanner", "2024", "20240301.xml"},
                                         {"Data", "RDX", "ADVBanner", "2024", "20240302.xml"},
                                         {"Data", "RDX", "ADVBanner", "2024", "20240303.xml"}}));
}

TEST(ScheduleDocuments, CropsAreWrittenOnlyWhenNotZero) {
    CommercialScheduleRecord row;
    row.crop_l = 1;
    row.crop_b = -9;
    SettingsSection section("s");
    // The key is there already in other letter case. Writing the crop replaces its value, but
    // keeps its spelling and place; "cropb2" is new and is added after it.
    section.set("CropL2", "old");
    commsched::write_crops(section, row, "2");
    // The right and top crops are 0 and leave no key behind.
    EXPECT_EQ(section.pairs(), (Pairs{{"CropL2", "1"}, {"cropb2", "-9"}}));
}

}  // namespace schedule_documents_test

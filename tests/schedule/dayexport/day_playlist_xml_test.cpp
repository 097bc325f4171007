// The day's playlist file for the playout system: a fixture day of every kind of row gives the
// file of tests/fixtures/schedule/dayexport byte for byte (mirrored block rows put in place the
// way the engine does); then the rules one by one: row numbering and counts, the begin of the
// day, the unchaining before errored rows, notes and time signals, segments and their copyright
// texts, alternative files, and where a row's element is found.
#include "schedule/dayexport/day_playlist_xml.hpp"

#include "fixtures.hpp"
#include "catalog/tables/row_readers.hpp"
#include "config/files.hpp"
#include "schedule/dayexport/mirrored_blocks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::day_playlist_xml_test {
namespace {

using catalog::RowMap;
using dayexport::AlternativeRule;
using dayexport::DayExportContext;
using dayexport::DayExportXml;

constexpr domain::Date kDay{2024, 1, 5};
constexpr std::int64_t kSix = 6 * 3'600'000;

// Rows start in the 06:00 clock unless a test changes it. The element id is the number the
// context's maps are searched by, so a test must use the same id in both.
catalog::DailyRow row_of(std::string table, std::int64_t element, std::string key, std::int64_t run_time) {
    catalog::DailyRow row;
    row.table_element = std::move(table);
    row.id_element = element;
    row.key = std::move(key);
    row.run_time = run_time;
    row.clock_begin_hour = kSix;
    return row;
}

// A note has no element, hence the 0. Its own id takes that place in the file, so an id of 0 keeps
// the note out of it.
catalog::DailyRow note_of(std::int64_t id, std::string text, std::string key, std::int64_t run_time) {
    catalog::DailyRow row = row_of("NOTE", 0, std::move(key), run_time);
    row.id = id;
    // The title takes its copy before the text is moved into the note; the other way round it
    // would be left with a moved-from string.
    row.title = text;
    row.note = std::move(text);
    return row;
}

// An empty optional as the element stands for a rule whose replacement file is gone. The rule can
// still pick a row, and that is not the same as having no rule.
AlternativeRule rule(std::string tables, std::string title, std::string category, std::optional<RowMap> element) {
    AlternativeRule out;
    out.rule.table_query = std::move(tables);
    out.rule.title_query = std::move(title);
    out.rule.category_query = std::move(category);
    out.element = std::move(element);
    return out;
}

// The value of a key of a section; none when the key is not set.
std::optional<std::string> value(const config::SettingsDoc& document, std::string_view section, std::string_view key) {
    const config::SettingsSection* found = document.find_section(section);
    // The pointer keeps a key that is not set apart from one set to an empty text. The tests below
    // rely on that difference: "" and nullopt are two separate expectations.
    const std::string* text = found ? found->find(key) : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::vector<std::string> section_names(const config::SettingsDoc& document) {
    std::vector<std::string> names;
    for (const config::SettingsSection& section : document.sections()) names.push_back(section.name());
    return names;
}

// A day of every kind of row, with what the engine would load for it.
struct FixtureDay {
    std::vector<catalog::DailyRow> rows;
    // Everything the writer looks up comes from here, keyed by table and id, so the tests need no
    // database.
    DayExportContext context;
};

// The order of the rows matters: the file numbers its sections by the rows written, and the tests
// below look for row1 to row8. A row added in the middle moves all the later numbers and changes
// the golden file too.
FixtureDay fixture_day() {
    FixtureDay day;
    DayExportContext& context = day.context;
    // The day opens with its STOPSET note, which gives the begin of the day.
    day.rows.push_back(note_of(101, "STOPSET 06:00:00 06:00:30", "K1", kSix));

    // A parametric row has no element to look up, yet it is written, as row2, because it has an id
    // of its own.
    catalog::DailyRow parametric = row_of("PARAMETRIC-zn_songs", 0, "K2", kSix);
    parametric.id = 102;
    parametric.title = "Canzone rock";
    day.rows.push_back(parametric);

    // A song an alternative rule sends as another file; the user changed its mark-in.
    catalog::DailyRow song = row_of("zn_songs", 5001, "K3", kSix + 1'000);
    song.certificate = "CERT-1";
    song.break_date = domain::Date{2024, 1, 5};
    song.on_air_mark_in = 250;
    song.on_air_mark_out = 201'000;
    song.chain = true;
    // With this flag the file carries the row's own mark-in, 250, and not the 100 of the catalog
    // row below.
    song.modified_by_user = true;
    song.marks.markin = 250;
    song.marks.markout = 201'000;
    song.check_bit = 1;
    day.rows.push_back(song);
    // The "0" values are deliberate: copyr2 and timeextension must come out as empty texts, while
    // copyr1 passes through unchanged.
    context.element_rows[{"zn_songs", 5001}] = {
        {"id", "5001"}, {"title", "Big Rock Song"}, {"artist", "The Band"}, {"channel", "TV1"},
        {"filename", "bigrock.mp3"}, {"markin", "100"}, {"markout", "200000"}, {"duration", "210000"},
        {"category", "ROCK"}, {"source", "1"}, {"modifydate", "20231201"}, {"mediaexist", "1"},
        {"validmonths", "8190"}, {"copyr1", "Label A"}, {"copyr2", "0"}, {"code", "S5001"}, {"year", "1999"},
        {"timeextension", "0"}, {"videofps", "0"}};
    // An empty table list means the default tables, zn_songs among them, and "%rock%" matches "Big
    // Rock Song". The mark-out and duration differ from the song's, so a mix-up of the two
    // elements would show in the file.
    context.alternatives.push_back(rule("", "%rock%", "", RowMap{{"filename", "clean_edit.mp3"}, {"source", "2"},
                                                                 {"duration", "180000"}, {"ignoremark", "1"},
                                                                 {"markin", "0"}, {"markout", "179000"}}));
    // This rule matches any title as well. It stands second to show that the search stops at the
    // first rule that picks the row.
    context.alternatives.push_back(rule("", "%", "", RowMap{{"filename", "any_title.mp3"}}));

    // Segment 2 of a program: its file from the segment, its copyright text from the program.
    catalog::DailyRow program = row_of("zn_programs", 7001, "K4", kSix + 202'000);
    // The number is matched against the "segment" column of the program's segments. In the file
    // the segment's id, 9002, becomes the element id and the program's 7001 moves to id_episode.
    program.segment = 2;
    day.rows.push_back(program);
    context.element_rows[{"zn_programs", 7001}] = {{"id", "7001"}, {"title", "Magazine"}, {"channel", "TV1"},
                                                   {"copyr1", "Prog rights"}, {"modifydate", "20231115"}};
    // Segments are filed under the id of the program they belong to, not under their own. The
    // empty copyr1 of segment 2 is what sends the writer to the program for "Prog rights".
    context.segment_rows[{"zn_programs_segment", 7001}] = {
        {{"id", "9001"}, {"segment", "1"}, {"filename", "mag_1.mp4"}},
        {{"id", "9002"}, {"segment", "2"}, {"filename", "mag_2.mp4"}, {"title", "Magazine part 2"},
         {"duration", "600000"}, {"copyr1", ""}}};

    // Segment 3 of a show's episode, with the show's automation of that segment and the show's
    // copyright text where segment and episode have none.
    catalog::DailyRow episode = row_of("zn_shows_episodes_segment", 9103, "K5", kSix + 802'000);
    // The row's element is the segment, 9103, but the episode and its segments are looked up by
    // this id, 8001.
    episode.id_episode = 8001;
    episode.segment = 3;
    day.rows.push_back(episode);
    context.element_rows[{"zn_shows_episodes", 8001}] = {{"id", "8001"}, {"id_shows", "60"}, {"channel", "TV1"},
                                                         {"title", "Episode 12"}};
    context.segment_rows[{"zn_shows_episodes_segment", 8001}] = {
        {{"id", "9103"}, {"segment", "3"}, {"filename", "ep12_3.mp4"}, {"duration", "300000"}}};
    context.show_rows[60] = {{"id", "60"}, {"copyr1", "Show rights"}};
    context.show_segment_automations[{60, 3}] = 44;

    // A composition has no file name of its own: the file gets "Morning mix.xml" from its
    // description, and its duration of "0" becomes empty.
    catalog::DailyRow composition = row_of("zn_compositions", 300, "K6", kSix + 1'102'000);
    day.rows.push_back(composition);
    context.element_rows[{"zn_compositions", 300}] = {{"id", "300"}, {"description", "Morning mix"}, {"duration", "0"},
                                                      {"modifydate", "20240102"}, {"category", "MIX"},
                                                      {"groupname", "Mattino"}, {"channel", "TV1"}};

    // An automation gives its name as the title and has no file name in the file.
    catalog::DailyRow automation = row_of("zn_automation", 12, "K7", kSix + 1'102'000);
    day.rows.push_back(automation);
    context.element_rows[{"zn_automation", 12}] = {{"id", "12"}, {"name", "Switch to studio"}, {"channel", ""}};

    // The block row mirrors the NEWS block of the latest earlier day it began on: a clip whose
    // dated file name is filled from that day, and a song the catalog no longer has.
    catalog::DailyRow block = row_of("zn_blocks", 3, "K8", kSix + 1'200'000);
    block.block_type = 2;
    block.block_days = -1;
    block.title = "NEWS";
    // The notes include the exported day itself, which must be passed over. With block_days at -1
    // the nearest earlier day, 4 January, is chosen rather than 3 January.
    const std::vector<catalog::BlockBeginNote> notes{{"BLOCKBEGIN NEWS", {2024, 1, 5}},
                                                    {"BLOCKBEGIN NEWS", {2024, 1, 4}},
                                                    {"BLOCKBEGIN NEWS", {2024, 1, 3}}};
    const std::optional<domain::Date> source = dayexport::block_source_date(notes, block.title, block.block_days, kDay);
    EXPECT_EQ(source, (domain::Date{2024, 1, 4}));
    // 13:00 is the time on the source day. The name's placeholders are filled from that day and
    // hour, giving news_240104_1300.mp3, although the clip now airs at 06:20.
    catalog::DailyRow clip = row_of("zn_clips", 400, "B1", 13 * 3'600'000);
    clip.on_air_duration = 60'000;
    clip.element = std::make_shared<const RowMap>(RowMap{{"filename", "news_<yyMMdd_HHmm>.mp3"}});
    catalog::DailyRow gone = row_of("zn_songs", 5999, "B2", 13 * 3'600'000 + 60'000);
    gone.title = "Lost song";
    gone.chain = true;  // chained to the errored row that follows: unchained in the file
    gone.on_air_duration = 120'000;
    // Only a row with its element attached can give a name. The lost song has none, so the reader
    // answers nullopt for it.
    const dayexport::FileNameReader file_name = [](const catalog::DailyRow& row) -> std::optional<std::string> {
        if (!row.element) return std::nullopt;
        return catalog::row_text(*row.element, "filename");
    };
    // The block row itself is not added: its mirrored rows stand in its place, with keys built
    // from its own, such as K8-1. The clip starts where the block did, at kSix + 1,200,000, and
    // the song 60,000 ms later.
    for (catalog::DailyRow& mirrored : dayexport::retime_block_rows(block, {clip, gone}, *source, file_name))
        day.rows.push_back(std::move(mirrored));
    // The catalog still holds the name with its placeholders. The file must show the one filled in
    // for the mirrored row, so the row's name wins over this one.
    context.element_rows[{"zn_clips", 400}] = {{"id", "400"}, {"title", "News jingle"}, {"channel", "TV1"},
                                               {"filename", "news_<yyMMdd_HHmm>.mp3"}, {"modifydate", "20230101"}};

    // This row shows that an errored row is neither counted nor written, and not listed as missing
    // either.
    catalog::DailyRow errored = row_of("zn_songs", 5003, "K9", kSix + 1'380'000);
    errored.errors = true;
    day.rows.push_back(errored);
    return day;
}

// Binary mode keeps the line ends as they are, as the comparison is byte for byte. A file that
// cannot be opened reads as an empty text, so the comparison fails instead of throwing.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DayPlaylistXml, TheFixtureDayGivesTheGoldenFile) {
    const FixtureDay day = fixture_day();
    const DayExportXml xml = dayexport::playlist_xml("zn", day.rows, day.context, 0, kDay);

    const std::filesystem::path golden = testing::fixture_path("schedule/dayexport/20240105.xml");
    const std::string written = xml.document.to_xml();
    if (written != file_text(golden)) {
        // Kept beside the build for a look at the difference.
        const std::filesystem::path actual = std::filesystem::current_path() / "20240105.actual.xml";
        (void)config::write_file_atomically(actual, written);
        // This failure does not end the test, so the counts below are still checked.
        ADD_FAILURE() << "the written file differs from " << golden << "; it is in " << actual;
    }

    // Nine rows tried (the errored row is not), eight written: the mirrored song is gone from the
    // catalog.
    EXPECT_EQ(xml.rows_counted, 9U);
    EXPECT_EQ(xml.rows_written, 8U);
    ASSERT_EQ(xml.missing.size(), 1U);
    // The time is the one the block gave the song: 1,200,000 plus the clip's 60,000 after 06:00.
    // The title comes from the row, as there is no element to read it from.
    EXPECT_EQ(xml.missing[0], (dayexport::MissingElement{"zn_songs", kSix + 1'260'000, 5999, "Lost song"}));
}

// The keys the file leaves out because they are empty are still set, in their order, with their
// empty values: the playout's reader meets them in that order in the desktop program's files.
TEST(DayPlaylistXml, RowKeysInTheirOrderWithEmptyOnes) {
    const FixtureDay day = fixture_day();
    const DayExportXml xml = dayexport::playlist_xml("zn", day.rows, day.context, 0, kDay);
    const config::SettingsSection* note = xml.document.find_section("row1");
    ASSERT_NE(note, nullptr);
    // The vector compares order as well as content. The note's own id, 101, stands as id_element,
    // and beginday is the 06:00:00 of the STOPSET in milliseconds.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"table_element", "NOTE"}, {"id_element", "101"}, {"id_episode", ""}, {"dt_element", "20240105"},
        {"onairclock", "21600000"}, {"id_id", "K1"}, {"onairmarkin", "0"}, {"onairmarkout", "0"},
        {"adjustable", ""}, {"suspended", ""}, {"chain", ""}, {"runtime", "21600000"}, {"certificate", ""},
        {"beginday", "21600000"}, {"modifiedbyuser", ""}, {"markout", ""}, {"note", "STOPSET 06:00:00 06:00:30"}};
    EXPECT_EQ(note->pairs(), expected);
    // The General section comes after the rows. The numbers have no holes: the lost song and the
    // errored row use none up.
    EXPECT_EQ(section_names(xml.document),
              (std::vector<std::string>{"row1", "row2", "row3", "row4", "row5", "row6", "row7", "row8", "General"}));
}

// Without a counted row even the General section is left out, so the document is just its root.
TEST(DayPlaylistXml, AnEmptyOrAllErroredDayHasNoSectionAtAll) {
    catalog::DailyRow errored = row_of("zn_songs", 1, "K1", 0);
    errored.errors = true;
    for (const std::vector<catalog::DailyRow>& rows : {std::vector<catalog::DailyRow>{}, std::vector<catalog::DailyRow>{errored}}) {
        const DayExportXml xml = dayexport::playlist_xml("zn", rows, {}, 0, kDay);
        EXPECT_EQ(xml.document.root, "Settings");
        EXPECT_TRUE(xml.document.sections().empty());
        EXPECT_EQ(xml.rows_counted, 0U);
        EXPECT_EQ(xml.rows_written, 0U);
    }
}

TEST(DayPlaylistXml, RowsWithoutAnIdAreNeitherWrittenNorCounted) {
    DayExportContext context;
    context.element_rows[{"zn_songs", 7}] = {{"title", "Kept"}};
    // The note lacks its own id and the first song its element id. The row that remains is row1,
    // so the numbers follow the rows written and not their place in the day.
    const std::vector<catalog::DailyRow> rows{note_of(0, "Unsaved note", "K1", 0), row_of("zn_songs", 0, "K2", 0),
                                     row_of("zn_songs", 7, "K3", 0)};
    const DayExportXml xml = dayexport::playlist_xml("zn", rows, context, 0, kDay);
    EXPECT_EQ(xml.rows_counted, 1U);
    EXPECT_EQ(xml.rows_written, 1U);
    EXPECT_EQ(value(xml.document, "row1", "id_id"), "K3");
}

TEST(DayPlaylistXml, TheBeginOfTheDay) {
    const catalog::DailyRow stopset = note_of(1, "STOPSET 07:00:00 07:00:30", "K1", 0);
    const catalog::DailyRow song = row_of("zn_songs", 7, "K2", 0);
    catalog::DailyRow errored_song = song;
    errored_song.errors = true;
    DayExportContext context;
    // An empty map is enough for the element to count as found. Without the entry the song would
    // be reported missing and not written.
    context.element_rows[{"zn_songs", 7}] = {};
    const struct {
        const char* why;
        std::vector<catalog::DailyRow> rows;
        // 0 means the caller gives no begin; then an opening STOPSET may supply it, 07:00:00 being
        // 25,200,000 ms.
        std::int64_t given;
        std::optional<std::string> begin;
    } cases[] = {
        {"the caller's", {song}, 5'000, "5000"},
        {"the opening STOPSET's", {stopset, song}, 0, "25200000"},
        {"an errored row before the STOPSET does not count", {errored_song, stopset, song}, 0, "25200000"},
        {"a STOPSET after a playing row opens nothing", {song, stopset}, 0, std::nullopt},
        {"none", {song}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const DayExportXml xml = dayexport::playlist_xml("zn", c.rows, context, c.given, kDay);
        // Every written row carries the same begin, so each one is checked. In the cases without a
        // begin the key must not be set at all.
        for (std::size_t n = 1; n <= xml.rows_written; ++n)
            EXPECT_EQ(value(xml.document, "row" + std::to_string(n), "beginday"), c.begin) << c.why;
    }
}

TEST(DayPlaylistXml, NotesAndTimeSignals) {
    // The note must be exactly TIMESIGNAL to keep its category. "TIMESIGNAL 2" gets the key with
    // an empty value, and an ordinary note does not get the key, though all three rows say "Top".
    catalog::DailyRow signal = note_of(1, "TIMESIGNAL", "K1", 0);
    signal.category = "Top";
    catalog::DailyRow longer = note_of(2, "TIMESIGNAL 2", "K2", 0);
    longer.category = "Top";
    catalog::DailyRow plain = note_of(3, "Say hello", "K3", 0);
    plain.category = "Top";
    plain.marks.markout = 4'000;
    catalog::DailyRow titled = note_of(4, "", "K4", 0);
    // With an empty note the title is written in its place, cut from 120 to 100 characters.
    titled.title = std::string(120, 'x');
    catalog::DailyRow relative = note_of(5, "BREAK 00:15:00 R", "K5", 0);
    // A relative break counts from its clock: 10:00 plus 00:15:00 is written as "BREAK h1015".
    relative.clock_begin_hour = 10 * 3'600'000;
    const struct {
        catalog::DailyRow row;
        std::optional<std::string> category;
        std::string note;
        std::string markout;
    } cases[] = {
        {signal, "Top", "TIMESIGNAL", ""},
        {longer, "", "TIMESIGNAL 2", ""},
        {plain, std::nullopt, "Say hello", "4000"},
        {titled, std::nullopt, std::string(100, 'x'), ""},
        {relative, std::nullopt, "BREAK h1015", ""},
    };
    for (const auto& c : cases) {
        const DayExportXml xml = dayexport::playlist_xml("zn", std::vector<catalog::DailyRow>{c.row}, {}, 0, kDay);
        EXPECT_EQ(value(xml.document, "row1", "category"), c.category) << c.row.note;
        EXPECT_EQ(value(xml.document, "row1", "note"), c.note) << c.row.note;
        EXPECT_EQ(value(xml.document, "row1", "markout"), c.markout) << c.row.note;
    }
}

TEST(DayPlaylistXml, ARowChainedToAnErroredRowIsUnchained) {
    catalog::DailyRow first = row_of("zn_songs", 7, "K1", 0);
    first.chain = true;
    catalog::DailyRow second = first;
    second.key = "K2";
    catalog::DailyRow errored = row_of("zn_songs", 7, "K3", 0);
    errored.errors = true;
    DayExportContext context;
    context.element_rows[{"zn_songs", 7}] = {};
    // The second row loses its chain because an errored row follows, while the first keeps its own
    // since the row after it plays. As the errored row takes no number, the fourth row is row3.
    const DayExportXml xml = dayexport::playlist_xml("zn", std::vector<catalog::DailyRow>{first, second, errored, first},
                                                     context, 0, kDay);
    EXPECT_EQ(value(xml.document, "row1", "chain"), "1");
    EXPECT_EQ(value(xml.document, "row2", "chain"), "");
    EXPECT_EQ(value(xml.document, "row3", "chain"), "1");  // the last row has no next row
    EXPECT_EQ(xml.rows_written, 3U);
}

TEST(DayPlaylistXml, OptionalRowKeys) {
    DayExportContext context;
    context.element_rows[{"zn_songs", 7}] = {};
    catalog::DailyRow old_break = row_of("zn_songs", 7, "K1", 0);
    old_break.break_date = domain::Date{1900, 12, 31};
    // Copied from the first row, so just the break date and the check bit can explain a
    // difference. The dates stand on either side of the limit: 31 December 1900 counts as no date,
    // 1 January 1901 is written.
    catalog::DailyRow recent_break = old_break;
    recent_break.break_date = domain::Date{1901, 1, 1};
    recent_break.check_bit = 3;
    const DayExportXml xml =
        dayexport::playlist_xml("zn", std::vector<catalog::DailyRow>{old_break, recent_break}, context, 0, kDay);
    EXPECT_EQ(value(xml.document, "row1", "breakdate"), std::nullopt);
    EXPECT_EQ(value(xml.document, "row1", "checkbit"), std::nullopt);
    EXPECT_EQ(value(xml.document, "row2", "breakdate"), "19010101");
    EXPECT_EQ(value(xml.document, "row2", "checkbit"), "3");
}

// The element keys of the day export's modes: a segment's empty copyright text from its program,
// then from the show; "0" among copyr2 to copyr4 empty; "timeextension" always there; the
// modification date only for the tables that carry one.
TEST(DayPlaylistXml, ElementKeysOfTheDayExportsModes) {
    const FixtureDay day = fixture_day();
    const DayExportXml xml = dayexport::playlist_xml("zn", day.rows, day.context, 0, kDay);
    const struct {
        const char* section;
        const char* key;
        // nullopt asks that the key is not set, "" that it is set and empty. The song's
        // timeextension is empty, whereas the composition has no such key.
        std::optional<std::string> expected;
    } cases[] = {
        {"row3", "copyr1", "Label A"},
        {"row3", "copyr2", ""},
        {"row3", "timeextension", ""},
        {"row3", "datemodified", "20231201"},
        {"row3", "markin", "250"},  // the user's own mark
        {"row3", "months", "8190"},
        {"row4", "table_element", "zn_programs_segment"},
        {"row4", "id_episode", "7001"},
        {"row4", "id_element", "9002"},
        {"row4", "segment", "2"},
        {"row4", "copyr1", "Prog rights"},
        {"row4", "filename", "mag_2.mp4"},
        {"row4", "datemodified", "20231115"},
        {"row4", "segment_automation", std::nullopt},
        {"row5", "table_element", "zn_shows_episodes_segment"},
        {"row5", "id_episode", "8001"},
        {"row5", "id_element", "9103"},
        {"row5", "segment_automation", "44"},
        {"row5", "copyr1", "Show rights"},
        {"row5", "datemodified", std::nullopt},
        {"row6", "filename", "Morning mix.xml"},
        {"row6", "duration", ""},
        {"row6", "datemodified", "20240102"},
        {"row6", "timeextension", std::nullopt},
        {"row7", "title", "Switch to studio"},
        {"row7", "filename", std::nullopt},
        {"row8", "id_id", "K8-1"},
        {"row8", "filename", "news_240104_1300.mp3"},  // the mirrored row's dated name
        {"row8", "runtime", "22800000"},
    };
    for (const auto& c : cases) EXPECT_EQ(value(xml.document, c.section, c.key), c.expected) << c.section << " " << c.key;
}

TEST(DayPlaylistXml, ASegmentTheElementNoLongerHasIsCountedAndLeftOut) {
    DayExportContext context;
    context.element_rows[{"zn_programs", 70}] = {};
    // The program has segment 1 alone, so the row asking for segment 3 finds the program but not
    // its part.
    context.segment_rows[{"zn_programs_segment", 70}] = {{{"id", "1"}, {"segment", "1"}}};
    catalog::DailyRow third = row_of("zn_programs", 70, "K1", 0);
    third.segment = 3;
    catalog::DailyRow whole = row_of("zn_programs", 70, "K2", 0);  // segment 0: the program itself
    const DayExportXml xml = dayexport::playlist_xml("zn", std::vector<catalog::DailyRow>{third, whole}, context, 0, kDay);
    EXPECT_EQ(xml.rows_counted, 2U);
    EXPECT_EQ(xml.rows_written, 1U);
    // The list of missing elements is for those the catalog lacks. Here the program exists, so the
    // row shows just as the difference between counted and written.
    EXPECT_TRUE(xml.missing.empty());
    EXPECT_EQ(value(xml.document, "row1", "table_element"), "zn_programs");
    EXPECT_EQ(value(xml.document, "row1", "id_id"), "K2");
}

TEST(DayPlaylistXml, TheFirstAlternativeRuleThatPicksTheRowWins) {
    const RowMap first{{"filename", "first.mp3"}, {"ignoremark", "0"}};
    const RowMap second{{"filename", "second.mp3"}};
    const struct {
        const char* why;
        std::string table;
        std::vector<AlternativeRule> rules;
        // nullopt means the row gets no alternative file name at all.
        std::optional<std::string> file;
    } cases[] = {
        {"two rules pick the song: the first", "zn_songs",
         {rule("", "%rock%", "", first), rule("zn_songs", "", "", second)}, "first.mp3"},
        {"a rule for other tables is passed over", "zn_songs",
         {rule("zn_clips", "", "", first), rule("zn_songs , zn_clips", "", "", second)}, "second.mp3"},
        {"the category must match", "zn_songs", {rule("", "", "pop%", first), rule("", "", "ROCK", second)},
         "second.mp3"},
        {"the picking rule's element is gone: nothing, later rules unasked", "zn_songs",
         {rule("", "%", "", std::nullopt), rule("", "%", "", second)}, std::nullopt},
        {"no default table: no rule is asked", "zn_jingles", {rule("zn_jingles", "", "", first)}, std::nullopt},
    };
    for (const auto& c : cases) {
        DayExportContext context;
        context.alternatives = c.rules;
        // Title and category are in another case than most of the patterns: "%rock%" and "ROCK"
        // must match all the same, while "pop%" does not and lets the next rule be asked.
        context.element_rows[{c.table, 7}] = {{"title", "A ROCK SONG"}, {"category", "rock"}};
        const DayExportXml xml =
            dayexport::playlist_xml("zn", std::vector<catalog::DailyRow>{row_of(c.table, 7, "K1", 0)}, context, 0, kDay);
        EXPECT_EQ(value(xml.document, "row1", "alternativefilename"), c.file) << c.why;
    }
}

TEST(DayPlaylistXml, WhereARowsElementIsFound) {
    // The id 9 is the segment's own and must not become the key. For a program segment of a show
    // the id comes from the attached element's id_element, 77; without a show it is the row's
    // id_episode, 33.
    catalog::DailyRow attached = row_of("ZN_Programs_Segment", 9, "", 0);
    attached.id_shows = 4;
    attached.id_episode = 33;
    attached.element = std::make_shared<const RowMap>(RowMap{{"id_element", "77"}});
    catalog::DailyRow plain_segment = attached;
    plain_segment.id_shows = 0;
    catalog::DailyRow errored = row_of("zn_songs", 5, "", 0);
    errored.errors = true;
    using dayexport::ElementKey;
    const struct {
        const char* why;
        catalog::DailyRow row;
        // The table to read, the id in it and the table of its segments, if it has one. Names come
        // out in lower case with the export's prefix, so "tv_shows_episodes" is looked up as
        // "zn_shows_episodes". nullopt means there is nothing to load for the row.
        std::optional<ElementKey> key;
    } cases[] = {
        {"a song", row_of("ZN_Songs", 5, "", 0), ElementKey{"zn_songs", 5, std::nullopt}},
        {"a program", row_of("zn_programs", 5, "", 0), ElementKey{"zn_programs", 5, "zn_programs_segment"}},
        {"a program segment of a show", attached, ElementKey{"zn_programs", 77, "zn_programs_segment"}},
        {"a program segment", plain_segment, ElementKey{"zn_programs", 33, "zn_programs_segment"}},
        {"an episode", row_of("tv_shows_episodes", 5, "", 0),
         ElementKey{"zn_shows_episodes", 5, "zn_shows_episodes_segment"}},
        {"no element id", row_of("zn_songs", 0, "", 0), std::nullopt},
        {"a note", row_of("NOTE", 5, "", 0), std::nullopt},
        {"a parametric row", row_of("PARAMETRIC-zn_songs", 5, "", 0), std::nullopt},
        {"an errored row", errored, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dayexport::element_key(c.row, "zn"), c.key) << c.why;
}

}  // namespace
}  // namespace nuv::schedule::day_playlist_xml_test

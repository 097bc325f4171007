// The rows of a clock: what each table's catalog row gives a row, notes, blocks and disabled
// rules, loading stored rows and handing them back for saving, and the running times after
// an edit.
#include "schedule/clock/clock_model.hpp"
#include "schedule/clock/clock_run_times.hpp"

#include "schedule/clock/clock_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace nuv::schedule::clock_model_test {
namespace {

using namespace clock_test;

// Each catalog row below also holds columns its table must not read, so a field taken from the
// wrong column shows. The filter's title "unused" loses to its description, the automation's
// duration 9000 and the rule's 5 come out as 0, and the playlist's category "E" comes out empty.
TEST(ClockElementFromRow, EachTableGivesItsOwnFields) {
    // A filter has no length of its own: averagelength becomes the duration, and with no markout
    // column the mark-out follows it, 210000 for both. The table_element column goes to
    // filter_table, while the row's own table_element stays the filters table.
    const RowMap filter{{"id", "4"},           {"description", "Hits 80"}, {"category", "B"},
                        {"groupname", "Gold"}, {"averagelength", "210000"}, {"table_element", "ch1_songs"},
                        {"title", "unused"}};
    const RowMap automation{{"id", "5"}, {"name", "Switch to studio"}, {"category", "C"}, {"groupname", "Tech"},
                            {"duration", "9000"}};
    const RowMap composition{{"id", "6"}, {"description", "Opening"}, {"duration", "45000"}, {"category", "D"},
                             {"groupname", "Shows"}};
    const RowMap playlist{{"id", "8"}, {"description", "Night list"}, {"duration", "3600000"}, {"category", "E"}};
    const RowMap rule{{"id", "9"}, {"description", "No repeats"}, {"duration", "5"}};
    const RowMap program{{"id", "10"},       {"title", "News"},           {"artist", "Desk"},
                         {"duration", "600000"}, {"markin", "1000"},       {"markout", "590000"},
                         {"volume", "80"},       {"executionmode", "5"},   {"segment", "3"},
                         {"idepisodeschedule", "12"}, {"intro", "4000"},   {"fileaudio", "news.wav"}};
    // The expected values stand in the order of the fields: id and texts first, then duration,
    // mark-in, mark-out and intro. Where the catalog row has no markout the duration is expected
    // there, as with the composition's 45000. The song and the program have their own and keep it,
    // 2000 and 590000.
    const struct {
        const char* table;
        RowMap row;
        std::int64_t id_element;
        std::string title, category, groupname, artist, filter_table;
        std::int64_t duration, markin, markout, intro;
    } cases[] = {
        {"ch1_filters", filter, 4, "Hits 80", "B", "Gold", "", "ch1_songs", 210000, 0, 210000, 0},
        {"ch1_automation", automation, 5, "Switch to studio", "C", "Tech", "", "", 0, 0, 0, 0},
        {"CH1_Compositions", composition, 6, "Opening", "D", "Shows", "", "", 45000, 0, 45000, 0},
        {"ch1_manual_playlist", playlist, 8, "Night list", "", "", "", "", 3600000, 0, 3600000, 0},
        {"ch1_rules", rule, 9, "No repeats", "", "", "", "", 0, 0, 0, 0},
        // Programs read the general columns but are not among the tables whose 22 marks are
        // read again: the intro stays 0.
        {"ch1_programs", program, 10, "News", "", "", "Desk", "", 600000, 1000, 590000, 0},
        {"ch1_songs", song_catalog_row(7, 180000), 7, "Volare", "A", "Pop", "Modugno", "", 180000, 1000, 2000, 3000},
    };
    for (const auto& c : cases) {
        const ClockElement row = clock::element_from_row(c.table, c.row, "CH1");
        // The name is kept as it was passed, even though "CH1_Compositions" in mixed case is still
        // recognised as the compositions table.
        EXPECT_EQ(row.table_element, c.table);
        EXPECT_EQ(row.channel, "CH1") << c.table;
        EXPECT_EQ(row.id_element, c.id_element) << c.table;
        EXPECT_EQ(row.title, c.title) << c.table;
        EXPECT_EQ(row.category, c.category) << c.table;
        EXPECT_EQ(row.groupname, c.groupname) << c.table;
        EXPECT_EQ(row.artist, c.artist) << c.table;
        EXPECT_EQ(row.filter_table, c.filter_table) << c.table;
        EXPECT_EQ(row.duration, c.duration) << c.table;
        EXPECT_EQ(row.marks.markin, c.markin) << c.table;
        EXPECT_EQ(row.marks.markout, c.markout) << c.table;
        EXPECT_EQ(row.marks.intro, c.intro) << c.table;
        // Both ids are 0 because the element is neither stored nor part of a clock yet. Rows in a
        // clock count from 1, so 0 never names one of them.
        EXPECT_EQ(row.id, 0) << c.table;
        EXPECT_EQ(row.row_id, 0u) << c.table;
        EXPECT_EQ(row.row, c.row) << c.table << ": the catalog row is kept";
    }
    // These columns are set in the program's row alone, so they are checked here and not as
    // further fields of the table above.
    const ClockElement news = clock::element_from_row("ch1_programs", program, "CH1");
    EXPECT_EQ(news.marks.volume, 80);
    EXPECT_EQ(news.marks.executionmode, 5);
    EXPECT_EQ(news.segment, 3);
    EXPECT_EQ(news.id_episode_schedule, 12);
    EXPECT_EQ(news.fileaudio, "news.wav");
}

TEST(ClockElementFromRow, OddColumnsReadAsZeroOrEmpty) {
    // A text that is not a number reads as 0, a number too large for 64 bits is held at the
    // largest value, and a column that is absent, here the title, reads as empty. None of them
    // makes the call fail.
    const ClockElement row =
        clock::element_from_row("ch1_songs", {{"id", "x"}, {"duration", "1e300"}, {"markin", "-"}}, "");
    EXPECT_EQ(row.id_element, 0);
    EXPECT_EQ(row.duration, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(row.marks.markin, 0);
    EXPECT_EQ(row.title, "");
}

TEST(ClockElementBuilders, NotesBlocksAndDisabledRules) {
    // A note keeps its length in the mark-out and leaves the duration at 0, so code that wants the
    // length of a note has to look at markout. The text is held twice, as title and as note, and
    // the two must stay equal.
    const ClockElement stop_set = clock::note_element(NoteText{"STOPSET 00:10:00 00:12:00", "", 30000}, "CH1");
    EXPECT_EQ(stop_set.table_element, "NOTE");
    EXPECT_EQ(stop_set.title, "STOPSET 00:10:00 00:12:00");
    EXPECT_EQ(stop_set.note, stop_set.title);
    EXPECT_EQ(stop_set.duration, 0);
    EXPECT_EQ(stop_set.marks.markout, 30000);
    EXPECT_FALSE(stop_set.row);

    // A time signal is a NOTE row too, but it does not count as a plain note. The edits depend on
    // this difference: along a chain a time signal takes the suspended flag, a plain note does
    // not.
    const ClockElement signal = clock::note_element(NoteText{"TIMESIGNAL", "Top", 12000}, "CH1");
    EXPECT_EQ(signal.category, "Top");
    EXPECT_TRUE(clock::is_time_signal(signal));
    EXPECT_FALSE(clock::is_plain_note(signal));
    EXPECT_TRUE(clock::is_plain_note(stop_set));

    // A block given by its table is a different thing from a BLOCKBEGIN note: it has no note text
    // and is not a note row.
    const ClockElement block = clock::block_element("zn_blocks", "Morning", 2, 7, "CH1");
    EXPECT_EQ(block.table_element, "zn_blocks");
    EXPECT_EQ(block.title, "Morning");
    EXPECT_EQ(block.block_type, 2);
    EXPECT_EQ(block.block_days, 7);
    EXPECT_EQ(block.note, "");
    EXPECT_FALSE(clock::is_note_row(block));

    // The rule's id lives on in the text alone, "RULEOFF 12", so the wording has to stay exact.
    const ClockElement rule_off = clock::rule_off_element(12, "CH1");
    EXPECT_EQ(rule_off.table_element, "NOTE");
    EXPECT_EQ(rule_off.title, "RULEOFF 12");
    EXPECT_EQ(rule_off.note, "RULEOFF 12");
    EXPECT_EQ(rule_off.marks.markout, 0);
    EXPECT_EQ(rule_off.channel, "CH1");
}

TEST(ClockDeriveFields, MarksComeFromTheElementUnlessTheUserChangedThem) {
    ClockElement row = clock::element_from_row("ch1_songs", song_catalog_row(7, 180000), "CH1");
    EXPECT_EQ(row.marks, catalog::mark_fields(*row.row)) << "all 22 marks of a songs row";

    // The flag has to be set before the fields are derived, since it is what protects the marks.
    // The category is emptied to show that the flag covers the marks and not the other derived
    // fields.
    row.modified_by_user = true;
    row.marks.markin = 5;
    row.category.clear();
    clock::derive_element_fields(row);
    EXPECT_EQ(row.marks.markin, 5) << "the user's marks stay";
    EXPECT_EQ(row.category, "A") << "the rest is read again";

    ClockElement note = clock_note("Call the office");
    note.marks.markin = 5;
    clock::derive_element_fields(note);
    EXPECT_EQ(note.marks.markin, 5) << "a row without catalog row is left alone";
}

TEST(ClockLoadRows, StoredFieldsStayAndTheCatalogRowIsReadAgain) {
    catalog::ClockElementRecord stored_song;
    stored_song.id = 31;
    stored_song.channel = "CH1";
    stored_song.table_element = "ch1_songs";
    stored_song.id_element = 7;
    stored_song.title = "Volare (stored)";
    stored_song.category = "old";
    stored_song.duration = 180000;
    stored_song.chain = true;
    // Set to a value other than the default, so that losing the field between loading and saving
    // would show.
    stored_song.skip_if_without_announce = true;
    stored_song.marks.markin = 99;
    catalog::ClockElementRecord stored_note;
    stored_note.id = 32;
    stored_note.table_element = "NOTE";
    stored_note.title = "BLOCKBEGIN Morning";
    stored_note.note = "BLOCKBEGIN Morning";
    stored_note.marks.markout = 5000;
    // Same record as the first song, mark-in 99 included, with just the id and the flag changed.
    // Any difference between the two rows after loading therefore comes from the flag: the first
    // gets 1000 from the catalog, this one keeps 99.
    catalog::ClockElementRecord stored_user_song = stored_song;
    stored_user_song.id = 33;
    stored_user_song.modified_by_user = true;

    // The row already there has used row id 1. Loading replaces it but goes on counting, so the
    // three loaded rows get 2, 3 and 4 and an id held from before cannot point at a new row.
    ClockRows clock = clock_of({clock_note("before")});
    clock::load_rows(clock, {{stored_song, song_catalog_row(7, 180000)},
                             {stored_note, std::nullopt},
                             {stored_user_song, song_catalog_row(7, 180000)}});
    ASSERT_EQ(clock.rows.size(), 3u);
    EXPECT_EQ(clock.rows[0].row_id, 2u) << "loading does not reset the counter";
    EXPECT_EQ(clock.rows[2].row_id, 4u);
    EXPECT_EQ(clock.rows[0].artist, "Modugno");
    EXPECT_EQ(clock.rows[0].category, "A");
    EXPECT_EQ(clock.rows[0].title, "Volare (stored)") << "a songs row's title is the stored one";
    EXPECT_EQ(clock.rows[0].marks.markin, 1000);
    EXPECT_EQ(clock.rows[2].marks.markin, 99);

    // Saving hands back the stored fields, in row order, as they now are.
    const std::vector<catalog::ClockElementRecord> records = clock::element_records(clock);
    ASSERT_EQ(records.size(), 3u);
    // Without a catalog row nothing is derived, so the note comes back field by field as stored,
    // its empty channel and its mark-out of 5000 included.
    EXPECT_EQ(records[1], stored_note);
    // What is saved differs from what was loaded in the fields read again, here the category and
    // the marks. The duration is read again too, but both sources say 180000.
    catalog::ClockElementRecord expected_song = stored_song;
    expected_song.category = "A";
    expected_song.marks = catalog::mark_fields(song_catalog_row(7, 180000));
    EXPECT_EQ(records[0], expected_song);
    EXPECT_TRUE(records[0].skip_if_without_announce);

    // Ids are given by position, so they must come in the order in which element_records returned
    // the rows. Two ids for three rows show what happens when the list is short.
    const std::vector<std::int64_t> saved_ids{41, 42};
    clock::set_stored_ids(clock, saved_ids);
    EXPECT_EQ(clock.rows[0].id, 41);
    EXPECT_EQ(clock.rows[1].id, 42);
    EXPECT_EQ(clock.rows[2].id, 33) << "rows beyond the ids keep theirs";
}

TEST(ClockRecomputeTimes, PositionsRunningTimesAndTheLastChain) {
    ClockRows clock = clock_of({
        clock_song(180000, "plain"),
        with_mode(clock_song(60000, "background"), catalog::ModeBackground),
        clock_note("Call the office", 30000),
        [] {
            ClockElement row = clock_song(200000, "marked");
            row.marks.markin = 10000;
            row.marks.markout = 150000;
            return row;
        }(),
        [] {
            ClockElement row = clock_song(0, "backwards");
            row.marks.markin = 9000;
            row.marks.markout = 4000;
            return row;
        }(),
        chained(clock_song(1000, "last")),
    });
    clock::recompute_times(clock);
    // The run time of a row is the sum of the lengths before it, its own left out, and positions
    // go up in steps of two from 2. The marked song adds 150000 - 10000 = 140000, which takes
    // 210000 to 350000. The backwards one would give 4000 - 9000 = -5000, counts as 0, and leaves
    // the last row at 350000 as well.
    const struct {
        std::int64_t position, run_time, markout;
    } expected[] = {
        {2, 0, 180000},          // mark-out 0 becomes the duration
        {4, 180000, 0},          // background: adds nothing, its mark-out stays unset
        {6, 180000, 30000},      // a note of 30 s adds 30 s
        {8, 210000, 150000},     // mark-out minus mark-in
        {10, 350000, 4000},      // a negative length counts 0
        {12, 350000, 1000},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(clock.rows[i].position, expected[i].position) << i;
        EXPECT_EQ(clock.rows[i].run_time, expected[i].run_time) << i;
        EXPECT_EQ(clock.rows[i].marks.markout, expected[i].markout) << i;
    }
    EXPECT_EQ(clock.rows[2].duration, 0) << "a note's length is its mark-out";
    // A chain ties a row to the next one, and the last row has none, so the recomputation clears
    // the flag it was built with.
    EXPECT_FALSE(clock.rows[5].chain) << "the last row is not chained";
}

TEST(ClockRecomputeTimes, AutoVoiceOverMarksComeFromTheComputation) {
    // A song ending on a 10 s outro, a voice over of 20 s laid over it, a song with a 5 s intro:
    // the voice over starts at the previous song's outro (10 s into its file) and ends where the
    // next intro begins (20 s - 5 s).
    ClockElement before = clock_song(180000, "before");
    // The outro starts at 170000 of 180000, which leaves the 10 s the voice over's mark-in is
    // taken from.
    before.marks.outtro = 170000;
    ClockElement voice_over = with_mode(clock_song(20000, "voice over"), catalog::ModeAutoVoiceOver);
    voice_over.table_element = "ch1_voiceover";
    ClockElement after = clock_song(120000, "after");
    after.marks.intro = 5000;
    ClockRows clock = clock_of({before, voice_over, after});
    clock::recompute_times(clock);
    const catalog::MarkFields& marks = clock.rows[1].marks;
    EXPECT_EQ(marks.markin, 10000);
    EXPECT_EQ(marks.markout, 15000);
    EXPECT_EQ(marks.mixin, 10000);
    EXPECT_EQ(marks.mixout, 5000);
    // The played part is 15000 - 10000 = 5000 and not the file's 20000, so the next song starts at
    // 180000 + 5000.
    EXPECT_EQ(clock.rows[2].run_time, 185000) << "the voice over adds its played part";

    // Taken as copies, because the second pass writes into the same rows. The computation
    // overwrites marks that it also reads, such as a mark-out of 0 replaced by the duration, so
    // running it again must not shift them further.
    const std::vector<ClockElement> once(clock.rows.rows().begin(), clock.rows.rows().end());
    clock::recompute_times(clock);
    for (std::size_t i = 0; i < once.size(); ++i)
        EXPECT_EQ(clock.rows[i].marks, once[i].marks) << i << ": a second pass changes nothing";
}

// Two overflows are met in turn. The length of the first row, largest minus smallest value, does
// not fit in 64 bits and is held at the maximum; adding the second row's equal length to that sum
// must hold there too and not wrap to a negative time.
TEST(ClockRecomputeTimes, HugeMarksSaturate) {
    ClockElement huge = clock_song(0, "huge");
    huge.marks.markout = std::numeric_limits<std::int64_t>::max();
    huge.marks.markin = std::numeric_limits<std::int64_t>::min();
    ClockRows clock = clock_of({huge, huge, clock_song(1000)});
    clock::recompute_times(clock);
    EXPECT_EQ(clock.rows[1].run_time, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(clock.rows[2].run_time, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace nuv::schedule::clock_model_test

// Start times of a list of rows: played parts by execution mode, TIMESET and STOPSET notes,
// the corrections of a late schedule, liners over their neighbours and the late flags.
#include "schedule/timing/start_times.hpp"

#include "schedule/daily/daily_row.hpp"
#include "schedule/timing/timing_fixtures.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace nuv::schedule {
namespace {

using namespace timing_test;

// Both functions must accept a list without rows, and neither may add one.
TEST(StartTimes, EmptyListComputesNothing) {
    std::vector<TimingItem> items;
    runtime::compute_start_times({}, items, 0, 0);
    runtime::mark_late_rows(items, 0);
    EXPECT_TRUE(items.empty());
}

// Each case changes one three-minute song and compares its played part, its shown times and the
// start of the next row. An ignore_mark of 1 drops the mark-out and 3 drops both marks. A refrain
// without its end plays ten seconds from the middle between refrain-in and the end of the song:
// (60,000 + 180,000) / 2 gives 120,000 to 130,000.
TEST(StartTimes, PlayedPartOfOneRowByItsMarksAndMode) {
    const struct {
        const char* what;
        std::function<void(TimingItem&)> set;
        // from and to are positions inside the audio file, while shown_start and shown_end are
        // offsets from the row's start time. Marks of 5,000 and 175,000 are therefore shown as 0
        // to 170,000.
        std::int64_t from, to, shown_start, shown_end;
    } cases[] = {
        {"no marks", [](TimingItem&) {}, 0, 180'000, 0, 180'000},
        {"marks", [](TimingItem& t) { t.mark_in = 5'000, t.mark_out = 175'000; }, 5'000, 175'000, 0, 170'000},
        {"both marks ignored",
         [](TimingItem& t) { t.mark_in = 5'000, t.mark_out = 175'000, t.ignore_mark = 3; }, 0, 180'000, 0, 180'000},
        {"mark-out ignored", [](TimingItem& t) { t.mark_out = 170'000, t.ignore_mark = 1; }, 0, 180'000, 0, 180'000},
        {"mark-out before mark-in", [](TimingItem& t) { t.mark_in = 100'000, t.mark_out = 50'000; }, 100'000, 50'000, 0, 0},
        {"background", [](TimingItem& t) { t.execution_mode = 7, t.mark_in = 3'000, t.mix_in = 2'000, t.mix_out = 4'000; },
         3'000, 3'000, 0, 0},
        {"refrain without its end",
         [](TimingItem& t) { t.execution_mode = 9, t.refrain_in = 60'000; }, 120'000, 130'000, 0, 10'000},
        // 10,002.5 rounds to even.
        {"refrain middle rounds to even",
         [](TimingItem& t) { t.execution_mode = 9, t.refrain_in = 0, t.mark_out = 5; }, 2, 10'002, 0, 10'000},
        {"refrain", [](TimingItem& t) { t.execution_mode = 9, t.refrain_in = 40'000, t.refrain_out = 70'000; },
         40'000, 70'000, 0, 30'000},
        {"short mark", [](TimingItem& t) { t.execution_mode = 8, t.short_mark_in = 10'000, t.short_mark_out = 25'000; },
         10'000, 25'000, 0, 15'000},
        {"short mark without its end", [](TimingItem& t) { t.execution_mode = 8, t.short_mark_in = 10'000; }, 0, 180'000,
         0, 180'000},
        // A voice-over is shown over its neighbours; the next row still starts at its end.
        {"voice-over widened", [](TimingItem& t) { t.execution_mode = 5, t.mix_in = 2'000, t.mix_out = 3'000; }, 0,
         180'000, -2'000, 183'000},
        {"excluded", [](TimingItem& t) { t.excluded = true; }, 0, 0, 0, 0},
    };
    const std::int64_t start = hms(10, 0, 0);
    for (const auto& c : cases) {
        TimingItem row = song(180'000);
        c.set(row);
        // The one-second song behind the row reveals where the schedule goes on after it.
        const auto items = computed({row, song(1'000)}, start);
        const TimingItem& t = items[0];
        EXPECT_EQ(t.on_air_mark_in, c.from) << c.what;
        EXPECT_EQ(t.on_air_mark_out, c.to) << c.what;
        EXPECT_EQ(t.run_time, start + c.shown_start) << c.what;
        EXPECT_EQ(t.run_time_end, start + c.shown_end) << c.what;
        // The next start follows the played part and not the shown end: the voice-over is shown
        // until 183,000, but the next row begins at 180,000. A mark-out before the mark-in counts
        // as 0, so the schedule does not run backwards.
        EXPECT_EQ(items[1].run_time, start + std::max<std::int64_t>(0, c.to - c.from)) << c.what;
        // Positions go up in steps of two, beginning at 2.
        EXPECT_EQ(t.position, 2);
        EXPECT_EQ(items[1].position, 4);
    }
}

// The first song ends at 9:01, then the TIMESET moves the schedule on to 10:00. The song after it
// ends at 10:01, and the relative TIMESET moves on again to 10:10.
TEST(StartTimes, TimesetStartsAtItsTimeAndTheRowsAfterFollow) {
    TimingItem relative = note("TIMESET 00:10:00 R");
    // The R makes the time an offset from base_time: 10:00:00 plus 00:10:00 gives 10:10:00.
    relative.base_time = hms(10, 0, 0);
    const auto items = computed({song(60'000), note("TIMESET 10:00:00"), song(60'000), relative, song(1'000)}, hms(9, 0, 0));
    EXPECT_EQ(items[0].run_time, hms(9, 0, 0));
    EXPECT_EQ(items[1].run_time, hms(10, 0, 0));
    EXPECT_EQ(items[2].run_time, hms(10, 0, 0));
    EXPECT_EQ(items[2].run_time_end, hms(10, 1, 0));
    EXPECT_EQ(items[3].run_time, hms(10, 10, 0));
    EXPECT_EQ(items[4].run_time, hms(10, 10, 0));
}

// An item has a time when it is a counted NOTE row, in either letter case, whose text is a
// complete TIMESET. The title is read in place of an empty note. In the case with the cut
// character the two bytes of one UTF-8 letter fall into different pieces, the hour taking the
// first byte, and the result is no time.
TEST(StartTimes, TimesetTime) {
    TimingItem titled = note("");
    titled.title = "TIMESET 06:30:00";
    TimingItem excluded = note("TIMESET 10:00:00");
    excluded.excluded = true;
    TimingItem lower = note("TIMESET 10:00:00");
    lower.table_element = "note";
    const struct {
        const char* what;
        TimingItem item;
        std::optional<std::int64_t> time;
    } cases[] = {
        {"time", note("TIMESET 10:00:00"), hms(10, 0, 0)},
        {"blanks before the time", note("TIMESET   10:00:00"), hms(10, 0, 0)},
        {"title of an empty note", titled, hms(6, 30, 0)},
        {"table in lower case", lower, hms(10, 0, 0)},
        {"excluded", excluded, std::nullopt},
        {"too short", note("TIMESET 10:00"), std::nullopt},
        {"a piece cuts a character", note("TIMESET 1\xC3\xA8:00:00"), std::nullopt},
        {"not a TIMESET", note("STOPSET 10:00:00 10:05:00"), std::nullopt},
        {"not a note", [] { TimingItem t = song(1); t.note = "TIMESET 10:00:00"; return t; }(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(runtime::timeset_time(c.item), c.time) << c.what;
}

// The search begins at the given index, skips songs and excluded rows and returns the index of the
// next STOPSET. A negative index searches from the beginning. When nothing is found the result is
// 5, the size of the list, so callers must compare it with the size before using it as an index.
TEST(StartTimes, NoteFixedTimeFindsTheNextCountedStopset) {
    TimingItem excluded = note("STOPSET 08:00:00 08:05:00");
    excluded.excluded = true;
    const std::vector<TimingItem> items{note("STOPSET 09:00:00 09:05:00"), song(1), excluded,
                                        note("STOPSET ab:cd"), note("STOPSET 10:00:00 10:05:00")};
    const struct {
        std::int64_t from;
        std::size_t index;
        std::int64_t start, end;
    } cases[] = {
        {-5, 0, hms(9, 0, 0), hms(9, 5, 0)},
        {1, 3, -1, -2},  // unreadable: the times stay as they were
        {4, 4, hms(10, 0, 0), hms(10, 5, 0)},
        {5, 5, -1, -2},
        {99, 5, -1, -2},
    };
    for (const auto& c : cases) {
        // Two different negative values that no readable note here produces, so the test can tell
        // that the times were left alone and not exchanged.
        std::int64_t start = -1, end = -2;
        EXPECT_EQ(runtime::note_fixed_time(items, c.from, start, end), c.index) << c.from;
        EXPECT_EQ(start, c.start) << c.from;
        EXPECT_EQ(end, c.end) << c.from;
    }
}

// The chained songs before the stop set play 60,000 and 30,000 - 10,000 = 20,000, together 80,000.
// The group therefore begins at row 0, and its start moves from 10:00:00 back to 9:58:40.
TEST(StartTimes, StopGroupStartMovesAChainedStopsetBack) {
    TimingItem a = song(60'000);
    a.mark_out = 60'000;
    TimingItem b = song(30'000);
    b.mark_in = 10'000, b.mark_out = 30'000;
    const std::vector<TimingItem> items{chained(a), chained(b), chained(note("STOPSET 10:00:00 10:05:00")), song(90'000),
                                        note("STOPSET 11:00:00 11:05:00")};
    std::int64_t start = hms(10, 0, 0), end = hms(10, 5, 0);
    EXPECT_EQ(runtime::stop_group_start(items, 2, start, end), 0U);
    EXPECT_EQ(start, hms(10, 0, 0) - 80'000);
    EXPECT_EQ(end, hms(10, 5, 0) - 80'000 + 80'000);  // the song after it has no mark-out
    // start and end are both read and written by the call, so they are set again before the second
    // one. The song before this STOPSET is not chained, so the group is the stop set alone and the
    // times stay.
    start = hms(11, 0, 0), end = hms(11, 5, 0);
    EXPECT_EQ(runtime::stop_group_start(items, 4, start, end), 4U);
    EXPECT_EQ(start, hms(11, 0, 0));
    EXPECT_EQ(end, hms(11, 5, 0));
}

// Stop sets reached early, in their window and late, corrected by each mode. The rows are
// songs of the given lengths, suspended where marked, before STOPSET 10:00:00 10:05:00; the
// initial time is chosen so that the schedule reaches the stop set at `reached`.
struct StopCase {
    const char* what;
    std::vector<std::int64_t> lengths;  // negative: a suspended song of that length
    // The arrival before any correction. Since the window is 10:00:00 to 10:05:00, a value past
    // its end calls for one.
    std::int64_t reached;
    std::int64_t mode;
    // The expected start of the stop set after the correction, including a wait when the songs end
    // before the window opens.
    std::int64_t stop_start;
    std::vector<std::int64_t> played;  // on-air durations of the songs after the correction
};

// Each case runs with songs that have their mark-out and with songs that have none (mark-out
// 0 plays to the end of the file): a restored row plays the same either way.
void check_stop_case(const StopCase& c, bool with_mark_out) {
    // Lays out the songs, the STOPSET and one closing song, then compares the corrected schedule
    // with the case.
    std::vector<TimingItem> items;
    std::int64_t total = 0;
    for (const std::int64_t length : c.lengths) {
        TimingItem row = song(length < 0 ? -length : length);
        // Without this line the mark-out stays 0, and a row that was dropped and put back has to
        // find its end from the duration.
        if (with_mark_out) row.mark_out = row.duration;
        row.suspended = length < 0;
        items.push_back(row);
        // The sum uses the positive durations, suspended songs included, because the uncorrected
        // schedule plays them all.
        total += row.duration;
    }
    items.push_back(note("STOPSET 10:00:00 10:05:00"));
    items.push_back(song(1'000));
    // Starting total before the wanted arrival makes the songs end at it. For the first case that
    // is 9:58:00 less two minutes, so 9:56:00.
    const auto result = computed(items, c.reached - total, {c.mode, false});
    // The songs come first, one for each length, so the number of lengths is the index of the
    // STOPSET.
    const TimingItem& stop = result[c.lengths.size()];
    EXPECT_EQ(stop.run_time, c.stop_start) << c.what;
    for (std::size_t k = 0; k < c.played.size(); ++k) EXPECT_EQ(result[k].on_air_duration, c.played[k]) << c.what << " row " << k;
    // The corrected rows follow one another.
    for (std::size_t k = 1; k < c.lengths.size(); ++k)
        EXPECT_EQ(result[k].run_time, result[k - 1].run_time_end) << c.what << " row " << k;
    // The closing song shows that the rows after the stop set were moved along with it.
    EXPECT_EQ(result.back().run_time, stop.run_time_end) << c.what;
}

// An early schedule waits for 10:00:00, and one inside the window is left alone. Mode 0 drops from
// the last group backwards: from 10:08 two groups of two minutes lead to 10:06 and then 10:04. It
// stops at the 400-second group, which would bring 10:06 down to 9:59:20. Mode 2 passes over that
// group and drops the 60 seconds before it, arriving at 10:05:00.
TEST(StartTimes, StopSetCorrectionsByMode) {
    // In the restoring cases only the 400 seconds stay dropped, so 10:06:00 becomes 9:59:20 and
    // the stop set waits until 10:00:00. Mode 4 keeps the 400-second group and drops 50 seconds,
    // which still leaves 10:05:10. Mode 6 drops 200 + 150 seconds to land at 10:00:10, since
    // dropping all 450 would be early. With a single group of 400 seconds mode 6 stays late,
    // whereas mode 7 drops it and waits.
    const StopCase cases[] = {
        {"early: waits for the window", {120'000}, hms(9, 58, 0), 0, hms(10, 0, 0), {120'000}},
        {"inside the window", {-120'000, -120'000}, hms(10, 3, 0), 0, hms(10, 3, 0), {120'000, 120'000}},
        {"mode 0 drops both", {-120'000, -120'000}, hms(10, 8, 0), 0, hms(10, 4, 0), {0, 0}},
        {"mode 0 stops at a longer group", {-60'000, -400'000}, hms(10, 6, 0), 0, hms(10, 6, 0), {60'000, 400'000}},
        {"mode 2 skips a longer group", {-60'000, -400'000}, hms(10, 6, 0), 2, hms(10, 5, 0), {0, 400'000}},
        {"no suspended rows", {120'000, 120'000}, hms(10, 8, 0), 0, hms(10, 8, 0), {120'000, 120'000}},
        // Mode 1 drops back to a group longer than the window, then puts back what fits.
        {"mode 1 restores", {-30'000, -400'000, -40'000}, hms(10, 6, 0), 1, hms(10, 0, 0), {30'000, 0, 40'000}},
        {"mode 3 restores", {-30'000, -400'000, -40'000}, hms(10, 6, 0), 3, hms(10, 0, 0), {30'000, 0, 40'000}},
        // Forward: the first group goes when the schedule, all groups gone, still arrives in time.
        {"mode 5 forward", {-100'000, -100'000, -100'000}, hms(10, 6, 0), 5, hms(10, 1, 0), {0, 0, 0}},
        {"mode 5 forward drops a long group", {-400'000, -50'000}, hms(10, 6, 0), 5, hms(10, 0, 0), {0, 50'000}},
        {"mode 4 keeps a group longer than the lateness", {-400'000, -50'000}, hms(10, 6, 0), 4, hms(10, 5, 10),
         {400'000, 0}},
        // The landing combination that drops most; ties go to the smallest mask (first kept).
        {"mode 6 lands", {-200'000, -150'000, -100'000}, hms(10, 6, 0), 6, hms(10, 0, 10), {0, 0, 100'000}},
        {"mode 6 tie", {-100'000, -100'000, -250'000}, hms(10, 6, 0), 6, hms(10, 0, 10), {100'000, 0, 0}},
        {"mode 6 never early", {-400'000}, hms(10, 6, 0), 6, hms(10, 6, 0), {400'000}},
        {"mode 7 prefers early", {-400'000}, hms(10, 6, 0), 7, hms(10, 0, 0), {0}},
        {"unknown mode", {-120'000}, hms(10, 8, 0), 11, hms(10, 8, 0), {120'000}},
    };
    for (const auto& c : cases)
        for (const bool with_mark_out : {true, false}) {
            SCOPED_TRACE(with_mark_out ? "with mark-out" : "without mark-out");
            check_stop_case(c, with_mark_out);
        }
}

// The M7 of the note takes precedence over the mode 6 passed in. Mode 6 would keep the 400-second
// song and stay at 10:06, while mode 7 drops it, arrives at 9:59:20 and waits for 10:00:00.
TEST(StartTimes, StopsetNoteCarriesItsOwnMode) {
    std::vector<TimingItem> items{suspended(song(400'000)), note("STOPSET 10:00:00 10:05:00 M7")};
    const auto result = computed(items, hms(10, 6, 0) - 400'000, {6, false});
    EXPECT_EQ(result[0].on_air_duration, 0);
    EXPECT_EQ(result[1].run_time, hms(10, 0, 0));
}

TEST(StartTimes, OnlyTheFirst24GroupsMayBeDropped) {
    // 26 groups of 1 second, then two that would land exactly: they lie beyond the 24th.
    std::vector<TimingItem> items;
    for (int k = 0; k < 24; ++k) items.push_back(suspended(song(1'000)));
    // Dropping one of these two songs would reach 10:02:40, inside the window. As groups 25 and 26
    // they are not considered.
    items.push_back(suspended(song(200'000)));
    items.push_back(suspended(song(200'000)));
    items.push_back(note("STOPSET 10:00:00 10:05:00 M6"));
    const auto result = computed(items, hms(10, 6, 0) - 424'000);
    for (int k = 0; k < 24; ++k) EXPECT_EQ(result[k].on_air_duration, 0) << k;
    EXPECT_EQ(result[24].on_air_duration, 200'000);
    EXPECT_EQ(result[25].on_air_duration, 200'000);
    // With the 24 short songs gone the schedule moves from 10:06:00 to 10:05:36. That is still
    // past the window, but it is the nearest arrival the first 24 groups allow.
    EXPECT_EQ(result[26].run_time, hms(10, 5, 36));
}

// The cut is measured from the end of the window. The end can lose 10 seconds, down to the outro,
// and the intro 15 more if truncate_intro is set. At 10:05:12 the row loses 10 seconds at its end
// and 2 of its intro and arrives at 10:05:00. At 10:05:30 both are used up and 5 seconds of
// lateness remain.
TEST(StartTimes, AdjustableRowsLoseTheirEndThenTheirIntro) {
    const struct {
        const char* what;
        std::int64_t reached;
        bool truncate_intro;
        std::int64_t from, to, stop_start;
    } cases[] = {
        {"end down to the outro", hms(10, 5, 30), false, 0, 190'000, hms(10, 5, 20)},
        {"and the intro", hms(10, 5, 30), true, 15'000, 190'000, hms(10, 5, 5)},
        {"part of the intro", hms(10, 5, 12), true, 2'000, 190'000, hms(10, 5, 0)},
        {"part of the end", hms(10, 5, 4), true, 0, 196'000, hms(10, 5, 0)},
    };
    for (const auto& c : cases) {
        TimingItem row = song(200'000);
        // The outro lies 10 seconds before the mark-out, and the intro takes the first 15 seconds.
        // These two spans limit what may be cut.
        row.mark_out = 200'000, row.outtro = 190'000, row.intro = 15'000, row.adjustable = true;
        const auto result = computed({row, note("STOPSET 10:00:00 10:05:00")}, c.reached - 200'000, {0, c.truncate_intro});
        EXPECT_EQ(result[0].on_air_mark_in, c.from) << c.what;
        EXPECT_EQ(result[0].on_air_mark_out, c.to) << c.what;
        EXPECT_EQ(result[0].on_air_duration, c.to - c.from) << c.what;
        EXPECT_EQ(result[1].run_time, c.stop_start) << c.what;
    }
}

// The first song ends at 9:58:00. The chained song lasts one minute, so it is held back until
// 9:59:00 and leads into the stop set without a gap, instead of the wait falling between the two.
TEST(StartTimes, ChainedStopsetWaitsForItsChain) {
    TimingItem lead = song(60'000);
    lead.mark_out = 60'000;
    const auto result =
        computed({song(60'000), chained(lead), note("STOPSET 10:00:00 10:05:00"), song(1'000)}, hms(9, 57, 0));
    EXPECT_EQ(result[1].run_time, hms(9, 59, 0));  // the chain starts so that the STOPSET is on time
    EXPECT_EQ(result[2].run_time, hms(10, 0, 0));
}

// A dropped or shortened row must not break a chain that leads into a stop set, so such rows lose
// both flags. Plain notes lose them too, while a TIMESIGNAL keeps them.
TEST(StartTimes, NotesAndStopChainsLoseTheirCorrectionFlags) {
    TimingItem signal = note("TIMESIGNAL ");
    signal.adjustable = signal.suspended = true;
    TimingItem plain = note("Benvenuti");
    plain.adjustable = plain.suspended = true;
    TimingItem a = song(1'000);
    a.adjustable = a.suspended = true;
    TimingItem b = a;
    const auto result = computed({signal, plain, chained(a), note("STOPSET 10:00:00 10:05:00"), b, chained(b), b, chained(b), chained(b)},
                                 hms(9, 0, 0));
    // Row 2 is chained to the STOPSET in row 3. Row 5 is chained to an ordinary song and keeps its
    // flags, but rows 7 and 8 form a chain that runs to the end of the list and lose them.
    const bool kept[] = {true, false, false, false, true, true, true, false, false};
    for (std::size_t k = 0; k < std::size(kept); ++k) {
        EXPECT_EQ(result[k].suspended, kept[k]) << k;
        EXPECT_EQ(result[k].adjustable, kept[k]) << k;
    }
}

// The day starts at 22:30:00, and nine songs of ten minutes bring it to midnight. The STOPSET of
// 00:30:00 is read as 24:30:00, which is 86,400,000 + 1,800,000 = 88,200,000, so the schedule
// waits half an hour. Read as a time of the first day, the window would long be over and the songs
// would count as late.
TEST(StartTimes, EveningDayUsesTheNextDaysWindow) {
    std::vector<TimingItem> items(9, song(600'000));
    items.push_back(note("STOPSET 00:30:00 00:35:00"));
    const auto result = computed(items, 81'000'000);
    EXPECT_EQ(result[9].run_time, 88'200'000);
    // Every row before the stop set ends in its window of the night, the first one too.
    for (std::size_t k = 0; k < result.size(); ++k) EXPECT_FALSE(result[k].late) << k;
}

// The excluded song does not count as a row before the stop set, so the list still opens with it.
// The song after it also starts at 06:00:00, because the STOPSET takes up no time itself.
TEST(StartTimes, InitialTimeFromAnOpeningStopset) {
    TimingItem excluded = song(5'000);
    excluded.excluded = true;
    const auto result = computed({excluded, note("STOPSET 06:00:00 06:05:00"), song(1'000)}, 0);
    EXPECT_EQ(result[1].run_time, hms(6, 0, 0));
    EXPECT_EQ(result[2].run_time, hms(6, 0, 0));
}

TEST(StartTimes, LateRowsEndAfterTheirWindow) {
    const auto result = computed({song(120'000), song(600'000), note("STOPSET 10:00:00 10:05:00"), song(600'000),
                                  note("STOPSET 10:20:00 10:25:00"), song(600'000)},
                                 hms(9, 55, 0));
    // The first song ends at 9:57, the second at 10:07, past the 10:05 end of its window, so it
    // and the STOPSET are late. The next song ends at 10:17, ahead of the second stop set. The
    // last one has no stop set after it and thus no window to miss.
    const bool late[] = {false, true, true, false, false, false};
    for (std::size_t k = 0; k < std::size(late); ++k) EXPECT_EQ(result[k].late, late[k]) << k;
}

// A liner over a song with a 10-second intro, after the given row.
struct LinerCase {
    const char* what;
    std::uint8_t mode;
    std::int64_t liner_length;
    // Without a value the liner is the first row, and its slot begins at the initial time.
    std::optional<TimingItem> before;
    // The difference between on_air_out and on_air_in is what the liner plays alone. mix_in is its
    // overlap with the row before, and mix_out its overlap with the next row.
    std::int64_t on_air_in, on_air_out, mix_in, mix_out;
};

// A 12-second liner exceeds the intro by 2 seconds. With overwriting these lie over the end of a
// long song before it; after a one-second row or a break, or without overwriting, they play alone.
// The 30-second auto voice-over takes 10 seconds of the outro and 10 of the intro and plays the
// middle 10 alone, hence 10,000 to 20,000.
TEST(StartTimes, LinersOverTheirNeighbours) {
    TimingItem break_note = note("BREAK h1000");
    // The break is as long as the 60-second song, so a different result comes from the kind of row
    // and not from its length.
    break_note.duration = 60'000;
    TimingItem outro_song = song(60'000);
    // Leaves an outro of 60,000 - 50,000, thus 10 seconds for a voice-over to cover.
    outro_song.outtro = 50'000;
    const LinerCase cases[] = {
        {"shorter than the intro", 1, 8'000, std::nullopt, 0, 0, 0, 10'000},
        {"after a short row plays alone", 1, 12'000, song(1'000), 0, 2'000, 0, 10'000},
        {"after a long song starts over its end", 1, 12'000, song(60'000), 2'000, 2'000, 2'000, 10'000},
        {"as long as the intro", 1, 10'001, song(60'000), 0, 0, 0, 10'001},
        {"after a break never overlaps", 1, 12'000, break_note, 0, 2'000, 0, 10'000},
        {"without overwrite never overlaps", 3, 12'000, song(60'000), 0, 2'000, 0, 10'000},
        {"begin: shorter than the intro", 2, 8'000, song(60'000), 0, 0, 0, 8'000},
        {"begin: longer", 2, 12'000, song(60'000), 2'000, 2'000, 2'000, 10'000},
        {"begin without overwrite: as long", 4, 10'000, song(60'000), 0, 0, 0, 10'000},
        {"begin without overwrite: longer", 4, 12'000, song(60'000), 0, 2'000, 0, 10'000},
        {"auto voice-over over the outro", 6, 30'000, outro_song, 10'000, 20'000, 10'000, 10'000},
        {"auto voice-over inside the intro", 6, 9'000, outro_song, 0, 0, 0, 9'000},
        {"auto voice-over between", 6, 15'000, outro_song, 5'000, 5'000, 5'000, 10'000},
    };
    const std::int64_t start = hms(10, 0, 0);
    for (const auto& c : cases) {
        std::vector<TimingItem> items;
        if (c.before) items.push_back(*c.before);
        items.push_back(with_mode(song(c.liner_length), c.mode));
        TimingItem next = song(180'000);
        next.intro = 10'000;
        items.push_back(next);
        const auto result = computed(items, start);
        // The liner is the last row but one whether or not a row stands before it.
        const TimingItem& liner = result[items.size() - 2];
        EXPECT_EQ(liner.on_air_mark_in, c.on_air_in) << c.what;
        EXPECT_EQ(liner.on_air_mark_out, c.on_air_out) << c.what;
        EXPECT_EQ(liner.mix_in, c.mix_in) << c.what;
        EXPECT_EQ(liner.mix_out, c.mix_out) << c.what;
        // The liner's slot follows the row before; it is shown from mix_in before it to
        // mix_out into the next row, which starts after the part it plays alone.
        const std::int64_t slot = c.before ? result[0].run_time_end : start;
        EXPECT_EQ(liner.run_time, slot - c.mix_in) << c.what;
        // For the 30-second voice-over the slot is 10:01:00. It is shown from 10:00:50 to
        // 10:01:20, and the next song starts at 10:01:10.
        EXPECT_EQ(liner.run_time_end, slot + (c.on_air_out - c.on_air_in) + c.mix_out) << c.what;
        EXPECT_EQ(result.back().run_time, slot + (c.on_air_out - c.on_air_in)) << c.what;
    }
}

// Background rows (mode 7) and excluded rows are passed over. Among notes the text decides: BREAK
// and ADVSPACE count, WAITUSER does not, and TIMESIGNAL needs the blank behind it. The table name
// may be in lower case. In another table the note text is ignored, so a clip with the note
// "Buongiorno" counts.
TEST(StartTimes, OnAirNeighbours) {
    TimingItem excluded = song(1);
    excluded.excluded = true;
    const struct {
        TimingItem item;
        bool neighbour;
    } cases[] = {
        {song(1), true},
        {with_mode(song(1), 7), false},
        {excluded, false},
        {note("WAITUSER"), false},
        {note("BREAK h1000"), true},
        {note("ADVSPACE 10:00:00 A"), true},
        {note("TIMESIGNAL "), true},
        {note("TIMESIGNAL"), false},
        {[] { TimingItem t = note("BREAK"); t.table_element = "note"; return t; }(), true},
        {[] { TimingItem t = note("Buongiorno"); t.table_element = "ch1_clips"; return t; }(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(runtime::is_on_air_neighbour(c.item), c.neighbour) << c.item.table_element << " " << c.item.note;
}

TEST(StartTimes, RuntimeItemsFromDailyRows) {
    catalog::DailyRow row = element_info_from_row("ch1_songs", {{"title", "Brano"}, {"duration", "180000"}, {"markin", "5000"},
                                                       {"markout", "175000"}, {"intro", "9000"}, {"executionmode", "9"},
                                                       {"ignoremark", "2"}, {"refrainin", "60000"}});
    // The clock's begin hour arrives in the item as base_time, from which a relative TIMESET is
    // counted.
    row.clock_begin_hour = hms(10, 0, 0);
    row.suspended = row.chain = true;
    // Copied before errors is set, so the two items differ in exclusion and execution mode alone.
    catalog::DailyRow unfilled = row;
    unfilled.errors = true;
    // A mode outside the known ones must become 0, the ordinary playing mode, and not reach the
    // timing code as 12.
    unfilled.marks.executionmode = 12;
    catalog::DailyRow note_row;
    note_row.table_element = "NOTE";
    note_row.note = "STOPSET 10:00:00 10:05:00";
    const std::vector<catalog::DailyRow> rows{row, unfilled, note_row};
    const auto items = runtime_items(rows);
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].title, "Brano");
    EXPECT_EQ(items[0].duration, 180'000);
    EXPECT_EQ(items[0].mark_in, 5'000);
    EXPECT_EQ(items[0].mark_out, 175'000);
    EXPECT_EQ(items[0].intro, 9'000);
    EXPECT_EQ(items[0].refrain_in, 60'000);
    EXPECT_EQ(items[0].ignore_mark, 2);
    EXPECT_EQ(items[0].execution_mode, 9);
    EXPECT_EQ(items[0].base_time, hms(10, 0, 0));
    EXPECT_TRUE(items[0].suspended && items[0].chain && !items[0].excluded);
    EXPECT_TRUE(items[1].excluded);
    EXPECT_EQ(items[1].execution_mode, 0);
    EXPECT_EQ(items[2].note, "STOPSET 10:00:00 10:05:00");
    // A note row has no marks filled in, so its ignore_mark comes out as 0.
    EXPECT_EQ(items[2].ignore_mark, 0);
}

}  // namespace
}  // namespace nuv::schedule

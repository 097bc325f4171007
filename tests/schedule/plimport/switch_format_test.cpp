// The switch-format reader of COMPLETE playlist files and its hour-by-hour merge into a day.
#include "schedule/plimport/switch_format.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule::plimport {
namespace switch_format_test {

// Turns playlist text into day rows and checks the outcome, first through the small text parsers
// and then through whole readings and merges. A test feeds tab-separated lines, options and a
// FakeCatalog to read_switch_format, find_locked_hours or import_type5, then flattens the rows
// with describe so that a whole day compares as a list of strings. The merge tests start from days
// built with day_row, whose marks tell old rows from imported ones. Times are in milliseconds, and
// import_type5 changes the day it is given, so tests that compare before and after take a copy
// first.
constexpr std::int64_t kHour = 3'600'000;

// An in-memory catalog of songs and clips that counts the lookups and the keys it is asked,
// and fails every lookup when told to.
struct FakeCatalog {
    std::vector<RowMap> songs;
    std::vector<RowMap> clips;
    std::vector<std::string> asked;  // table and the codes, one entry per find_by_keys
    bool fail = false;

    // The callbacks capture this, so the FakeCatalog must outlive the lookup made from it. They
    // read the rows and the fail flag when called, so a test may still change both after calling
    // lookup().
    PlaylistElementLookup lookup() {
        PlaylistElementLookup out;
        out.find_by_keys = [this](std::string_view table, const ElementKeyLists& keys,
                                  bool include_common) -> catalog::CatalogResult<std::vector<RowMap>> {
            // Recorded before the failure check, so a lookup that fails is logged too. The flag
            // prints as a word, which gives entries such as "zn_clips J1 true".
            asked.push_back(fmt::format("{} {} {}", table, fmt::join(keys.codes, ","), include_common));
            if (fail) return Failure{catalog::CatalogError::database("server has gone away")};
            // A table name other than "zn_songs" is answered from the clips; an unknown name is
            // not reported here.
            const std::vector<RowMap>& rows = table == "zn_songs" ? songs : clips;
            std::vector<RowMap> found;
            for (const RowMap& row : rows) {
                // Only the row's code is upper-cased, so a key passed in lower case finds nothing.
                // A key listed twice would return its row twice, and the rows come back in catalog
                // order, not in key order.
                for (const std::string& code : keys.codes)
                    if (domain::to_upper_unicode(row.at("code")) == code) found.push_back(row);
            }
            return found;
        };
        // A call here marks the test as failed but still returns an empty result, so the reader
        // can finish and the other checks are reported as well.
        out.rows_in_category = [](std::string_view, std::string_view) -> catalog::CatalogResult<std::vector<RowMap>> {
            ADD_FAILURE() << "the switch format never asks for a category";
            return std::vector<RowMap>{};
        };
        return out;
    }
};

// Holds just the three columns these tests need. The id is text, as in a row read from a table,
// and turns up as a number in id_element.
RowMap element(std::string id, std::string code, std::string title) {
    return {{"id", std::move(id)}, {"code", std::move(code)}, {"title", std::move(title)}};
}

// The third value is the word that opens the title of a row whose element was not found, as in
// "Missing : Blue Hour - Quartet".
const PlaylistImportTables kTables{"zn_songs", "zn_clips", "Missing"};

// The stopset bounds are five minutes before and thirty seconds after, which a generated note
// shows as "-00:05:00 00:00:30". They have an effect only when stopset is true; by default a CLOCK
// line adds no rows of its own.
PlaylistImportOptions options(bool stopset = false, bool timeset = false) {
    PlaylistImportOptions out;
    out.stopset_from = -300'000;
    out.stopset_to = 30'000;
    out.kind = PlaylistImportKind::Complete;
    out.stopset = stopset;
    out.timeset = timeset;
    return out;
}

// One row as a line: clock hour, table, title, note, the flags adjustable, suspended and chain,
// and the lengths when there are any.
std::string describe(const catalog::DailyRow& row) {
    // The clock is split by division: 37'800'000 gives hour 10 and a remainder of 1'800'000, which
    // is 30 minutes, so "10:30". Seconds are dropped, so two clocks within the same minute would
    // look alike.
    std::string out = fmt::format("{:02}:{:02} {} \"{}\"", row.clock_begin_hour / kHour, row.clock_begin_hour % kHour / 60'000,
                                  row.table_element, row.title);
    // The note, the flags and the lengths are left out when empty, so an expected string without
    // them also asserts that they are not set.
    if (!row.note.empty()) out += fmt::format(" note \"{}\"", row.note);
    if (row.adjustable || row.suspended || row.chain)
        out += fmt::format(" {}{}{}", row.adjustable ? 'A' : '-', row.suspended ? 'S' : '-', row.chain ? 'C' : '-');
    // Both lengths are printed as soon as one is set, so "0/60000" means a row with no duration
    // but one minute on air.
    if (row.duration != 0 || row.on_air_duration != 0) out += fmt::format(" {}/{}", row.duration, row.on_air_duration);
    if (row.modified_by_user) out += " user";
    return out;
}

// Keeps the order of the rows, so comparing two lists checks the sequence as well as the content.
std::vector<std::string> describe(const std::vector<catalog::DailyRow>& rows) {
    std::vector<std::string> out;
    for (const catalog::DailyRow& row : rows) out.push_back(describe(row));
    return out;
}

// For texts that must be readable. A failure is reported with its error and replaced by empty
// rows, so the result is not unwrapped when it holds an error.
SwitchFormatRows read(const std::string& text, FakeCatalog& catalog, const PlaylistImportOptions& with = options()) {
    auto result = read_switch_format(text, with, kTables, catalog.lookup());
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.has_value() ? result.release_value() : SwitchFormatRows{};
}

// An existing row of the day. The row id 7 and the key "kept" are marks that an imported row does
// not carry, so a test can see whether a row survived the merge or was replaced.
catalog::DailyRow day_row(std::int64_t clock, std::string title, bool by_user = false) {
    catalog::DailyRow row;
    row.table_element = "NOTE";
    row.title = std::move(title);
    row.clock_begin_hour = clock;
    row.row_id = 7;
    row.key = "kept";
    row.modified_by_user = by_user;
    return row;
}

// The last part counts as seconds: "1:30" is 90 seconds and "1:02:03" is 3600 + 120 + 3 seconds. A
// part that is not a plain number counts as zero, so "x:10" keeps its ten seconds and "1: 30"
// keeps just its minute. A sign applies to the whole time, and a value too large stops at
// INT64_MAX instead of wrapping.
TEST(SwitchFormat, ClockTimes) {
    const struct {
        const char* text;
        std::int64_t ms;
    } cases[] = {
        {"1:30", 90'000},       {"1:02:03", 3'723'000}, {"90", 90'000},          {"1: 30", 60'000},
        {"  ", 0},              {"-1:00", -60'000},     {"+2:00", 120'000},      {"1:2:3:4", 3'720'000},
        {"1.5:00", 0},          {"x:10", 10'000},       {"99999999999999999999:00:00", INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_clock_time(c.text), c.ms) << c.text;
}

// A placeholder is exactly two letters, hh or xx in either case, directly before a colon. One
// letter, three letters, other letters or a missing colon leave the text as it was. The hour is
// the clock divided by kHour and is not wrapped at midnight, so 25 hours fills in as "25".
TEST(SwitchFormat, HourPlaceholders) {
    const struct {
        const char* text;
        std::int64_t clock;
        const char* filled;
    } cases[] = {
        {"hh:30", 10 * kHour, "10:30"}, {"XX:58:00", 9 * kHour, "09:58:00"}, {"hH:30", 0, "00:30"},
        {"hh:30", 25 * kHour, "25:30"}, {"hhh:30", 10 * kHour, "hhh:30"},   {"h:30", 10 * kHour, "h:30"},
        {"hh30", 10 * kHour, "hh30"},   {"ab:30", 10 * kHour, "ab:30"},     {"11:30", 10 * kHour, "11:30"},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_hour_placeholder(c.text, c.clock), c.filled) << c.text;
}

// An empty text takes the clock's time, wrapped into one day: 25 hours gives 01:00:00 and minus
// one hour gives 23:00:00. Otherwise the first eight characters are used, or five with ":00"
// added; six characters such as "10:15:" give no note. The no-break space literal is split from
// "1:15" because the hex escape would otherwise swallow the digit 1.
TEST(SwitchFormat, TimesetTexts) {
    const struct {
        const char* text;
        std::int64_t clock;
        std::optional<std::string> note;
    } cases[] = {
        {"10:15", 0, "TIMESET 10:15:00"},
        {"10:15:30 extra", 0, "TIMESET 10:15:30"},
        {"10", 0, std::nullopt},
        {"", 37'800'000, "TIMESET 10:30:00"},
        {"", 25 * kHour, "TIMESET 01:00:00"},
        {"", -kHour, "TIMESET 23:00:00"},
        {"1:155", 0, std::nullopt},
        {"10:15:", 0, std::nullopt},
        {"10:15x", 0, std::nullopt},
        {"\xC3\xA8\xC3\xA8:15", 0, std::nullopt},
        // Characters, not bytes: a no-break space and 1:15 are five characters, an HH:MM.
        {"\xC2\xA0" "1:15", 0, "TIMESET \xC2\xA0" "1:15:00"},
        {"10:15:30\xC3\xA8", 0, "TIMESET 10:15:30"},
    };
    for (const auto& c : cases) EXPECT_EQ(timeset_text(c.text, c.clock), c.note) << '"' << c.text << '"';
}

// One long text walks through the line types in order, because the switches set by a MODE line
// carry over to the lines after it. The expected list has to be read alongside the text, one row
// per line apart from CLOCK, MODE and blank lines.
TEST(SwitchFormat, ElementsNotesAndSwitches) {
    FakeCatalog catalog;
    // The catalog stores "s200" in lower case. The upper-cased key S200 does find that row, but
    // the reader then compares the code with the one in the line exactly, so the song ends up as a
    // missing note.
    catalog.songs = {element("1", "S100", "Night Train"), element("2", "s200", "Lower Case"),
                     element("3", "d'\xC3\xA9t\xC3\xA9", "Summer")};
    catalog.clips = {element("9", "J1", "Jingle")};
    // After "MODE /A:ON /C:1" the second UNSC row carries the note "101", the digits for
    // adjustable, suspended and chain, where the first one had "000". The clip after it shows the
    // same state as "A-C". The /c:on on the first SONG line marks that row alone, since the later
    // "Summer" row has no flag.
    const std::string text =
        "CLOCK\t10:00\r\n"
        "SONG\tS100\tNight Train\tBand\t/c:on\t/S:0\n"
        "SONG\tS404\tBlue Hour\tQuartet\t/C:ON\n"
        "song\tS404 \tBlue Hour\t\n"
        "SONG\tS200\tLower Case\tBand\n"   // the catalog's code differs in case
        "SONG\td'\xC3\xA9t\xC3\xA9\tSummer\n"
        "CLIP\tJ1\tJingle\n"
        "UNSC\tU1\t  " + std::string(120, 'x') + "  \n"
        "NOTE\tMODE /A:ON /C:1\n"
        "UNSC\tU2\tunscheduled\n"
        "CLIP\tJ1\tJingle\n"
        "NOTE\tBREAK hh:30\t00:02:00\n"
        "NOTA\tBREAK 1030\t00:02:00\n"
        "NOTE\tSTOPSET hh:58:00 hh:59:30\n"
        "NOTE\tSTOPSET 10:58:00\n"
        "NOTE\tSTOPSET 10:58\t01:00\n"
        "NOTE\tSPK: studio\t01:30\n"
        "NOTE\tSPK: studio\t00:01:30\n"
        "NOTE\tSPK:\n"
        "NOTE\tTIMESET 10:15\n"
        "NOTE\tTIMESET\t00:30\n"
        "NOTE\tEVENT 10:45 news\n"
        "EVENT\t10:50\n"
        "BREAK\t1:30\t0:45\n"
        "TIMESET\t10:20:30\n"
        "   \n"
        "NOTE\tplain text\t02:15\n"
        "Whatever \tsome text\ttitle\n"
        "CLOCK\t11:0x\n"   // not a time: nothing changes
        "CLOCK\t11:00\n"
        "SONG\tS100\tNight Train\n";
    // Both hours go through a single read, so the S100 used again at 11:00 must be served by the
    // same lookup as the one at 10:00.
    const SwitchFormatRows rows = read(text, catalog);
    const std::vector<std::string> expected = {
        "10:00 zn_songs \"Night Train\" --C",
        "10:00 NOTE \"Missing : Blue Hour - Quartet\"",  // the line's switches only set element flags
        "10:00 NOTE \"Missing : Blue Hour\"",
        "10:00 NOTE \"Missing : Lower Case - Band\"",
        "10:00 zn_songs \"Summer\"",
        "10:00 zn_clips \"Jingle\"",
        "10:00 NOTE \"" + std::string(99, 'x') + "\" note \"000\"",
        "10:00 NOTE \"unscheduled\" note \"101\"",
        "10:00 zn_clips \"Jingle\" A-C",
        // Note rows take only the chain switch.
        "10:00 NOTE \"BREAK h1030\" note \"BREAK h1030\" --C 120000/120000",
        "10:00 NOTE \"1030\" --C 120000/120000",
        "10:00 NOTE \"STOPSET 10:58:00 10:59:30 A\" note \"STOPSET 10:58:00 10:59:30 A\" --C",
        "10:00 NOTE \"STOPSET 10:58:00 10:58:00 A\" note \"STOPSET 10:58:00 10:58:00 A\" --C",
        "10:00 NOTE \"STOPSET 10:58\" --C 0/60000",
        "10:00 NOTE \"VOICEOVER SPK: studio\" note \"VOICEOVER SPK: studio\" --C 90000/90000",
        // The tail reads a title as minutes and seconds, so HH:MM:SS gives one second on air.
        "10:00 NOTE \"VOICEOVER SPK: studio\" note \"VOICEOVER SPK: studio\" --C 90000/1000",
        "10:00 NOTE \"VOICEOVER\" note \"VOICEOVER\" --C",
        "10:00 NOTE \"TIMESET 10:15:00\" note \"TIMESET 10:15:00\" --C",
        "10:00 NOTE \"TIMESET 10:00:00\" note \"TIMESET 10:00:00\" --C 0/30000",
        "10:00 NOTE \"CLOCKEVENTS 10:45:00\" note \"CLOCKEVENTS 10:45:00\" --C",
        "10:00 NOTE \"CLOCKEVENTS 10:50:00\" note \"CLOCKEVENTS 10:50:00\" --C",
        "10:00 NOTE \"1:30\" --C 45000/45000",
        "10:00 NOTE \"TIMESET 10:20:30\" note \"TIMESET 10:20:30\" --C",
        "10:00 NOTE \"plain text\" note \"plain text\" --C 0/135000",
        "10:00 NOTE \"some text\"",
        // A new clock hour starts with every switch off.
        "11:00 zn_songs \"Night Train\"",
    };
    EXPECT_EQ(describe(rows.rows), expected);
    // The counter must agree with the rows returned, 26 here, missing elements and unscheduled
    // titles included.
    EXPECT_EQ(rows.rows_built, expected.size());
    // There are 27 records for 26 rows. CLOCK lines, including the invalid "11:0x", and the line
    // of blanks are not counted as records.
    EXPECT_EQ(rows.records_read, expected.size() + 1);  // the MODE line builds no row
    // One lookup per table, each code once and upper-cased, the common rows included.
    EXPECT_EQ(catalog.asked, (std::vector<std::string>{"zn_songs S100,S404,S200,D'\xC3\x89T\xC3\x89 true", "zn_clips J1 true"}));
    // The row holds the element's numeric id and also its whole catalog row, so its columns can be
    // read without a second lookup.
    EXPECT_EQ(rows.rows[0].id_element, 1);
    ASSERT_TRUE(rows.rows[0].element);
    EXPECT_EQ(rows.rows[0].element->at("title"), "Night Train");
}

TEST(SwitchFormat, ChainsKeepTheirSuspendedFlag) {
    FakeCatalog catalog;
    catalog.songs = {element("1", "A", "One"), element("2", "B", "Two")};
    // The first song is suspended and chained, so the second is suspended as well although its own
    // line has no switch; the chain flag itself is not passed on. Later, /S:0 on a line cannot
    // undo the suspension set by the MODE line; a bare MODE does.
    const SwitchFormatRows rows = read(
        "CLOCK\t08:00\n"
        "SONG\tA\tOne\t\t/S:1 /C:1\n"
        "SONG\tB\tTwo\n"
        "SONG\tX\tGone\n"
        "NOTE\tMODE /S:ON\n"
        "SONG\tA\tOne\t\t/S:0\n"
        "NOTE\tMODE\n"
        "SONG\tA\tOne\n",
        catalog);
    EXPECT_EQ(describe(rows.rows), (std::vector<std::string>{
                                       "08:00 zn_songs \"One\" -SC",
                                       "08:00 zn_songs \"Two\" -S-",  // follows a chained suspended row
                                       "08:00 NOTE \"Missing : Gone\"",
                                       "08:00 zn_songs \"One\" -S-",  // a line's switches only set flags
                                       "08:00 zn_songs \"One\"",  // "MODE" alone clears the switches
                                   }));
}

// With both options on, a CLOCK line adds a stopset note and then a time-set note ahead of its own
// lines. The generated stopset ends in R, while those written in a file end in A. The trailing
// blank after 10:30 checks that the time is trimmed.
TEST(SwitchFormat, ClockLinesWithStopsetAndTimeset) {
    FakeCatalog catalog;
    const std::string text = "CLOCK\t10:00\nNOTE\tfirst\nCLOCK\t10:30 \nNOTE\tsecond\n";
    EXPECT_EQ(describe(read(text, catalog, options(true, true)).rows),
              (std::vector<std::string>{
                  "10:00 NOTE \"STOPSET -00:05:00 00:00:30 R\" note \"STOPSET -00:05:00 00:00:30 R\"",
                  "10:00 NOTE \"TIMESET 10:00:00\" note \"TIMESET 10:00:00\"",
                  "10:00 NOTE \"first\" note \"first\"",
                  "10:30 NOTE \"STOPSET -00:05:00 00:00:30 R\" note \"STOPSET -00:05:00 00:00:30 R\"",
                  // Every clock's time-set note has the clock's time, whatever line came before.
                  "10:30 NOTE \"TIMESET 10:30:00\" note \"TIMESET 10:30:00\"",
                  "10:30 NOTE \"second\" note \"second\"",
              }));
    // The same text with both options off gives just the two notes, which shows that the extra
    // rows came from the options and not from the text.
    EXPECT_EQ(describe(read(text, catalog).rows),
              (std::vector<std::string>{"10:00 NOTE \"first\" note \"first\"", "10:30 NOTE \"second\" note \"second\""}));
    EXPECT_TRUE(catalog.asked.empty());  // no code, no lookup
}

// The text holds a NOTE line that needs no element, yet the failed lookup fails the whole reading
// and no partial rows are returned.
TEST(SwitchFormat, AFailingLookupIsTheAnswer) {
    FakeCatalog catalog;
    catalog.fail = true;
    const std::string text = "CLOCK\t10:00\nSONG\tS1\tOne\nNOTE\thello\n";
    const auto rows = read_switch_format(text, options(), kTables, catalog.lookup());
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), catalog::CatalogError::database("server has gone away"));

    // The day has an hour the text would replace, so an import that began merging before the
    // lookup answered would show up as a difference.
    std::vector<catalog::DailyRow> day = {day_row(10 * kHour, "old ten")};
    const std::vector<catalog::DailyRow> before = day;
    const auto report = import_type5(text, options(), kTables, catalog.lookup(), day, {});
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error().message(), rows.error().message());
    EXPECT_EQ(day, before);
    // Finding the locked hours goes through the same lookup, so it reports the failure too instead
    // of answering that no hour is locked.
    EXPECT_FALSE(find_locked_hours(text, options(), kTables, catalog.lookup(), day).has_value());
}

// The two rows at 10:00 give way to one, 11:00 is inserted between 10:00 and 12:00, and the hours
// the text does not name stay as they were.
TEST(SwitchFormat, MergeReplacesAndInsertsHours) {
    FakeCatalog catalog;
    std::vector<catalog::DailyRow> day = {day_row(9 * kHour, "nine"), day_row(10 * kHour, "ten a"),
                                 day_row(10 * kHour, "ten b"), day_row(12 * kHour, "twelve")};
    const std::string text = "CLOCK\t10:00\nNOTE\tnew ten\nCLOCK\t11:00\nNOTE\tnew eleven a\nNOTE\tnew eleven b\n";
    const auto report = import_type5(text, options(), kTables, catalog.lookup(), day, {});
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(describe(day), (std::vector<std::string>{"09:00 NOTE \"nine\"", "10:00 NOTE \"new ten\" note \"new ten\"",
                                                       "11:00 NOTE \"new eleven a\" note \"new eleven a\"",
                                                       "11:00 NOTE \"new eleven b\" note \"new eleven b\"",
                                                       "12:00 NOTE \"twelve\""}));
    // Together with the two checks below it, this tells a row left in place from a new one: old
    // rows keep their key, new ones have row id zero and an empty key.
    EXPECT_EQ(day[0].key, "kept");
    EXPECT_EQ(day[1].row_id, 0u);  // new rows are numbered by the engine
    EXPECT_TRUE(day[1].key.empty());
    // The reports are compared as a whole, so the fields not set here must keep their defaults: no
    // locked hours and no cancelled rows.
    PlaylistImportReport expected;
    expected.rows_imported = 3;
    expected.rows_read = 3;
    expected.changed = true;
    EXPECT_EQ(report.value(), expected);

    // Hours after the day's last one are appended.
    std::vector<catalog::DailyRow> short_day = {day_row(9 * kHour, "nine")};
    ASSERT_TRUE(import_type5(text, options(), kTables, catalog.lookup(), short_day, {}).has_value());
    EXPECT_EQ(describe(short_day), (std::vector<std::string>{"09:00 NOTE \"nine\"", "10:00 NOTE \"new ten\" note \"new ten\"",
                                                             "11:00 NOTE \"new eleven a\" note \"new eleven a\"",
                                                             "11:00 NOTE \"new eleven b\" note \"new eleven b\""}));
}

// The second 10:00 block is added to the first instead of replacing it, and the rows of one clock
// time end up together. The old rows at 10:00 are removed once, so "ten 1" is still there after
// "ten 2" and "ten 3" arrive.
TEST(SwitchFormat, AClockTimeThatComesBackKeepsItsRows) {
    FakeCatalog catalog;
    std::vector<catalog::DailyRow> day = {day_row(10 * kHour, "old ten"), day_row(11 * kHour, "old eleven")};
    const std::string text =
        "CLOCK\t10:00\nNOTE\tten 1\nCLOCK\t11:00\nNOTE\televen\nCLOCK\t10:00\nNOTE\tten 2\nNOTE\tten 3\n";
    const auto report = import_type5(text, options(), kTables, catalog.lookup(), day, {});
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(describe(day),
              (std::vector<std::string>{"10:00 NOTE \"ten 1\" note \"ten 1\"", "10:00 NOTE \"ten 2\" note \"ten 2\"",
                                        "10:00 NOTE \"ten 3\" note \"ten 3\"", "11:00 NOTE \"eleven\" note \"eleven\""}));
    EXPECT_EQ(report.value().rows_imported, 4u);
    EXPECT_EQ(report.value().rows_read, 4u);
}

TEST(SwitchFormat, HoursAUserChangedAreLockedUnlessAllowed) {
    FakeCatalog catalog;
    // One row changed by a user is enough to lock its whole hour, so "ten a" is protected along
    // with "ten b". The user's row at 09:00 does not matter here because the text has no such
    // hour.
    const std::vector<catalog::DailyRow> day = {day_row(9 * kHour, "nine", true), day_row(10 * kHour, "ten a"),
                                       day_row(10 * kHour, "ten b", true), day_row(11 * kHour, "eleven")};
    // 10:00 twice in the text, 09:00 never: the locked hours are those the text would overwrite.
    const std::string text = "CLOCK\t10:00\nNOTE\tx\nNOTE\ty\nCLOCK\t11:00\nNOTE\tz\nCLOCK\t10:00\nNOTE\tw\n";
    const auto locked = find_locked_hours(text, options(), kTables, catalog.lookup(), day);
    ASSERT_TRUE(locked.has_value());
    // 10:00 is listed once although the text comes back to it.
    EXPECT_EQ(locked.value(), std::vector<std::int64_t>{36'000'000});

    std::vector<catalog::DailyRow> kept = day;
    const auto report = import_type5(text, options(), kTables, catalog.lookup(), kept, {});
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(describe(kept), (std::vector<std::string>{"09:00 NOTE \"nine\" user", "10:00 NOTE \"ten a\"",
                                                        "10:00 NOTE \"ten b\" user", "11:00 NOTE \"z\" note \"z\""}));
    // Lines x, y and w belong to the locked hour and are cancelled, 3 of 4. They still count as
    // imported, so the rows that reached the day are 4 - 3 = 1, and that one is enough to make
    // changed true.
    PlaylistImportReport expected;
    expected.locked_hours = {36'000'000};
    expected.rows_imported = 4;
    expected.rows_read = 4;
    expected.rows_cancelled = 3;
    expected.changed = true;
    EXPECT_EQ(report.value(), expected);

    std::vector<catalog::DailyRow> replaced = day;
    // Naming the hour in the last argument lifts its lock: both old rows go, the user's one
    // included, and x, y and w take their place in text order.
    const std::int64_t allowed[] = {10 * kHour};
    const auto allowed_report = import_type5(text, options(), kTables, catalog.lookup(), replaced, allowed);
    ASSERT_TRUE(allowed_report.has_value());
    EXPECT_EQ(describe(replaced), (std::vector<std::string>{"09:00 NOTE \"nine\" user", "10:00 NOTE \"x\" note \"x\"",
                                                            "10:00 NOTE \"y\" note \"y\"", "10:00 NOTE \"w\" note \"w\"",
                                                            "11:00 NOTE \"z\" note \"z\""}));
    EXPECT_TRUE(allowed_report.value().locked_hours.empty());
    EXPECT_EQ(allowed_report.value().rows_cancelled, 0u);
}

TEST(SwitchFormat, ABlankTextChangesNothing) {
    FakeCatalog catalog;
    std::vector<catalog::DailyRow> day = {day_row(10 * kHour, "ten")};
    const std::vector<catalog::DailyRow> before = day;
    // Both options are on, yet no stopset or time-set note appears, because those notes come with
    // a CLOCK line and this text has none. The report equals a default one, so changed stays
    // false.
    const auto report = import_type5(" \r\n\t\n\n", options(true, true), kTables, catalog.lookup(), day, {});
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report.value(), PlaylistImportReport{});
    EXPECT_EQ(day, before);
    EXPECT_TRUE(catalog.asked.empty());
}

}  // namespace switch_format_test
}  // namespace nuv::schedule::plimport

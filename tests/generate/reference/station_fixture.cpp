/*
 * Builds the SQL text of a synthetic radio station from a size and a seed; it returns the text and
 * executes nothing. station_sql writes songs, announces, filters, rules, clocks, a week template
 * and playlist history in turn, drawing its values from one seeded generator, so a draw added or
 * removed early shifts the values after it. Rows go through scoped Inserts buffers that reach the
 * output when their scope closes, so the braces set the order of the statements. The filters drawn
 * for each clock are remembered and reused for the half-generated day at the end. With whole_day
 * set, extra clock elements and the rows they name are added from separate generators.
 */
#include "generate/reference/station_fixture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace nuv::generate::reference {
namespace {

// A small xorshift64* generator: the state is mixed by three shifts and the output is the state
// times an odd constant. One seed repeats one sequence, and no library distribution is involved
// that could differ between platforms.
class Draw {
public:
    // Doubling and adding one makes the state odd, hence never zero: seed 0 gives 1, seed 3 gives
    // 7. From a zero state the shifts and xors would yield zero for ever.
    explicit Draw(std::uint64_t seed) : x_(seed * 2 + 1) {}
    std::uint64_t next() {
        x_ ^= x_ >> 12;
        x_ ^= x_ << 25;
        x_ ^= x_ >> 27;
        return x_ * 0x2545F4914F6CDD1DULL;
    }
    // Both ends are included: in(-3, 3) takes the remainder by 7, which is 0 to 6, and adds it to
    // -3. hi must not be below lo; with hi == lo - 1 the divisor is zero, so the callers' in(1,
    // count) needs a count of at least 1. A range of one value still uses up a draw.
    std::int64_t in(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // The draw is 0 to 99, so 5 is true for 0 to 4, 0 is never true and 100 always is. One draw is
    // spent whatever the answer.
    bool chance(int percent) { return in(0, 99) < percent; }

private:
    // The whole state; copying a Draw would make both copies repeat the same values.
    std::uint64_t x_;
};

// The first names are those of the artist packets; the others spread the songs wider.
constexpr std::string_view kArtists[] = {"Anna", "anna", "Bruno", "Carla", "Dario", "Elena", "Franco", "Giulia",
                                         "Ivo",  "Luca", "Marta", "Nino",  "Olga",  "Piero", "Rita",   "Sergio"};

// Picks 0 to 15 take a name from kArtists and higher ones a numbered name, so pick 20 is "Artista
// 20". The 16 has to match the length of kArtists, and artists must be at least 1. "Anna" and
// "anna" are separate picks that differ only in case.
std::string artist_name(Draw& d, std::int64_t artists) {
    const std::int64_t pick = d.in(0, artists - 1);
    return pick < 16 ? std::string(kArtists[pick]) : fmt::format("Artista {}", pick);
}

// The quotes are part of the result, so it goes into a value list as it is, and a caller can put
// NULL in its place without changing the format string.
std::string date_text(const domain::Date& d) { return fmt::format("'{:04}-{:02}-{:02}'", d.year, d.month, d.day); }

// Multi-row INSERTs of at most 1000 rows each, appended to the output when done (two of
// them may be filled side by side).
class Inserts {
public:
    // Only a reference to the output is kept, so the string must outlive this object. Rows collect
    // in text_ and not in the output, which lets two buffers be filled in turn without mixing
    // their statements.
    Inserts(std::string& out, std::string head) : out_(out), head_(std::move(head)) {}
    // Ends the open statement and hands over the text. Buffers declared in one scope are destroyed
    // in reverse order, so the one declared last comes first in the output. A buffer that got no
    // rows appends nothing.
    ~Inserts() {
        flush();
        out_ += text_;
    }
    // values is the inside of the parentheses, in the column order of the head. The head is
    // written with the first row of a statement, so row 1000 closes one statement and row 1001
    // opens the next.
    void add(const std::string& values) {
        if (count_ == 0) text_ += head_ + " VALUES ";
        else text_ += ",";
        text_ += "(" + values + ")";
        if (++count_ == 1000) flush();
    }

private:
    // The check matters when the row count is an exact multiple of 1000: add has already closed
    // the statement, and the destructor's call must not write a second semicolon.
    void flush() {
        if (count_ > 0) text_ += ";\n";
        count_ = 0;
    }
    std::string& out_;
    std::string head_;
    std::string text_;
    int count_ = 0;
};

// The elements a clock places besides its filters, by the clock's number: blocks defined
// (1), copied and mirrored (2), shows, programs and notes (0).
void whole_day_elements(Inserts& elements, Draw& w, std::int64_t clock, std::int64_t& position, std::int64_t songs) {
    // Table_Element, ID_Element, Note, MarkIn, MarkOut, Title, Category, BlockDays, BlockType,
    // Adjustable, ModifiedByUser, ID_EpisodeSchedule; every element lasts a minute.
    auto row = [&](std::string_view values) {
        // position is the caller's counter, raised before use, so these elements carry on from the
        // clock's slots with no number repeated.
        elements.add(fmt::format("{}, {}, 60000, {}", clock, ++position, values));
    };
    // Draws a song id that surely has a row, 1 to songs; rest starts at the Note column, since the
    // table and id are already given.
    auto song = [&](std::string_view rest) { row(fmt::format("'zn_songs', {}, {}", w.in(1, songs), rest)); };
    // With 24 clocks, clocks 1, 4 and 7 take the first case, 2, 5 and 8 the second, and 3, 6 and
    // 24 the default. The replacement clock, 25, falls into the first case again.
    switch (clock % 3) {
    case 1:
        // The block "Sera" is two songs between a begin and an end note. The next case refers to
        // it by this title, so the names have to stay equal.
        row("'NOTE', 0, 'BLOCKBEGIN Sera', 0, 0, '', '', 0, 0, 0, 0, 0");
        song("'', 0, 0, '', '', 0, 0, 0, 0, 0");
        song("'', 0, 0, '', '', 0, 0, 0, 0, 0");
        row("'NOTE', 0, 'BLOCKEND', 0, 0, '', '', 0, 0, 0, 0, 0");
        row("'NOTE', 0, 'ANNOUNCE /S:-1 /F:artist /D:%', 0, 0, '', '', 0, 0, 0, 0, 0");
        row("'NOTE', 0, 'ANNOUNCE /S:1 /C:acat1', 0, 0, '', '', 0, 0, 0, 0, 0");
        row("'NOTE', 0, 'ANNOUNCE /S:1 /C:acat1', 0, 0, '', '', 0, 0, 0, 0, 0");
        break;
    case 2:
        // The two "Sera" rows have BlockDays 0 and point at the block defined within the day; the
        // "Mattino" rows have -1 and point at the one whole_day_sql stores for the day before.
        // "Nessuno" is a title that no block of this station has, for the case of a block that is
        // not found.
        row("'zn_blocks', 0, '', 0, 0, 'Sera', '', 0, 0, 1, 0, 0");
        row("'zn_blocks', 0, '', 0, 0, 'Sera', '', 0, 2, 1, 0, 0");
        row("'zn_blocks', 0, '', 0, 0, 'Mattino', '', -1, 1, 1, 0, 0");
        row("'zn_blocks', 0, '', 0, 0, 'Mattino', '', -1, 2, 0, 0, 0");
        row("'zn_blocks', 0, '', 0, 0, 'Nessuno', '', -1, 2, 0, 0, 0");
        song("'', 5000, 90000, '', '', 0, 0, 1, 1, 0");
        row("'NOTE', 0, 'ANNOUNCE /S:2 /F:song-refrain', 0, 0, '', '', 0, 0, 0, 0, 0");
        row("'NOTE', 0, 'ANNOUNCE /S:1 /K:1 \"/D:Spot 1*\"', 0, 0, '', 'acat2', 0, 0, 0, 0, 0");
        break;
    default:
        // Program 1 has three segments in whole_day_sql and program 2 has none, so both ways of
        // placing a program occur.
        row("'zn_programs', 1, '', 0, 0, 'Programma', '', 0, 0, 1, 0, 0");
        row("'zn_programs', 2, '', 0, 0, 'Senza segmenti', '', 0, 0, 0, 0, 0");
        // The last value is the episode schedule: two placements share schedule 1, which has two
        // episodes on the station day, and the third uses schedule 2, whose one entry is for the
        // day after.
        row("'zn_shows', 1, '', 0, 0, 'Spettacolo', '', 0, 0, 0, 0, 1");
        row("'zn_shows', 1, '', 0, 0, 'Spettacolo', '', 0, 0, 0, 0, 1");
        row("'zn_shows', 1, '', 0, 0, 'Spettacolo', '', 0, 0, 0, 0, 2");
        // An id without a row, which holds while size.songs stays below 99,996, as ids up to songs
        // + 3 are in use.
        row("'zn_songs', 99999, '', 0, 0, 'Sparita', '', 0, 0, 0, 0, 0");
        // These ids, songs + 1 to songs + 3, are the date-limited songs that whole_day_sql
        // inserts; the two places must agree.
        for (std::int64_t extra = 1; extra <= 3; ++extra)
            row(fmt::format("'zn_songs', {}, '', 0, 0, 'Limitata {}', '', 0, 0, 0, 0, 0", songs + extra, extra));
        // A filter that does not exist, as long as size.filters + 4 stays below 999.
        row("'zn_filters', 999, '', 0, 0, 'Filtro perso', '', 0, 0, 0, 0, 0");
        song("'', 0, 0, 'Fissa', '', 0, 0, 1, 0, 0");
        // The category "ora" is that of the two clips inserted at the end of whole_day_sql's fixed
        // rows.
        row("'NOTE', 0, 'TIMESIGNAL ora', 0, 0, '', 'ora', 0, 0, 0, 0, 0");
        row("'NOTE', 0, 'ADVSPACE 00:10:00 R', 0, 0, '', '', 0, 0, 1, 0, 0");
        row("'NOTE', 0, 'RULEOFF 5', 0, 0, '', '', 0, 0, 0, 0, 0");
        row("'NOTE', 0, '', 0, 30000, 'titolo nota', '', 0, 0, 1, 0, 0");
        row("'', 0, 'TIMESIGNA', 0, 0, '', '', 0, 0, 0, 0, 0");
        break;
    }
}

// The rows the elements of whole_day_elements name: programs, a show with its own clock,
// episodes, their segments and schedules, time signal clips, and the blocks of earlier days.
std::string whole_day_sql(const StationSize& size, std::uint64_t seed) {
    // A generator apart from those seeded with seed and seed + 1000, so draws added here change no
    // other part of the station.
    Draw w(seed + 2000);
    std::string sql;
    // A second week template whose day starts at 06:00 and runs past midnight to 03:00.
    sql += "INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (2, 'R1', 'Notte', '1,5', 0);\n";
    {
        // Uses clocks 2 to 5, so all of them exist only with at least four clocks a day, the
        // replacement clock counting as the fifth. Hours may pass 24: hour 26 is stored as
        // 93,600,000 ms, which is 02:00 of the following day. With 24 clocks a day the ids start
        // at 269, with 10 at 201.
        Inserts week(sql, "INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)");
        // After the first template's week rows (ids from 101), however many clocks a day it has.
        std::int64_t id = std::max<std::int64_t>(200, 100 + 7 * size.clocks_per_day);
        for (std::int64_t day = 1; day <= 7; ++day)
            for (const auto& [clock, hour] : {std::pair{2, 6}, std::pair{3, 12}, std::pair{4, 18}, std::pair{5, 26}})
                week.add(fmt::format("{}, 'R1', 2, {}, {}, {}", ++id, clock, day, hour * 3'600'000));
    }
    // Songs placed by hand that the day does not allow: February only, Mondays from 00:00 to
    // 01:00 only, from the next day on.
    sql += fmt::format("INSERT INTO zn_songs (ID, Channel, Title, Duration, Validmonths, validhoursweekly1, ValidityFrom, "
                       "Hide) VALUES ({}, 'R1', 'Febbraio', 200000, 4, NULL, NULL, 0), ({}, 'R1', 'Mezzanotte', 200000, "
                       "NULL, 1, NULL, 0), ({}, 'R1', 'Domani', 200000, NULL, NULL, {}, 0);\n",
                       size.songs + 1, size.songs + 2, size.songs + 3, date_text(domain::add_days(kStationDay, 1)));
    // Filters filled in three passes: by position 0, 1 and 2.
    sql += "UPDATE zn_filters SET Position = (ID * 7) % 3;\n";
    // Announces titled after the artists, for the ANNOUNCE notes that look a song's artist up;
    // of a category no filter selects.
    {
        // Two announces for each of 60 artist names, so a look-up by name finds twins that differ
        // in duration and last play. Ids run from announces + 1 to announces + 120: name 0 gets
        // the first two, name 59 the last two.
        Inserts named(sql, "INSERT INTO zn_announces (ID, Channel, Title, Category, Duration, LastPlay, Hide)");
        for (std::int64_t i = 0; i < 60; ++i)
            for (int twin = 0; twin < 2; ++twin)
                named.add(fmt::format("{}, 'R1', '{}', 'nomi', {}, {}, 0", size.announces + 1 + 2 * i + twin,
                                      i < 16 ? std::string(kArtists[i]) : fmt::format("Artista {}", i),
                                      w.in(5000, 20'000),
                                      w.chance(50) ? fmt::format("'2024-02-{:02} 10:00:00'", w.in(1, 28)) : "NULL"));
    }
    sql += "INSERT INTO zn_programs (ID, Channel, Title, Duration, MarkOut) VALUES (1, 'R1', 'Programma uno', 900000, 0), "
           "(2, 'R1', 'Programma due', 600000, 0);\n";
    // The third segment has a zero MarkOut beside a duration of 300,000, while the other two have
    // a drawn one.
    sql += fmt::format("INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, MarkIn, MarkOut, Duration) VALUES "
                       "(1, 1, 1, 'Parte 1', 0, {}, 300000), (2, 1, 2, 'Parte 2', 1000, {}, 300000), "
                       "(3, 1, 3, 'Parte 3', 0, 0, 300000);\n",
                       w.in(100'000, 300'000), w.in(100'000, 300'000));
    sql += "INSERT INTO zn_shows (ID, Channel, Title, Duration) VALUES (1, 'R1', 'Spettacolo', 3600000);\n";
    // The notes ask for segments 1, 2 and 3, one of them in lower case, with a song and a whole
    // program between and after them.
    sql += fmt::format("INSERT INTO zn_shows_clock_element (ID_Clock, Position, Table_Element, ID_Element, Note, MarkIn, "
                       "MarkOut) VALUES (1, 1, 'NOTE', 0, 'SEGMENT #1', 0, 0), (1, 2, 'zn_songs', {}, '', 0, 0), "
                       "(1, 3, 'NOTE', 0, 'segment #2', 0, 0), (1, 4, 'NOTE', 0, 'SEGMENT #3', 0, 0), "
                       "(1, 5, 'zn_programs', 1, '', 0, 0), (1, 6, 'zn_songs', {}, '', 0, 0);\n",
                       w.in(1, size.songs), w.in(1, size.songs));
    // Episodes 1 and 2 share number 1, and their order by id is the reverse of their order by
    // title; only episode 2 has segments, so the choice between them shows in the result. Episode
    // 4 shares number 2 with episode 3 but belongs to another channel.
    sql += "INSERT INTO zn_shows_episodes (ID, ID_Shows, Channel, Title, EpisodesNumber, Note, Duration) VALUES "
           "(1, 1, 'R1', 'Puntata B', 1, 'prima', 1800000), (2, 1, 'R1', 'Puntata A', 1, 'prima bis', 1800000), "
           "(3, 1, 'R1', 'Puntata C', 2, 'seconda', 1800000), (4, 1, 'R2', 'Altrove', 2, '', 1800000);\n";
    // Episode 2 has segments 1, 2 and 4, so the show's note for segment 3 finds none there;
    // episode 3 has only the first.
    sql += "INSERT INTO zn_shows_episodes_segment (ID, ID_Element, Segment, Title, MarkIn, MarkOut, Duration) VALUES "
           "(1, 2, 1, 'Uno', 0, 400000, 400000), (2, 2, 2, 'Due', 0, 500000, 500000), "
           "(3, 2, 4, 'Quattro', 0, 200000, 200000), (4, 3, 1, 'Solo', 0, 700000, 700000);\n";
    sql += "INSERT INTO zn_shows_episodes_schedule_list (ID, ID_Shows, Channel, Name) VALUES (1, 1, 'R1', 'Serie'), "
           "(2, 1, 'R1', 'Vuota');\n";
    // The station day's entries of schedule 1 are inserted with the later hour first, so insertion
    // order and time order differ. The next day is formed by adding one to the day number, not by
    // add_days, so the station day must not be the last of its month.
    sql += fmt::format("INSERT INTO zn_shows_episodes_schedule_element (ID_Element, Scheduled, EpisodesNumber, Position) "
                       "VALUES (1, '{0} 10:00:00', 2, 12), (1, '{0} 09:00:00', 1, 5), (1, '{1} 09:00:00', 1, 1), "
                       "(2, '{1} 09:00:00', 1, 1);\n",
                       fmt::format("{:04}-{:02}-{:02}", kStationDay.year, kStationDay.month, kStationDay.day),
                       fmt::format("{:04}-{:02}-{:02}", kStationDay.year, kStationDay.month, kStationDay.day + 1));
    sql += "INSERT INTO zn_clips (Channel, Title, Category, GroupName, Duration, MarkIn, MarkOut) VALUES "
           "('R1', 'Segnale 1', 'ora', 'Time Signal', 6000, 0, 0), ('R1', 'Segnale 2', 'ora', 'TIME SIGNAL', 9000, 1000, "
           "5000);\n";
    // A song an earlier run placed for its refrain, late in the generated day: its on-air window
    // is its own.
    sql += fmt::format("INSERT INTO zn_playlist (Channel, DT_Element, Position, RunTime, Table_Element, ID_Element, Title, "
                       "Note, Duration, MarkIn, MarkOut, ExecutionMode, ModifiedByUser, OnAirMarkIn, OnAirMarkOut, "
                       "OnAirDuration, ClockBeginHour, RadioFileaudio) VALUES ('R1', {}, 900, 80000000, 'zn_songs', {}, "
                       "'Ritornello', 'ANNOUNCE /S:1 /F:song-refrain', 200000, 0, 200000, 9, 1, 100000, 110000, 0, "
                       "79200000, '1_9_109');\n",
                       date_text(kStationDay), w.in(1, size.songs));
    // The block "Mattino" on the two days before, different each day.
    {
        Inserts stored(sql, "INSERT INTO zn_playlist (Channel, DT_Element, RunTime, Table_Element, ID_Element, Title, "
                            "Note, Duration, MarkIn, MarkOut, Errors, ExecutionMode)");
        for (std::int64_t day = 1; day <= 2; ++day) {
            const std::string date = date_text(domain::add_days(kStationDay, -day));
            stored.add(fmt::format("'R1', {}, 3600000, 'NOTE', 0, 'BLOCKBEGIN Mattino', '', 0, 0, 0, 0, 0", date));
            // Three songs on the day before and four on the day before that, so a copy taken from
            // the wrong day has the wrong length. Run times go from 3,780,000 in steps of 180,000,
            // reaching 4,320,000 at most, which keeps them ahead of the end note at 4,600,000. The
            // second song alone gets ExecutionMode 7.
            for (std::int64_t r = 0; r < 2 + day; ++r)
                stored.add(fmt::format("'R1', {}, {}, 'zn_songs', {}, 'Dal giorno prima', '', 180000, 0, {}, 0, {}", date,
                                       3'600'000 + (r + 1) * 180'000, w.in(1, size.songs), w.in(100'000, 200'000),
                                       r == 1 ? 7 : 0));
            // Written after the songs, but its run time of 3,700,000 puts it between the begin
            // note and the first song; only ordering by RunTime gives the block's true sequence.
            stored.add(fmt::format("'R1', {}, 3700000, 'NOTE', 0, 'ADVSPACE 10:00:00', 'ADVSPACE 10:00:00', 0, 0, 0, 0, 0",
                                   date));
            stored.add(fmt::format("'R1', {}, 4600000, 'NOTE', 0, 'BLOCKEND', '', 0, 0, 0, 0, 0", date));
        }
    }
    return sql;
}

}  // namespace

// songs, announces, artists and filters must each be at least 1, and the two filter_rows bounds
// must not add up to zero, since they serve as ranges or divisors. The order of the sections also
// fixes which draws each one gets.
std::string station_sql(const StationSize& size, std::uint64_t seed) {
    Draw d(seed);
    std::string sql;
    sql += "INSERT INTO zn_channel (ID, Acronym, Type, UseCommonChannel) VALUES (1, 'R1', 0, 0);\n";
    // The categories spread the songs unevenly (the first ones hold more), so that filters
    // select from a few rows to many.
    const std::int64_t categories = std::max<std::int64_t>(
        2, size.songs * 2 / (size.filter_rows_min + size.filter_rows_max));
    // Squaring an even draw crowds the low numbers. With 10 categories, u up to 316 gives category
    // 1, about 32% of the songs, while category 10 needs u of 949 or more, about 5%. As u * u
    // stays below 1,000,000 the result never passes categories.
    auto category = [&] {
        const std::int64_t u = d.in(0, 999);
        return 1 + u * u * categories / 1'000'000;
    };
    {
        Inserts songs(sql, "INSERT INTO zn_songs (ID, Channel, Title, Category, GroupName, Artist, Album, Duration, "
                           "MarkIn, MarkOut, IgnoreMark, Year, ValidityFrom, ValidityTo, Validmonths, "
                           "validhoursweekly1, LastPlay, String20, Hide)");
        for (std::int64_t id = 1; id <= size.songs; ++id) {
            // The two ends are drawn independently within three days of the station day, so a song
            // may have one end, both, or a start later than its end, besides the usual none.
            const std::string from = d.chance(5) ? date_text(domain::add_days(kStationDay, d.in(-3, 3))) : "NULL";
            const std::string to = d.chance(5) ? date_text(domain::add_days(kStationDay, d.in(-3, 3))) : "NULL";
            // 8190 has bits 1 to 12 set, matching the 4 that whole_day_sql writes for February
            // alone; 16777215 has the low 24 bits set, where 1 alone is Monday's first hour. A
            // draw of 0 is possible and differs from NULL.
            const std::string months = d.chance(5) ? std::to_string(d.in(0, 8190)) : "NULL";
            const std::string hours = d.chance(5) ? std::to_string(d.in(0, 16777215)) : "NULL";
            // The second chance applies only to the 70% that fail the first: 30% get a date in
            // 2023, 3.5% the zero date and 66.5% NULL.
            const std::string last = d.chance(30) ? fmt::format("'2023-{:02}-{:02} {:02}:00:00'", d.in(1, 12), d.in(1, 28), d.in(0, 23))
                                     : d.chance(5) ? "'0000-00-00 00:00:00'" : "NULL";
            // Titles come from a pool a third the size of the song list, so about three songs
            // share each one and title rules have something to separate. About 3% have an empty
            // artist, and a mark of 0 is the common case.
            songs.add(fmt::format("{}, 'R1', 'Title {}', 'cat{}', 'group{}', '{}', 'album{}', {}, {}, {}, 0, {}, {}, {}, {}, "
                                  "{}, {}, 'x{}', 0",
                                  id, d.in(1, size.songs / 3 + 1), category(), d.in(1, 4),
                                  d.chance(3) ? std::string{} : artist_name(d, size.artists), d.in(1, 30),
                                  d.chance(85) ? d.in(120'000, 260'000) : d.in(30'000, 400'000), d.chance(20) ? d.in(0, 5000) : 0,
                                  d.chance(10) ? d.in(100'000, 200'000) : 0, d.in(1960, 2024), from, to, months, hours,
                                  last, d.in(1, 3)));
        }
    }
    {
        Inserts announces(sql, "INSERT INTO zn_announces (ID, Channel, Title, Category, Artist, Duration, MarkIn, "
                               "MarkOut, IgnoreMark, National, Layer, Mood, Energy, Bpm, Year, TextureIn, TextureOut, "
                               "string1, Voice, Hide)");
        for (std::int64_t id = 1; id <= size.announces; ++id)
            announces.add(fmt::format("{}, 'R1', 'Spot {}', 'acat{}', '{}', {}, 0, 0, 0, {}, {}, {}, {}, {}, {}, {}, {}, "
                                      "'s{}', 'v{}', 0",
                                      id, id, d.in(1, 3), artist_name(d, size.artists), d.in(5000, 60'000),
                                      d.in(0, 1), d.in(0, 5), d.in(0, 5), d.in(0, 9), d.in(60, 180), d.in(1990, 2024),
                                      d.in(0, 6), d.in(0, 6), d.in(1, 3), d.in(1, 2)));
    }
    {
        // Repeated pairs are possible, since nothing checks for them. With fewer than 10 songs
        // there are no links and no statement is written.
        Inserts links(sql, "INSERT INTO zn_songs_artist (IdSong, Artist)");
        for (std::int64_t i = 0; i < size.songs / 10; ++i)
            links.add(fmt::format("{}, '{}'", d.in(1, size.songs), artist_name(d, size.artists)));
    }
    // The links form chains, Anna to Bruno to Carla and Ivo to Luca to Marta. "Bruno" and "bruno"
    // differ in case, some rows have an empty channel, and Elena's value is empty.
    sql += "INSERT INTO zn_artist_packet (Channel, Artist, Value) VALUES ('', 'Anna', 'Bruno'), ('R1', 'bruno', "
           "'Carla'), ('R1', 'Elena', ''), ('', 'Ivo', 'Luca'), ('R1', 'Luca', 'Marta');\n";
    {
        Inserts packets(sql, "INSERT INTO zn_song_packet (Channel, IdSongOrigin, IdSongSimilar, Title, Value)");
        for (std::int64_t p = 0; p < 6; ++p) {
            // Drawn for the last packet too, although 0 is written there instead. Members are
            // drawn freely, so one may repeat or be the head itself.
            const std::int64_t head = d.in(1, size.songs);
            for (int m = 0; m < 3; ++m)
                packets.add(fmt::format("'R1', {}, {}, 'Pack {}', 'Member {}'", p == 5 ? 0 : head, d.in(1, size.songs),
                                        p, d.in(1, 50)));
        }
    }
    // Filters: 1..n by song category (a few with a range of years), n+1 the twin of filter 1,
    // n+2 a filter of filters, n+3 and n+4 on announces.
    const std::int64_t n = size.filters;
    {
        // Filled side by side, but details is destroyed first, so the detail rows come before
        // their filters in the output.
        Inserts filters(sql, "INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)");
        Inserts details(sql, "INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude)");
        for (std::int64_t f = 1; f <= n; ++f) {
            filters.add(fmt::format("{}, 'R1', 'Filtro {}', 'songs', '{}', {}", f, f, f % 3 == 0 ? "7" : "",
                                    d.chance(40) ? d.in(10, 80) : 0));
            // The categories are handed out in turn and start over: with 50 of them, filter 50
            // selects cat50 and filter 51 cat1 again.
            details.add(fmt::format("{}, 'category', 'cat{}', '', 0", f, (f - 1) % categories + 1));
            if (f % 4 == 0) details.add(fmt::format("{}, 'year', '1970', '2010', 0", f));
        }
        // Filter 1 has neither rule 7 nor a range of years, as 1 is no multiple of 3 or 4, so this
        // twin selects the same songs. A change to those conditions that touches filter 1 has to
        // be repeated here.
        filters.add(fmt::format("{}, 'R1', 'Gemello', 'songs', '', 0", n + 1));
        details.add(fmt::format("{}, 'category', 'cat1', '', 0", n + 1));
        filters.add(fmt::format("{}, 'R1', 'Di filtri', 'songs', '', 0", n + 2));
        details.add(fmt::format("{}, 'filter', '2', '', 0", n + 2));
        // The min keeps the reference to a filter that exists: with two filters both details name
        // filter 2, and with one they name the twin, which is then id 2, and filter 1.
        details.add(fmt::format("{}, 'filter', '{}', '', 0", n + 2, std::min<std::int64_t>(3, n)));
        filters.add(fmt::format("{}, 'R1', 'Spot', 'announces', '11,12', 50", n + 3));
        details.add(fmt::format("{}, 'category', 'acat1', '', 0", n + 3));
        filters.add(fmt::format("{}, 'R1', 'Spot due', 'announces', '', 0", n + 4));
        details.add(fmt::format("{}, 'category', 'acat2', '', 0", n + 4));
    }
    // Rules: (id, from, important, description) and their details.
    sql += "INSERT INTO zn_rules (ID, Channel, Description, `From`, Important) VALUES "
           "(1, 'R1', 'Artisti', '', 1), (2, 'R1', 'Titoli', '', 0), (3, 'R1', 'Numero', 'songs', 0), "
           "(4, 'R1', 'Ore', '', 1), (5, 'R1', 'Sequenza', '', 0), (6, 'R1', 'Durata', 'songs', 1), "
           "(7, 'R1', 'Anni', 'songs', 0), (8, 'R1', 'Quota', '', 0), (9, 'R1', '', 'songs', 1), "
           "(10, 'R1', 'Anna', '', 0), (11, 'R1', 'Texture', 'announces', 1), (12, 'R1', 'Passo', 'announces', 0), "
           "(13, 'R1', 'Nazionale', 'announces', 0), (14, 'R1', 'Del filtro', '', 0), (15, 'R1', 'Giorni', '', 0);\n";
    // The parameters stand in the column order of the zn_rules_detail insert below; move both
    // together, since most are plain integers and a swap would still compile.
    auto detail = [&](int rule, int type, std::string_view field, std::string_view value, int undefined, std::int64_t min,
                      std::int64_t max, std::int64_t distance, std::int64_t max_number, std::int64_t distance_type,
                      std::int64_t selection, std::int64_t max_days, std::int64_t apply_to) {
        return fmt::format("({}, {}, '{}', '{}', {}, {}, {}, {}, {}, {}, {}, {}, {})", rule, type, field, value, undefined,
                           min, max, distance, max_number, distance_type, selection, max_days, apply_to);
    };
    // For RuleType 0 the distance is in milliseconds where DistanceType is 0 (rule 2: one to six
    // hours) and a small number where it is 1 or 2. Field names vary in case on purpose of
    // coverage, and "foo" in rule 7 is no column of the songs written above.
    const std::vector<std::string> rule_details = {
        detail(1, 0, "Artist", "", 1, 0, 0, d.in(1, 2), 0, 1, 1, d.in(0, 100), 0),
        detail(2, 0, "Title", "", 1, 0, 0, d.in(1, 6) * 3'600'000, 0, 0, 1, 0, 0),
        detail(3, 0, "ID", "", 1, 0, 0, d.in(2, 8), 0, 2, 0, 0, 0),
        detail(4, 1, "ID", "", 1, 0, 0, d.in(10, 60) * 60'000, d.in(1, 3), d.in(0, 2), 0, d.in(2, 120), 0),
        detail(5, 2, "Category", "", 1, 0, 0, d.in(1, 3), d.in(1, 2), 0, 1, 0, d.in(0, 1)),
        detail(6, 3, "Length", "", 0, 90'000, d.in(200'000, 300'000), 0, 0, 0, 0, 0, 0),
        detail(7, 3, "Year", "", 0, 1965, 2020, 0, 0, 0, 0, 0, 0),
        detail(7, 0, "foo", "", 0, 0, 0, 0, 0, 0, 0, 0, 0),
        detail(8, 5, "Category", "cat1", 0, 0, 0, 0, d.in(20, 60), 0, 1, 0, d.in(0, 1)),
        detail(9, 2, "GroupName", "group1", 0, 0, 0, 2, 1, 0, 1, 0, 0),
        detail(10, 0, "artist", "Anna", 0, 0, 0, 1, 0, 1, 1, 0, 0),
        detail(11, 4, "texture", "", 0, -2, 2, 0, 0, 0, 0, 0, 0),
        detail(12, 4, "Energy", "", 0, d.in(-2, 0), d.in(0, 2), 0, 0, 0, 0, 0, d.in(0, 1)),
        detail(12, 4, "BPM", "", 0, -20, 20, 0, 0, 0, 0, 0, 0),
        detail(13, 2, "National", "1", 0, 0, 0, 1, 1, 0, 1, 0, 0),
        detail(13, 0, "String1", "", 1, 0, 0, 3, 0, 2, 1, 0, 0),
        detail(14, 3, "Filter-fld", "", 0, 2, 0, 0, 0, 0, 0, 0, 0),
        detail(15, 1, "Title", "", 1, 0, 0, 7'200'000, 3, 2, 1, 150, 0),
        detail(15, 5, "Artist", "", 1, 0, 0, 0, 30, 0, 1, 0, 1),
    };
    sql += "INSERT INTO zn_rules_detail (IDRules, RuleType, FieldName, Value, ValueUndefined, ValueMin, ValueMax, "
           "Distance, MaxNumber, DistanceType, SelectionMode, MaxDays, ApplyTo) VALUES ";
    for (std::size_t i = 0; i < rule_details.size(); ++i) sql += (i ? "," : "") + rule_details[i];
    sql += ";\n";
    // Clocks: one per placement of the day plus a replacement chain: clock 1 is replaced by
    // "Sostituto <dd>" (named for the day), whose replacement leads back to clock 1, so the
    // loop ends the chain at clock 1 again.
    const std::int64_t clocks = size.clocks_per_day;
    // The extra share is for the closing note: 11 slots give 300,000 ms each, and with the note
    // the 12 elements fill the hour. No slots leaves the note the full hour.
    const std::int64_t slot_ms = 3'600'000 / std::max<std::int64_t>(size.slots_per_clock + 1, 1);
    // Indexed by clock number, so entry 0 stays empty and the last, clocks + 1, is the replacement
    // clock.
    std::vector<std::vector<std::int64_t>> clock_filters(static_cast<std::size_t>(clocks + 2));
    // Its own draws, so that the rest of the station is the same with or without it.
    Draw w(seed + 1000);
    {
        Inserts list(sql, "INSERT INTO zn_clock_list (ID, Channel, Name, Duration, RulesList, ReplaceName)");
        Inserts elements(sql, "INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Note, "
                              "Duration, MarkIn, MarkOut)");
        // A second buffer for the same table, because whole-day rows fill more columns. Being
        // declared last it is written out first, so only Position, not insertion order, tells the
        // order within a clock.
        Inserts more(sql, "INSERT INTO zn_clock_element (ID_Clock, Position, Duration, Table_Element, ID_Element, Note, "
                          "MarkIn, MarkOut, Title, Category, BlockDays, BlockType, Adjustable, ModifiedByUser, "
                          "ID_EpisodeSchedule)");
        for (std::int64_t c = 1; c <= clocks + 1; ++c) {
            // The last clock's name starts in lower case and the replacement text in upper case,
            // so the match has to ignore case. The day is padded to two digits, as in "sostituto
            // 05".
            const std::string replace = c == 1 ? "Sostituto <dd>" : c == clocks + 1 ? "Ora 1" : "";
            const std::string name = c == clocks + 1 ? fmt::format("sostituto {:02}", kStationDay.day) : fmt::format("Ora {}", c);
            list.add(fmt::format("{}, 'R1', '{}', 3600000, '{}', '{}'", c, name, c % 2 ? "1,4" : "2,8", replace));
            std::int64_t position = 0;
            for (std::int64_t s = 0; s < size.slots_per_clock; ++s) {
                // A rule element and a RULEOFF note may both precede a slot, each naming a rule
                // from 5 to 15, whether or not that rule is in force there.
                if (d.chance(15)) elements.add(fmt::format("{}, {}, 'zn_rules', {}, '', 0, 0, 0", c, ++position, d.in(5, 15)));
                if (d.chance(8)) elements.add(fmt::format("{}, {}, 'NOTE', 0, 'RULEOFF {}', 0, 0, 0", c, ++position, d.in(5, 15)));
                // Six in ten slots take one of the n song filters; the twin, the filter of filters
                // and the two announce filters get one in ten each. The second draw happens only
                // in the first case.
                const std::int64_t pick = d.in(0, 9);
                const std::int64_t filter = pick < 6 ? d.in(1, n) : pick == 6 ? n + 1 : pick == 7 ? n + 2 : pick == 8 ? n + 3 : n + 4;
                elements.add(fmt::format("{}, {}, 'zn_filters', {}, '', {}, 0, 0", c, ++position, filter, slot_ms));
                // Kept in slot order, so the stored day below can name the same filters in the
                // same sequence.
                clock_filters[static_cast<std::size_t>(c)].push_back(filter);
            }
            elements.add(fmt::format("{}, {}, 'NOTE', 0, 'fine', {}, 0, 0", c, ++position, slot_ms));
            // Comes after the closing note, so these one-minute elements lie on top of the hour
            // that the slots already fill.
            if (size.whole_day) whole_day_elements(more, w, c, position, size.songs);
        }
    }
    sql += "INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'R1', 'Settimana', '1,2,3,5,6,15', 0);\n";
    {
        // Begin hours are spread by integer division: 24 clocks start one per hour, while of 10
        // clocks the second starts at 2 and the fourth at 7. Above 24 some share an hour. The
        // replacement clock gets no row here and is reached through clock 1.
        Inserts week(sql, "INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)");
        std::int64_t id = 100;
        for (std::int64_t day = 1; day <= 7; ++day)
            for (std::int64_t c = 0; c < clocks; ++c)
                week.add(fmt::format("{}, 'R1', 1, {}, {}, {}", ++id, c + 1, day, (c * 24 / clocks) * 3'600'000));
    }
    // Transmitted rows before the day, stored days around it (rows of the day itself too,
    // which the history must leave out).
    auto element = [&]() {
        // Returns two values, table and id, so it fits only where Table_Element and ID_Element
        // stand next to each other in the column list.
        return d.chance(85) ? fmt::format("'zn_songs', {}", d.in(1, size.songs))
                            : fmt::format("'zn_announces', {}", d.in(1, size.announces));
    };
    {
        Inserts aired(sql, "INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Duration, "
                           "Table_Element, ID_Element)");
        for (std::int64_t day = size.transmitted_days; day >= 1; --day)
            for (std::int64_t r = 0; r < size.rows_per_day; ++r) {
                const domain::Date date = domain::add_days(kStationDay, -day);
                // Rows are evenly spaced from midnight: 288 a day are 300,000 ms apart, and row 13
                // starts at 3,900,000, written as 01:05:00. The start text drops the seconds, so
                // it can fall short of RunTime by less than a minute.
                const std::int64_t run = r * (86'400'000 / size.rows_per_day);
                aired.add(fmt::format("'R1', {}, {}, '{:04}-{:02}-{:02} {:02}:{:02}:00', 180000, {}", date_text(date), run,
                                      date.year, date.month, date.day, run / 3'600'000, (run / 60'000) % 60, element()));
            }
    }
    {
        Inserts stored(sql, "INSERT INTO zn_playlist (Channel, DT_Element, RunTime, Table_Element, ID_Element, "
                            "Duration, Errors)");
        // The test on day skips the station day, whose rows are written separately below. About
        // one row in twenty is marked with an error.
        for (std::int64_t day = -size.stored_days_before; day <= size.stored_days; ++day)
            for (std::int64_t r = 0; r < size.rows_per_day && day != 0; ++r)
                stored.add(fmt::format("'R1', {}, {}, {}, 180000, {}", date_text(domain::add_days(kStationDay, day)),
                                       r * (86'400'000 / size.rows_per_day), element(), d.chance(5) ? 1 : 0));
    }
    // The generated day as an earlier run left it in its first placements: songs that filled
    // slots, message rows of slots left unfilled, a note added by hand, rows copied from a
    // block. Their generation marks name template 1, the clock and the week row.
    {
        Inserts day(sql, "INSERT INTO zn_playlist (Channel, DT_Element, Position, RunTime, Table_Element, ID_Element, "
                         "Title, Note, Duration, Errors, ClockBeginHour, ID_Filter, RadioFileaudio, BlockType)");
        std::int64_t position = 0;
        // Just the first half of the clocks, rounded down, so the rest of the day has no rows from
        // this loop.
        for (std::int64_t c = 0; c < clocks / 2; ++c) {
            // Repeats the formula of the week rows above; if they drift apart, the stored rows no
            // longer match their clock's begin hour.
            const std::int64_t begin = (c * 24 / clocks) * 3'600'000;
            // 101 + c is the id that the week loop gives clock c + 1 on day 1, so the mark depends
            // on that loop counting from 100. For c = 8 it is "1_9_109".
            const std::string mark = fmt::format("1_{}_{}", c + 1, 101 + c);
            std::int64_t run = begin;
            for (const std::int64_t filter : clock_filters[static_cast<std::size_t>(c + 1)]) {
                // The day's first slot is always a message row, so that one row can be recalculated.
                const std::int64_t kind = position == 0 ? 12 : d.in(0, 19);
                ++position;
                // Advanced before the row is written, so the first row of a clock lies one slot
                // after its begin.
                run += slot_ms;
                // Of the drawn kinds, 0 to 11 are songs (60%), 12 to 15 unfilled slots (20%), 16
                // and 17 hand-made notes (10%), 18 and 19 block copies (10%). Kind 12 alone
                // carries the note "1010". Hand-made notes have an empty mark, and block copies
                // have filter 0 and " B" after the mark.
                if (kind < 12)
                    day.add(fmt::format("'R1', {}, {}, {}, 'zn_songs', {}, 'Canzone', '', 180000, 0, {}, {}, '{}', 0",
                                        date_text(kStationDay), position, run, d.in(1, size.songs), begin, filter, mark));
                else if (kind < 16)
                    day.add(fmt::format("'R1', {}, {}, {}, 'zn_filters', {}, '_UNSCHEDULED', '{}', 0, 1, {}, {}, '{}', 0",
                                        date_text(kStationDay), position, run, filter, kind == 12 ? "1010" : "", begin,
                                        filter, mark));
                else if (kind < 18)
                    day.add(fmt::format("'R1', {}, {}, {}, 'NOTE', 0, 'a mano', '', 0, 0, {}, 0, '', 0",
                                        date_text(kStationDay), position, run, begin));
                else
                    day.add(fmt::format("'R1', {}, {}, {}, 'zn_songs', {}, 'Dal blocco', '', 180000, 0, {}, 0, '{} B', 1",
                                        date_text(kStationDay), position, run, d.in(1, size.songs), begin, mark));
            }
        }
    }
    // Has to come last: its UPDATE sets the position of filters that must already be inserted.
    if (size.whole_day) sql += whole_day_sql(size, seed);
    return sql;
}

}  // namespace nuv::generate::reference

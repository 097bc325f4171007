// Row colours from a station's colour rules: which rule wins for element rows, notes, empty
// rows and rows with errors, and how colours are written.
#include "schedule/colours/row_colors.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule::colors {
namespace {

// Rules written channel / table_name / group_name / category, "-" for empty; rule i gets the
// back colour i + 1, so the winner can be read off the answer.
std::vector<ColorRecord> rules_of(const std::vector<std::string>& lines) {
    // Rules keep the order of the lines, because a rule's position is the answer the tests check
    // and several cases turn on which of two fitting rules is listed first.
    std::vector<ColorRecord> rules;
    for (const auto& line : lines) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        // The loop runs once more after the last separator: bar is then npos, and substr takes the
        // rest of the line. "- / songs / - / A" thus gives "-", "songs", "-" and "A".
        while (true) {
            const std::size_t bar = line.find(" / ", from);
            fields.push_back(line.substr(from, bar - from));
            if (bar == std::string::npos) break;
            from = bar + 3;
        }
        for (auto& field : fields) {
            // Only a field that is exactly "-" becomes empty, which is how a rule leaves that
            // condition open.
            if (field == "-") field.clear();
        }
        // The count is taken before the push, so the first rule has n = 0 and back colour 1. A
        // line with fewer than four fields makes at() throw instead of building a half-filled
        // rule.
        const auto n = static_cast<std::int64_t>(rules.size());
        rules.push_back({fields.at(0), fields.at(1), fields.at(2), fields.at(3), 0x100000 + n, n + 1});
    }
    return rules;
}

// The index of the winning rule, or -1 for none.
int winner(const std::optional<RowColors>& colours) {
    // Back colours start at 1, so a real rule never reads as -1.
    if (!colours) return -1;
    // The leading "#" is skipped and the rest read as hexadecimal: "#000002" is 2, hence rule 1.
    // The fallback's "#ffffff" would give 16777214, far from any index used here.
    return std::stoi(colours->back.substr(1), nullptr, 16) - 1;
}

// One row as the colour functions receive it. For a NOTE row, row_colors finds the kind in group:
// the STOPSET case leaves text empty and still gets its NOTE_STOPSET rule.
struct Row {
    const char* table;
    const char* group;
    const char* category;
    const char* text;
    const char* channel;
};

// The cases fix an order of precedence: a rule naming the table beats a table-less one, then the
// level counts, then the row's own channel over an open one, then the place in the list. Level 1
// names group and category, level 2 the category, level 3 the group, level 4 neither. So "CH1 /
// songs / - / -" loses to "- / songs / Rock / A" even for a CH1 row.
TEST(RowColors, TheMostSpecificRuleWins) {
    const Row song{"zn_songs", "Rock", "A", "Volare", "CH1"};
    const Row note{"NOTE", "Call the office", "", "Call the office", "CH1"};
    const struct {
        const char* why;
        std::vector<std::string> rules;
        Row row;
        // Zero-based index into rules, or -1 when row_colors must return no colours at all.
        int expected;
    } cases[] = {
        {"a later level-1 rule beats an earlier level-4 rule",
         {"- / songs / - / -", "- / songs / ROCK / A"}, song, 1},
        {"level 2 comes before level 3", {"- / songs / - / A", "- / songs / Rock / -"}, song, 0},
        {"a rule of another channel only", {"CH2 / songs / Rock / A"}, song, -1},
        {"another channel's rule never fits", {"CH2 / songs / Rock / A", "- / songs / - / -"}, song, 1},
        {"the row's channel first, in any case", {"ch1 / songs / Rock / A", "- / songs / Rock / A"}, song, 0},
        {"the row's channel first, though later", {"- / songs / Rock / A", "ch1 / songs / Rock / A"}, song, 1},
        {"a level before a channel", {"CH1 / songs / - / -", "- / songs / Rock / A"}, song, 1},
        {"a table-less rule colours any element row", {"- / clips / - / -", "- / - / - / -"}, song, 1},
        {"the table's rule before a table-less one", {"- / - / Rock / A", "- / songs / - / -"}, song, 1},
        {"a table-less group rule", {"- / - / Rock / -"}, Row{"zn_clips", "rock", "", "x", ""}, 0},
        {"another group", {"- / songs / Pop / -"}, song, -1},
        {"another category", {"- / songs / - / B"}, song, -1},
        {"a segment takes its programme's rules", {"- / programs / - / -"},
         Row{"zn_programs_segment", "", "", "", ""}, 0},
        {"only when written exactly so", {"- / programs / - / -"}, Row{"ZN_PROGRAMS_SEGMENT", "", "", "", ""}, -1},
        {"an episode takes its show's rules", {"- / shows / - / -"}, Row{"zn_shows_episodes", "", "", "", ""}, 0},
        {"an episode's segment too", {"- / shows / - / -"}, Row{"zn_shows_episodes_segment", "", "", "", ""}, 0},
        {"a note kind takes its first rule whatever else it says",
         {"- / songs / - / -", "CH9 / note_stopset / X / Y", "- / NOTE_STOPSET / - / -"},
         Row{"NOTE", "STOPSET 10:00:00 10:05:00 A M2", "", "", "CH1"}, 1},
        {"a table-less rule never colours a note", {"- / - / - / -"}, note, -1},
        {"a note text pattern", {"- / NOTE_NOTE / CALL* / -", "- / NOTE_NOTE / - / -"}, note, 0},
        {"another note text", {"- / NOTE_NOTE / CALL* / -", "- / NOTE_NOTE / - / -"},
         Row{"NOTE", "Hello", "", "Hello", ""}, 1},
        {"a pattern beats an earlier rule without one", {"- / note_note / - / -", "- / note_note / call* / -"}, note, 1},
        {"an empty note takes the rule without a pattern", {"- / NOTE_NOTE / * / -", "- / NOTE_NOTE / - / -"},
         Row{"NOTE", "", "", "", ""}, 1},
        {"a note table not written NOTE takes the first rule of its key",
         {"- / NOTE_NOTE / CALL* / -", "- / NOTE_NOTE / - / -"}, Row{"note", "Hello", "", "Hello", ""}, 0},
        {"an empty row's rule", {"- / - / - / -", "- / note_emptyrow / x / y"}, Row{"EMPTYROW", "", "", "", ""}, 1},
    };
    for (const auto& c : cases) {
        // The "zn" prefix is what lets a rule for "songs" fit the table "zn_songs"; the rules
        // themselves are written without it.
        const ColorTable table = color_table_new(rules_of(c.rules), "zn");
        const auto answer = row_colors(table, c.row.table, c.row.group, c.row.category, c.row.text, c.row.channel);
        EXPECT_EQ(winner(answer), c.expected) << c.why;
    }
}

// Unlike row_colors, schedule_row_colors returns plain colours, never an empty optional. It also
// matches a note by its text instead of its group: the row with group "Pop" and text "Call me"
// fits CALL*.
TEST(RowColors, ScheduleRowsAlwaysHaveColours) {
    // The back colour comes first, so this is black on white.
    const RowColors fallback{"#ffffff", "#000000"};
    const struct {
        const char* why;
        std::vector<std::string> rules;
        Row row;  // text is the note
        bool errors;
        // Empty stands for the fallback, where the first test uses -1, since here there is always
        // an answer to compare.
        std::optional<int> expected;  // a rule, or the fallback when none
    } cases[] = {
        {"a note kind without its rule", {"- / songs / - / -"}, Row{"NOTE", "ignored", "A", "STOPSET 10:00:00", ""},
         false, std::nullopt},
        {"a note is matched by its note text, without category",
         {"- / NOTE_NOTE / CALL* / A", "- / NOTE_NOTE / CALL* / -"}, Row{"NOTE", "Pop", "A", "Call me", ""}, false, 1},
        {"a parametric row as its table", {"- / songs / Rock / -"}, Row{"PARAMETRIC-zn_songs", "Rock", "", "", ""},
         false, 0},
        {"lower-case emptyrow asks the rules", {"- / NOTE_EMPTYROW / - / -"}, Row{"emptyrow", "", "", "", ""}, false, 0},
        {"errors: only table-less rules fit", {"- / NOTE_ERRORS / - / -", "- / - / - / -"},
         Row{"zn_songs", "Rock", "A", "", ""}, true, 1},
        {"errors without a table-less rule", {"- / NOTE_ERRORS / - / -"}, Row{"zn_songs", "Rock", "A", "", ""}, true,
         std::nullopt},
        {"errors drop group and category", {"- / - / Rock / -", "- / - / - / -"}, Row{"zn_songs", "Rock", "", "", ""},
         true, 1},
    };
    for (const auto& c : cases) {
        const ColorTable table = color_table_new(rules_of(c.rules), "zn");
        const RowColors answer =
            schedule_row_colors(table, c.row.table, c.row.group, c.row.category, c.row.text, c.errors, c.row.channel);
        if (c.expected) {
            // The plain RowColors converts to the optional that winner takes.
            EXPECT_EQ(winner(answer), *c.expected) << c.why;
        } else {
            EXPECT_EQ(answer, fallback) << c.why;
        }
    }
    // An empty row never asks the rules.
    const ColorTable table = color_table_new(rules_of({"- / NOTE_EMPTYROW / - / -", "- / - / - / -"}), "zn");
    // White on black, the reverse of the fallback. Both rules in the table could colour something,
    // so any lookup would show up as another colour.
    EXPECT_EQ(schedule_row_colors(table, "EMPTYROW", "", "", "", false, ""), (RowColors{"#000000", "#ffffff"}));
    // The errors flag makes no difference either: the empty row is settled before the table-less
    // rule that would colour a row with errors.
    EXPECT_EQ(schedule_row_colors(table, "EMPTYROW", "", "", "", true, ""), (RowColors{"#000000", "#ffffff"}));
}

// Higher bits and the sign are dropped, not clamped: 33554431 is 0x1FFFFFF and is written
// "#ffffff", -1 has all its bits set, and the smallest 64-bit number has 24 zero bits at the end.
// Digits are lower case and padded to six.
TEST(RowColors, ColoursAreTheLow24BitsInHexadecimal) {
    const struct {
        std::int64_t back;
        std::int64_t fore;
        RowColors written;
    } cases[] = {
        {255, 0, {"#0000ff", "#000000"}},
        {33554431, 0x123456, {"#ffffff", "#123456"}},
        {-1, std::numeric_limits<std::int64_t>::min(), {"#ffffff", "#000000"}},
        {0xABCDEF, 0x0A0B0C, {"#abcdef", "#0a0b0c"}},
    };
    for (const auto& c : cases) {
        // The record takes the fore colour before the back colour, while RowColors lists the back
        // first. The case 255 and 0 would fail if the two were swapped.
        const ColorTable table = color_table_new({{"", "songs", "", "", c.fore, c.back}}, "zn");
        EXPECT_EQ(row_colors(table, "zn_songs", "", "", "", ""), c.written) << c.back;
    }
}

}  // namespace
}  // namespace nuv::schedule::colors

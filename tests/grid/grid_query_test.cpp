/*
 * Follows a grid query from its building into a condition, through row tests, sorting and kept
 * ids, to seeking in the resulting order. Small helpers make conditions, queries and grids; the
 * tests feed them to build_condition, matches, apply_query, seek_row and rows_by_ids. An order is
 * a list of row positions in the grid, while seek_row and rows_by_ids answer with positions inside
 * that order. Lower-casing, value sets and sorting are checked against a plainer computation of
 * the same answer. The tests build their own grids, yet the scratch blocks kept by the sort can
 * outlive a single test on the same thread.
 */
#include "domain/text.hpp"
#include "grid/grid_query.hpp"
#include "grid/lower_case.hpp"
#include "grid/scratch.hpp"
#include "grid/value_set.hpp"
#include "grid/wildcard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace grid_query_test {

using nuv::domain::DateTime;
using nuv::domain::LengthFormat;
using nuv::domain::Value;
using namespace nuv::grid;

constexpr auto kMs = LengthFormat::Millisecond;

Condition equals(std::string column, Value value) { return Condition{Condition::Equals{std::move(column), std::move(value)}}; }
Condition like(std::string column, std::string pattern) {
    return Condition{Condition::Like{std::move(column), std::move(pattern)}};
}
Condition in(std::string column, std::vector<Value> values) {
    return Condition{Condition::In{std::move(column), std::move(values)}};
}
// An empty list is legal: an empty And matches each row and an empty Or none, as the row tests
// below show.
Condition all(std::vector<Condition> members) { return Condition{Condition::And{std::move(members)}}; }
Condition any(std::vector<Condition> members) { return Condition{Condition::Or{std::move(members)}}; }
Condition negated(Condition inner) { return Condition{Condition::Not(std::move(inner))}; }

// The sort key does double duty: a filter or search set on this query applies to the key's column,
// so a query without keys ignores both.
GridQuery sorted_by(std::vector<SortKey> keys) {
    GridQuery query;
    query.sort = std::move(keys);
    return query;
}

// ID, Title, Length (a time column), Year, Ok, Genre (a combo box); the last row is short.
GridData songs() {
    Column length("Length", "Durata", DataType::Integer);
    length.kind = ColumnKind::Time;
    GridData grid;
    grid.schema = Schema::with_columns(
        {Column("ID", "Id", DataType::Integer), Column("Title", "Titolo", DataType::Text), length,
         Column("Year", "Anno", DataType::Integer), Column("Ok", "Ok", DataType::Bool),
         Column("Genre", "Genere", DataType::Integer)
             .with_items({{Value::integer(1), "Rock", std::nullopt}, {Value::integer(2), "Pop", std::nullopt}})});
    // Year holds 12 both as a number and as text, Genre 3 has no combo item, and the last row
    // stops after the title. The literal of the third title is split because "b" is a hex digit
    // and would be taken into the escape before it.
    grid.rows = {
        Row{{Value::integer(1), Value::text("Alba"), Value::integer(180000), Value::integer(12), Value::boolean(true),
             Value::integer(1)}},
        Row{{Value::integer(2), Value::text("Rosa"), Value::integer(90000), Value::text("12"), Value::boolean(false),
             Value::integer(2)}},
        Row{{Value::integer(3), Value::text("\xC3\xA1" "baco"), Value::integer(60000), Value::integer(112), Value::null(),
             Value::integer(1)}},
        Row{{Value::integer(4), Value::text("Zeta 12"), Value::null(), Value::null(), Value::boolean(true),
             Value::integer(3)}},
        Row{{Value::integer(5), Value::text("Alba")}},
    };
    return grid;
}

// Tests one row at a time and returns ascending positions, without sorting or kept ids, so a
// failure here points at matches and not at apply_query.
std::vector<std::size_t> matching_rows(const GridData& grid, const Condition& condition) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < grid.rows.size(); ++row)
        if (matches(grid, row, condition)) rows.push_back(row);
    return rows;
}

TEST(GridQuery, BuildsTheConditionOfAQuery) {
    const std::vector<Column> columns = songs().schema.columns;
    struct Case {
        const char* name;
        GridQuery query;
        LengthFormat format;
        std::optional<Condition> expected;
    };
    const auto query = [](std::vector<SortKey> sort, std::optional<std::string> filter,
                          std::optional<std::string> search = std::nullopt) {
        GridQuery q = sorted_by(std::move(sort));
        q.filter = std::move(filter);
        q.search = std::move(search);
        return q;
    };
    // Sets all four sources at once, so the expected And fixes their order: fixed, extra, filter,
    // search. The filter "b" gets stars on both sides, whereas the search "*c" keeps its single
    // star.
    GridQuery everything = query({{"Title", false}}, "b", "*c");
    everything.fixed = {equals("ID", Value::integer(1))};
    everything.extra = like("Title", "a*");
    // With one source the condition comes back bare, not wrapped in an And of one member, and a
    // fixed condition needs no sort key.
    GridQuery only_fixed;
    only_fixed.fixed = {equals("ID", Value::integer(1))};

    // The filter is trimmed, and on an integer column a whole number becomes an Equals: " 007 "
    // gives 7. The long run of nines exceeds the 64-bit range and stays text. In a length search
    // the pieces between the stars are converted to milliseconds one by one: "3:00" gives 180000,
    // and 0:01:02:05 in PAL frames gives 62000 + 5 * 40 = 62200. A piece that is no length becomes
    // empty but its stars stay, so "*1:00*x*" turns into "*60000**".
    const std::vector<Case> cases = {
        {"no members", GridQuery{}, kMs, std::nullopt},
        {"white filter", query({{"Title", false}}, " \t "), kMs, std::nullopt},
        {"no sort key", query({}, "x", "*x*"), kMs, std::nullopt},
        {"integer filter", query({{"Year", false}}, "12"), kMs, equals("Year", Value::integer(12))},
        {"leading zeros, column as written", query({{"YEAR", true}}, " 007 "), kMs, equals("YEAR", Value::integer(7))},
        {"plus sign", query({{"Year", false}}, "+5"), kMs, equals("Year", Value::integer(5))},
        {"lone minus on bool", query({{"Ok", false}}, "-"), kMs, equals("Ok", Value::text("-"))},
        {"overflow", query({{"Year", false}}, "99999999999999999999"), kMs,
         equals("Year", Value::text("99999999999999999999"))},
        {"star on integer", query({{"Year", false}}, "1*"), kMs, like("Year", "1*")},
        {"text contains", query({{"Title", false}}, "12"), kMs, like("Title", "*12*")},
        {"unknown column", query({{"Nothing", false}}, "x"), kMs, like("Nothing", "*x*")},
        {"search on length", query({{"Length", false}}, std::nullopt, " *3:00* "), kMs, like("Length", "*180000*")},
        {"search without star", query({{"Length", false}}, std::nullopt, "3:00"), kMs, std::nullopt},
        {"pieces that are no length", query({{"Length", false}}, std::nullopt, "*1:00*x*"), LengthFormat::FramePal,
         like("Length", "*60000**")},
        {"negative length", query({{"Length", false}}, std::nullopt, "*-0:05*"), kMs, like("Length", "*-5000*")},
        {"frames", query({{"Length", false}}, std::nullopt, "*0:01:02:05*"), LengthFormat::FramePal,
         like("Length", "*62200*")},
        {"search on text", query({{"Title", false}}, std::nullopt, "*Ab*"), kMs, like("Title", "*Ab*")},
        {"every member in order", everything, kMs,
         all({equals("ID", Value::integer(1)), like("Title", "a*"), like("Title", "*b*"), like("Title", "*c")})},
        {"a single condition alone", only_fixed, kMs, equals("ID", Value::integer(1))},
    };
    for (const Case& c : cases) EXPECT_EQ(build_condition(c.query, columns, c.format), c.expected) << c.name;
}

TEST(GridQuery, TestsRows) {
    const GridData grid = songs();
    struct Case {
        const char* name;
        Condition condition;
        std::vector<std::size_t> expected;
    };
    // A time cell is tried both as raw milliseconds and as its shown text, so "180000" and "1:30*"
    // each find a row. In a combo column the item's description can match. Absent cells count as
    // Null with an empty text, but an absent column makes the test false, so its negation holds
    // for all five rows. A Not without a condition matches nothing.
    const std::vector<Case> cases = {
        {"integer equals a numeric text", equals("Year", Value::integer(12)), {0, 1}},
        {"contains", like("Year", "*12*"), {0, 1, 2}},
        {"raw milliseconds", like("Length", "180000"), {0}},
        {"shown length", like("Length", "1:30*"), {1}},
        {"combo description", like("genre", "ROCK"), {0, 2}},
        {"unicode case", like("Title", "*B*"), {0, 2, 4}},
        {"accented capital", like("Title", "\xC3\x81*"), {2}},
        {"accent is another letter", like("Title", "a*"), {0, 4}},
        {"empty in", in("ID", {}), {}},
        {"in by number", in("ID", {Value::text("2"), Value::real(4.0)}), {1, 3}},
        {"missing column", equals("Missing", Value::integer(1)), {}},
        {"not on a missing column", negated(equals("Missing", Value::integer(1))), {0, 1, 2, 3, 4}},
        {"missing cells are null", equals("Year", Value::null()), {3, 4}},
        {"missing cells have the empty text", like("Year", ""), {3, 4}},
        {"empty and", all({}), {0, 1, 2, 3, 4}},
        {"empty or", any({}), {}},
        {"double not", negated(negated(equals("ID", Value::integer(2)))), {1}},
        {"or", any({equals("ID", Value::integer(1)), like("Title", "rosa")}), {0, 1}},
        {"bool by number", equals("Ok", Value::integer(1)), {0, 3}},
        {"default not", Condition{Condition::Not()}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(matching_rows(grid, c.condition), c.expected) << c.name;

    // A row past the end counts as a failed test, not as an error: Equals is false and its
    // negation therefore true. A true result does not prove that the row exists.
    EXPECT_FALSE(matches(grid, 5, equals("ID", Value::integer(1))));  // past the last row
    EXPECT_TRUE(matches(grid, 5, negated(equals("ID", Value::integer(1)))));
}

TEST(GridQuery, LowerCasesAsTheUnicodeMapping) {
    // Besides plain words, the list holds characters that a byte-wise shortcut could get wrong: ×
    // sits among the Latin-1 capitals yet is no letter. Then comes broken UTF-8: a lone lead byte,
    // a lead byte followed by "(", and the byte FF. The length given for the last text keeps its
    // NUL, where a plain literal would end at "N".
    std::vector<std::string> texts = {"", "ABC xyz", "Citt\xC3\x80 \xC3\x97 \xC3\x9F \xC3\x9E\xC3\xBF",
                                      "\xCE\xA3\xCE\x91\xCE\xA3", "\xC4\xB0stanbul", "\xC3", "\xC3(", "a\xFF",
                                      std::string("N\0L", 3)};
    // Covers U+0000 to U+024F: ASCII, Latin-1 and the Latin Extended-A and B blocks. The character
    // stands on both sides of a capital Z, so it is lowered at the start and at the end of a text
    // that also needs an ASCII change.
    for (char32_t c = 0; c < 0x250; ++c) {
        std::string text;
        nuv::domain::append_utf8(c, text);
        texts.push_back(text + "Z" + text);
    }
    for (const std::string& text : texts) {
        // The prefix shows that the function appends: clearing or overwriting the buffer would
        // lose "kept:".
        std::string lowered = "kept:";
        append_lower_case(text, lowered);
        EXPECT_EQ(lowered, "kept:" + nuv::domain::to_lower_unicode(text)) << text;
    }
}

TEST(GridQuery, WildcardMatches) {
    struct Case {
        std::string text;
        std::string pattern;
        bool expected;
    };
    // The pattern must cover the whole text, so "abc" fails on "abcd". In "abababc!" the first try
    // for "ababc" breaks at the fifth letter; the match begins at index 2, inside the part already
    // read, so a search that skipped that part would miss it. Some literals are split because a
    // following "b" or "e" would be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"anything", "*", true},
        {"ABC", "a*c", true},
        {"ABC", "a*b", false},
        {"abc", "abc", true},
        {"abcd", "abc", false},
        {"aXbXc", "*x*x*", true},
        {"ab", "a?", false},  // '?' is no wildcard
        {"a?", "A?", true},
        {"aa", "a*a*a", false},  // pieces may not overlap
        {"aba", "a*a", true},
        {"a", "a*a", false},
        {"\xC3\x84RGER", "\xC3\xA4r*", true},  // ÄRGER matches är*
        {"A\xC3\xA9", "a*", true},
        {"\xC3\xA9t\xC3\xA9", "*T*", true},
        {"Stra\xC3\x9F" "e", "*SS*", false},  // ß lower-cases to itself
        {std::string("a\xFF" "b"), "a*b", true},  // an invalid byte is one character
        // pieces found after a false start, short ones and ones past 16 bytes
        {"aab", "*ab", true},
        {"abababc!", "*ababc*", true},
        {"xaaaaaaaaaaaaaaaaaaaaab", "x*aaaaaaaaaaaaaaaaab", true},
        {"xaaaaaaaaaaaaaaaaaaaaac", "x*aaaaaaaaaaaaaaaaab*", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;

    // Many stars over a long text: finishes at once (a backtracking matcher would not).
    const std::string many(10'000, 'a');
    // The last piece has no star after it and must sit at the end of the text; the text has no b,
    // so the answer is false however the earlier pieces are placed.
    EXPECT_FALSE(wildcard_match(many, "*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(wildcard_match(many, "*a*a*a*a*a*a*a*a"));
    EXPECT_TRUE(wildcard_match(many + "b", "*a*a*a*a*a*a*a*b"));
    EXPECT_FALSE(wildcard_match(many, "*aaaaaaaaaaaaaaaaaaaaaaaaab*aaaaaaaaab*"));

    // One pattern, one buffer, over texts that take both lowering paths.
    const WildcardPattern pattern("*\xC3\xA8*");
    // The buffer is reused without clearing it in between. Were the lowered "perchè" left in it,
    // the second text "perche" would wrongly match.
    std::string scratch;
    EXPECT_TRUE(pattern.matches("perch\xC3\x88", scratch));
    EXPECT_FALSE(pattern.matches("perche", scratch));
    EXPECT_TRUE(pattern.matches("\xC3\xA8", scratch));
}

// Values that Value::compare finds equal in every way it can: by bytes, by number across
// kinds, by text form, with the not-a-number that equals every number.
std::vector<Value> tricky_values() {
    // Equality is not transitive here: the not-a-number equals 0 and 1, which differ from each
    // other, so a set cannot simply group equal values. The integers 9007199254740992 (2^53) and
    // 9007199254740993 differ as integers but become the same double. The two dates differ in
    // their last field alone, and one of the texts is the shown form of the first.
    const DateTime when{2024, 3, 5, 7, 8, 9, 0};
    return {Value::null(),
            Value::boolean(true),
            Value::boolean(false),
            Value::integer(0),
            Value::integer(1),
            Value::integer(5),
            Value::integer(9007199254740992),
            Value::integer(9007199254740993),
            Value::real(5.0),
            Value::real(-0.0),
            Value::real(0.5),
            Value::real(std::numeric_limits<double>::quiet_NaN()),
            Value::text("5"),
            Value::text("5.0"),
            Value::text(" 5 "),
            Value::text("0,5"),
            Value::text("nan"),
            Value::text("abc"),
            Value::text("ABC"),
            Value::text(""),
            Value::text("1"),
            Value::text("05/03/2024 07:08:09"),
            Value::date_time(when),
            Value::date_time(DateTime{2024, 3, 5, 7, 8, 9, 5}),
            Value::text("\xC3\x84rger"),
            Value::text("\xC3\xA4rger")};
}

TEST(GridQuery, ValueSetsFindWhatValueCompareFindsEqual) {
    const std::vector<Value> values = tricky_values();
    // Lists short and long (the indexed form), with and without each kind.
    std::vector<std::vector<Value>> lists;
    // Slides windows of 1, 3, 9 and 14 values over the 26 values, which gives 26 + 24 + 18 + 13 =
    // 81 lists. The bound check drops windows that would run past the end.
    for (std::size_t start = 0; start < values.size(); ++start)
        for (const std::size_t length : {std::size_t{1}, std::size_t{3}, std::size_t{9}, std::size_t{14}})
            if (start + length <= values.size())
                lists.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(start),
                                   values.begin() + static_cast<std::ptrdiff_t>(start + length));
    lists.push_back(values);
    // A not-a-number in the list equals any number, so it would hide a mistake in the lookup of
    // ordinary numbers. This list leaves out both its number and its text form.
    std::vector<Value> without_nan;
    for (const Value& value : values)
        if (!(value.if_float() && std::isnan(*value.if_float())) && value != Value::text("nan")) without_nan.push_back(value);
    lists.push_back(without_nan);
    std::vector<Value> texts, others;
    for (const Value& value : values) (value.if_text() ? texts : others).push_back(value);
    lists.push_back(texts);
    lists.push_back(others);

    // One buffer serves the lookups of all lists and cells, so a set that relied on text left by
    // the previous cell would give a wrong answer here.
    CellText text;
    for (const std::vector<Value>& list : lists) {
        const ValueSet set(list);
        for (const Value& cell : values) {
            // The expected answer is a linear scan with the cell as the left operand. The message
            // may call front() because each list has at least one value.
            const bool expected = std::any_of(list.begin(), list.end(),
                                              [&](const Value& value) { return Value::compare(cell, value) == 0; });
            EXPECT_EQ(set.contains(cell, text), expected)
                << "cell " << cell.to_text() << " in a list of " << list.size() << " from " << list.front().to_text();
        }
    }
}

// Sorting: the order is a stable sort under Value::compare, key by key.
GridData sortable() {
    GridData grid;
    grid.schema = Schema::with_columns({Column("ID", "Id", DataType::Integer), Column("Name", "Nome", DataType::Text),
                                        Column("Score", "Punti", DataType::Integer),
                                        Column("When", "Quando", DataType::DateTime)});
    // d1 and d2 differ by one unit in the last field, so a sort that dropped the fraction of a
    // second would leave rows 0, 1 and 3 tied.
    const DateTime d1{2024, 1, 1, 0, 0, 0, 0}, d2{2024, 1, 1, 0, 0, 0, 1}, d3{2025, 1, 1, 0, 0, 0, 0};
    // Score holds 10 as integer and as real to make a tie across kinds. The last row has an id
    // alone, so its other cells sort as Null.
    grid.rows = {
        Row{{Value::integer(1), Value::text("b"), Value::integer(10), Value::date_time(d2)}},
        Row{{Value::integer(2), Value::text("B"), Value::null(), Value::date_time(d1)}},
        Row{{Value::integer(3), Value::text("\xC3\x84rger"), Value::integer(10), Value::null()}},
        Row{{Value::integer(4), Value::text("apfel"), Value::integer(-1), Value::date_time(d2)}},
        Row{{Value::integer(5), Value::text("zebra"), Value::real(10.0), Value::date_time(d3)}},
        Row{{Value::integer(6)}},
    };
    return grid;
}

TEST(GridQuery, SortsStablyWithNullsFirstAscending) {
    const GridData grid = sortable();
    struct Case {
        std::vector<SortKey> keys;
        std::vector<std::uint32_t> expected;
    };
    // With Score descending and Name ascending, rows 0, 4 and 2 tie at 10 and are ordered b,
    // zebra, Ärger. The Nulls come last, and among them row 5 precedes row 1 because its Name is
    // Null and that key ascends. A key for a missing column is skipped and the next key decides.
    const std::vector<Case> cases = {
        {{}, {0, 1, 2, 3, 4, 5}},
        {{{"Name", false}}, {5, 3, 1, 0, 4, 2}},  // lower-cased bytes: ä after z; "B" before "b"
        {{{"name", true}}, {2, 4, 0, 1, 3, 5}},
        {{{"Score", false}}, {1, 5, 3, 0, 2, 4}},  // Int 10 and Float 10 tie and keep row order
        {{{"Score", true}}, {0, 2, 4, 3, 1, 5}},   // Nulls last, ties still in row order
        {{{"When", false}}, {2, 5, 1, 0, 3, 4}},
        {{{"Score", true}, {"Name", false}}, {0, 4, 2, 3, 5, 1}},
        {{{"Missing", false}, {"Score", false}}, {1, 5, 3, 0, 2, 4}},
        {{{"Missing", true}}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // A null tree puts no limit on the rows. The outside flags run parallel to order, one for
        // each shown row, and stay false where no ids are kept.
        const QueryOrder result = apply_query(grid, sorted_by(c.keys), nullptr, kMs);
        EXPECT_EQ(result.order, c.expected) << (c.keys.empty() ? "no keys" : c.keys.front().column);
        EXPECT_EQ(result.outside, std::vector<bool>(grid.rows.size(), false));
        EXPECT_EQ(result.outside_count, 0u);
    }
}

// The order the rule gives, computed the plain way: a stable sort of the row positions
// comparing cells with Value::compare.
std::vector<std::uint32_t> reference_order(const GridData& grid, const std::vector<SortKey>& keys) {
    std::vector<std::uint32_t> order(grid.rows.size());
    std::iota(order.begin(), order.end(), 0u);
    // Must outlive the lambda calls that return a reference to it; a Null made inside the lambda
    // would leave a dangling reference.
    const Value null;
    const auto cell = [&](std::uint32_t row, std::size_t column) -> const Value& {
        const auto& cells = grid.rows[row].cells;
        return column < cells.size() ? cells[column] : null;
    };
    // Rows whose keys all compare equal reach the final return, and the stable sort keeps those in
    // grid order.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const SortKey& key : keys) {
            const auto column = grid.column_index(key.column);
            if (!column) continue;
            auto c = Value::compare(cell(a, *column), cell(b, *column));
            // Turns less into greater and leaves equal as it is. Reversing the finished list
            // instead would also reverse tied rows, which the rule keeps in grid order.
            if (key.descending) c = 0 <=> c;
            if (c != 0) return c < 0;
        }
        return false;
    });
    return order;
}

// Columns of every kind a grid holds, mixed ones included (numeric texts among numbers,
// not-a-number), with duplicates, case variants and short rows.
GridData random_grid(std::uint32_t seed, std::size_t rows) {
    // The sequence of mt19937 is fixed by the C++ standard, so the seed printed by a failing test
    // rebuilds the same grid.
    std::mt19937 random(seed);
    // The texts with NUL bytes give their length, since a plain literal would stop at the first
    // NUL: 18 bytes and one NUL make 19, and 18 bytes, nine NULs and "x" make 28.
    const std::vector<std::string> words = {"alba", "Alba", "ALBA", "\xC3\xA0rgento", "\xC3\x80rgento", "zeta",
                                            "b", "B", "10", "9", "", " x",
                                            // long shared beginnings, NUL bytes, a text past Latin-1
                                            "Canzone dell'amore", "canzone dell'amore", "Canzone dell'amore perduta",
                                            "Canzone dell'amore perduta ", std::string("Canzone dell'amore\0", 19),
                                            std::string("Canzone dell'amore\0\0\0\0\0\0\0\0\0x", 28),
                                            "Canzone dell'\xC3\x80more", "\xCE\xA3\xCE\x91\xCE\xA3 canzone",
                                            // beginnings longer than the sort reads chunk by chunk
                                            std::string(300, 'm') + "a", std::string(300, 'M') + "a",
                                            std::string(300, 'm') + "b", std::string(300, 'm'),
                                            std::string(300, 'm') + "b" + std::string(20, 'z')};
    // Numbers of every size and sign, with the pairs that compare equal as doubles.
    const std::vector<Value> wide = {Value::integer(0), Value::real(-0.0), Value::integer(-1),
                                     Value::real(-1e-300), Value::real(5e-324), Value::integer(INT64_MAX),
                                     Value::integer(INT64_MIN), Value::integer(9007199254740992),
                                     Value::integer(9007199254740993), Value::real(9007199254740992.0),
                                     Value::real(-std::numeric_limits<double>::infinity()),
                                     Value::real(std::numeric_limits<double>::infinity()), Value::boolean(true),
                                     Value::real(1.0), Value::integer(256), Value::integer(-256)};
    GridData grid;
    // The loop below pushes cells in this column order; a change here needs the same change there,
    // or a column will hold values meant for its neighbour.
    grid.schema = Schema::with_columns(
        {Column("ID", "Id", DataType::Integer), Column("Int", "Int", DataType::Integer),
         Column("Real", "Real", DataType::Decimal), Column("Text", "Text", DataType::Text),
         Column("Date", "Date", DataType::DateTime), Column("Mixed", "Mixed", DataType::Text),
         Column("Nan", "Nan", DataType::Decimal), Column("Wide", "Wide", DataType::Decimal),
         Column("When", "When", DataType::DateTime)});
    for (std::size_t r = 0; r < rows; ++r) {
        // Returns 0 to n - 1 and advances the generator, so adding or moving a call changes the
        // data drawn after it. n must not be 0.
        const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
        Row row;
        row.cells.push_back(Value::integer(static_cast<std::int64_t>(r)));
        // The cast to a signed type comes before the subtraction; in 32-bit unsigned arithmetic 0
        // - 3 would wrap to 4294967293. The values run from -3 to 3, few enough to give many ties.
        row.cells.push_back(pick(5) == 0 ? Value::null() : Value::integer(static_cast<std::int64_t>(pick(7)) - 3));
        row.cells.push_back(pick(6) == 0 ? Value::null() : Value::real(static_cast<double>(pick(9)) / 2 - 2));
        row.cells.push_back(pick(6) == 0 ? Value::null() : Value::text(words[pick(static_cast<std::uint32_t>(words.size()))]));
        // Three months times two values of the last field make six distinct dates, so 300 rows
        // repeat them often.
        row.cells.push_back(pick(5) == 0 ? Value::null()
                                         : Value::date_time(DateTime{2024, static_cast<std::uint8_t>(1 + pick(3)), 1, 0,
                                                                     0, 0, pick(2)}));
        // About a fifth of the cells each are text, integer, real, boolean and Null; the words "9"
        // and "10" put numeric texts among the numbers.
        switch (pick(5)) {
        case 0: row.cells.push_back(Value::text(words[pick(static_cast<std::uint32_t>(words.size()))])); break;
        case 1: row.cells.push_back(Value::integer(static_cast<std::int64_t>(pick(12)))); break;
        case 2: row.cells.push_back(Value::real(static_cast<double>(pick(12)) + 0.5)); break;
        case 3: row.cells.push_back(Value::boolean(pick(2) == 0)); break;
        default: row.cells.push_back(Value::null()); break;
        }
        row.cells.push_back(pick(4) == 0 ? Value::real(std::numeric_limits<double>::quiet_NaN())
                                         : Value::integer(static_cast<std::int64_t>(pick(5))));
        row.cells.push_back(pick(8) == 0 ? Value::null() : wide[pick(static_cast<std::uint32_t>(wide.size()))]);
        // The years are -1000, 0, 1000, 2000 and 3000, so negative and zero years are sorted too.
        // Day 28 exists in each month.
        row.cells.push_back(pick(8) == 0 ? Value::null()
                                         : Value::date_time(DateTime{static_cast<std::int32_t>(pick(5)) * 1000 - 1000,
                                                                     static_cast<std::uint8_t>(1 + pick(12)), 28, 23,
                                                                     static_cast<std::uint8_t>(pick(60)), 59,
                                                                     pick(3) * 400'000'000}));
        // About one row in ten is cut to between 0 and 8 of its 9 cells, so at least one cell
        // goes, and at length 0 even the id.
        if (pick(10) == 0) row.cells.resize(pick(static_cast<std::uint32_t>(row.cells.size())));
        grid.rows.push_back(std::move(row));
    }
    return grid;
}

TEST(GridQuery, SortsAsAStableSortUnderValueCompare) {
    const std::vector<std::vector<SortKey>> key_lists = {
        {{"Int", false}},  {{"Int", true}},  {{"Real", false}}, {{"Text", false}}, {{"Text", true}},
        {{"Date", true}},  {{"Mixed", false}}, {{"Mixed", true}}, {{"Nan", false}},
        {{"Text", false}, {"Int", true}}, {{"Int", false}, {"Mixed", false}}, {{"Mixed", true}, {"Text", false}},
        {{"Nan", true}, {"Date", false}, {"Text", true}}, {{"Wide", false}}, {{"Wide", true}, {"Int", false}},
        {{"When", false}}, {{"When", true}, {"Text", false}},
    };
    // Two grids of 300 rows and one of 5000, each sorted by the 17 key lists, give 51 comparisons.
    // Some lists share a first key and direction, so the message narrows a failure down to one or
    // two lists.
    for (const auto& [seed, rows] : {std::pair{1u, 300u}, std::pair{2u, 300u}, std::pair{3u, 5000u}}) {
        const GridData grid = random_grid(seed, rows);
        for (const auto& keys : key_lists)
            EXPECT_EQ(apply_query(grid, sorted_by(keys), nullptr, kMs).order, reference_order(grid, keys))
                << "seed " << seed << " first key " << keys.front().column << (keys.front().descending ? " desc" : "");
    }
}

// The sort's buffers: a large block freed is kept and serves the next buffer it fits, up to
// the thread's bound; small ones are not kept.
TEST(GridQuery, KeepsScratchBlocksUpToTheBound) {
    // Earlier tests on this thread may have left blocks behind, so the check is relative to this
    // starting figure.
    const std::size_t before = scratch_cached_bytes();
    // Kept for comparing addresses; the buffer it points into ends with the inner scope, so it
    // must not be read through afterwards.
    const std::uint64_t* first = nullptr;
    {
        ScratchVector<std::uint64_t> buffer(1'000'000);
        first = buffer.data();
    }
    EXPECT_GE(scratch_cached_bytes(), before + 8'000'000);
    {
        // 900,000 elements need 7.2 million bytes and fit the block of 8 million bytes freed
        // above, so the same address comes back.
        ScratchVector<std::uint64_t> again(900'000);
        EXPECT_EQ(again.data(), first);
        ScratchVector<std::uint8_t> small(1'000);
    }
    {
        // The vector keeps all twenty buffers alive together, 160 million bytes in total, and
        // frees them at the end of the scope. Buffers made and freed in turn could reuse a single
        // block and would not press on the bound.
        std::vector<ScratchVector<std::uint64_t>> many;
        for (int i = 0; i < 20; ++i) many.emplace_back(1'000'000, i);
        EXPECT_EQ(many.back()[999'999], 19u);
    }
    EXPECT_LE(scratch_cached_bytes(), kScratchCacheBytes);
}

TEST(GridQuery, KeepsIdsOutsideTheFilter) {
    const GridData grid = sortable();
    GridQuery query = sorted_by({{"Name", false}});
    query.filter = "zzz";
    // No name holds "zzz", so the rows come from the kept ids alone. Text "1" finds the integer id
    // 1, and 99 finds no row. The kept rows are sorted by the query's key, not by the list of ids:
    // b in row 0, then Ärger in row 2.
    query.keep_ids = {Value::integer(3), Value::text("1"), Value::integer(99)};
    QueryOrder result = apply_query(grid, query, nullptr, kMs);
    EXPECT_EQ(result.order, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(result.outside, (std::vector<bool>{true, true}));
    EXPECT_EQ(result.outside_count, 2u);

    // A kept row that passes the filter is shown once, as a row of the list.
    query.filter = "b";
    // The filter passes rows 0, 1 and 4 (b, B and zebra). Id 1 is row 0 and already there, so id
    // 4, row 3 with apfel, is the one row outside; it sorts to the front instead of being
    // appended.
    query.keep_ids = {Value::integer(1), Value::integer(4)};
    result = apply_query(grid, query, nullptr, kMs);
    EXPECT_EQ(result.order, (std::vector<std::uint32_t>{3, 1, 0, 4}));
    EXPECT_EQ(result.outside, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(result.outside_count, 1u);

    // A search on a column the grid lacks leaves only the kept rows.
    GridQuery unknown = sorted_by({{"Nothing", false}});
    unknown.search = "*x*";
    unknown.keep_ids = {Value::integer(6)};
    result = apply_query(grid, unknown, nullptr, kMs);
    EXPECT_EQ(result.order, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(result.outside_count, 1u);

    // Many kept ids go through the index, with the same answers.
    GridQuery many = sorted_by({{"Name", false}});
    many.filter = "zzz";
    // Twenty ids that match nothing bring the list to 22 entries, while "3" and 5.0 still have to
    // find the integer ids 3 and 5.
    for (int id = 100; id < 120; ++id) many.keep_ids.push_back(Value::integer(id));
    many.keep_ids.push_back(Value::text("3"));
    many.keep_ids.push_back(Value::real(5.0));
    result = apply_query(grid, many, nullptr, kMs);
    EXPECT_EQ(result.order, (std::vector<std::uint32_t>{4, 2}));
    EXPECT_EQ(result.outside_count, 2u);
}

TEST(GridQuery, TreeIdsPickRowsByIntegerIds) {
    GridData grid = sortable();
    grid.rows[3].cells[0] = Value::text("4");  // a text id is never in the tree
    // Unlike keep_ids, which compare across kinds, the tree asks for an integer cell: ids 1 and 3
    // give rows 0 and 2, and the text "4" in row 3 is passed over.
    const TreeIds tree = std::make_shared<const std::unordered_set<std::int64_t>>(std::unordered_set<std::int64_t>{1, 3, 4});
    EXPECT_EQ(apply_query(grid, GridQuery{}, tree, kMs).order, (std::vector<std::uint32_t>{0, 2}));

    GridQuery kept;
    kept.keep_ids = {Value::integer(2)};
    // An empty set differs from a null pointer: it lets no row through, whereas null sets no
    // limit. Id 2 still shows, as a kept row outside the tree.
    const TreeIds none = std::make_shared<const std::unordered_set<std::int64_t>>();
    QueryOrder result = apply_query(grid, kept, none, kMs);
    EXPECT_EQ(result.order, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(result.outside, (std::vector<bool>{true}));

    // Without an id column neither the tree nor the kept ids find a row.
    grid.schema.id = "Nope";
    result = apply_query(grid, kept, tree, kMs);
    EXPECT_TRUE(result.order.empty());
    EXPECT_EQ(result.outside_count, 0u);
}

TEST(GridQuery, FiltersAndSortsTogether) {
    const GridData grid = songs();
    GridQuery query = sorted_by({{"Year", true}});
    // An integer filter means equality, so 12 and the text "12" pass but 112 does not. The two tie
    // and keep row order even though the key descends.
    query.filter = "12";
    EXPECT_EQ(apply_query(grid, query, nullptr, kMs).order, (std::vector<std::uint32_t>{0, 1}));
    query = sorted_by({{"Length", false}});
    query.search = "*3:00*";
    EXPECT_EQ(apply_query(grid, query, nullptr, kMs).order, (std::vector<std::uint32_t>{0}));
    query = sorted_by({{"Title", true}});
    // All five titles contain an a, "ábaco" through its third letter. Descending puts that title
    // first, as á sorts after z by its bytes, and the two Alba rows keep their order.
    query.filter = "a";
    EXPECT_EQ(apply_query(grid, query, nullptr, kMs).order, (std::vector<std::uint32_t>{2, 3, 1, 0, 4}));
}

// For seeking, the cells must come already in sort order, since the tests below pair this grid
// with an identity order instead of sorting it.
GridData one_column(std::vector<Value> cells, DataType type = DataType::Text, ColumnKind kind = ColumnKind::Normal) {
    Column column("C", "C", type);
    column.kind = kind;
    GridData grid;
    grid.schema = Schema::with_columns({column});
    for (Value& cell : cells) grid.rows.push_back(Row{{std::move(cell)}});
    return grid;
}

std::vector<std::uint32_t> identity(std::size_t size) {
    std::vector<std::uint32_t> order(size);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

TEST(GridQuery, SeeksTheFirstRowAtOrPastTheText) {
    const auto texts = [](std::vector<std::string> words) {
        std::vector<Value> cells;
        for (auto& word : words) cells.push_back(Value::text(std::move(word)));
        return cells;
    };
    Column length_column("C", "C", DataType::Integer);
    struct Case {
        const char* name;
        GridData grid;
        bool descending;
        std::string seek;
        std::optional<std::size_t> expected;
    };
    // Under a descending sort, Rosa at position 1 begins with "ros" and is accepted though it
    // compares greater than the seek text; a plain comparison would run on to Ros at position 2. A
    // text past all rows lands on the last row instead of giving nothing, while an empty order has
    // no answer.
    const std::vector<Case> cases = {
        {"ascending prefix", one_column(texts({"Abba", "Rosa"})), false, "ros", 1},
        {"descending prefix before a smaller text", one_column(texts({"Zeta", "Rosa", "Ros", "Abba"})), true, "ros", 1},
        {"descending without a prefix", one_column(texts({"Zeta", "Rosa", "Abba"})), true, "m", 2},
        {"past every row", one_column(texts({"Abba", "Rosa"})), false, "zz", 1},
        {"unicode prefix", one_column(texts({"abc", "\xC3\x80rgento", "z"})), false, "\xC3\xA0R", 1},
        {"empty order", one_column({}), false, "x", std::nullopt},
        {"time column reads lengths",
         one_column({Value::integer(60000), Value::integer(180000), Value::integer(240000)}, DataType::Integer,
                    ColumnKind::Time),
         false, "3:00", 1},
        {"number column reads a comma",
         one_column({Value::integer(1), Value::real(1.5), Value::integer(2)}, DataType::Decimal), false, "1,5", 1},
        {"missing cells are null", one_column({Value::null(), Value::text("b")}), false, "a", 1},
    };
    for (const Case& c : cases) {
        const auto order = identity(c.grid.rows.size());
        EXPECT_EQ(seek_row(c.grid, sorted_by({{"c", c.descending}}), order, c.seek, kMs), c.expected) << c.name;
    }

    const GridData grid = one_column(texts({"Abba", "Rosa"}));
    const auto order = identity(2);
    EXPECT_EQ(seek_row(grid, GridQuery{}, order, "ros", kMs), std::nullopt);  // no sort key
    EXPECT_EQ(seek_row(grid, sorted_by({{"Missing", false}}), order, "ros", kMs), std::nullopt);
    GridData no_columns;
    no_columns.rows = {Row{}};
    EXPECT_EQ(seek_row(no_columns, sorted_by({{"C", false}}), identity(1), "x", kMs), std::nullopt);
    // An order entry past the grid reads as Null (first, ascending).
    const std::vector<std::uint32_t> stale = {7, 0, 1};
    EXPECT_EQ(seek_row(grid, sorted_by({{"C", false}}), stale, "b", kMs), 2u);
}

TEST(GridQuery, SeekValues) {
    Column time("T", "T", DataType::Integer);
    time.kind = ColumnKind::Time;
    const std::vector<Column> columns = {time, Column("I", "I", DataType::Integer), Column("D", "D", DataType::Decimal),
                                         Column("S", "S", DataType::Text)};
    struct Case {
        std::string column;
        std::string seek;
        LengthFormat format;
        Value expected;
    };
    // In PAL frames 0:00:01:05 is 1000 + 5 * 40 = 1200 ms. Number columns trim the text and take a
    // comma as the decimal point, so " -1,5 " is -1.5 even in an integer column. The words nan and
    // inf stay text, as does a number with letters behind it. A text column keeps the spaces, and
    // a missing column also yields text.
    const std::vector<Case> cases = {
        {"t", "1:00", kMs, Value::integer(60000)},
        {"T", "0:00:01:05", LengthFormat::FramePal, Value::integer(1200)},
        {"T", "abc", kMs, Value::text("abc")},
        {"I", " -1,5 ", kMs, Value::real(-1.5)},
        {"D", "2e3", kMs, Value::real(2000)},
        {"D", ".5", kMs, Value::real(0.5)},
        {"I", "nan", kMs, Value::text("nan")},
        {"I", "inf", kMs, Value::text("inf")},
        {"I", "12abc", kMs, Value::text("12abc")},
        {"S", " 12 ", kMs, Value::text(" 12 ")},
        {"Missing", "12", kMs, Value::text("12")},
    };
    for (const Case& c : cases) EXPECT_EQ(seek_value(columns, c.column, c.seek, c.format), c.expected) << c.seek;
}

TEST(GridQuery, RowsByIdsKeepTheDisplayOrder) {
    GridData grid = sortable();
    grid.rows[4].cells[0] = Value::text("5");
    // The answer lists positions in this order, whatever the sequence of the ids. Position 0 is
    // row 4, whose text "5" equals 5.0; positions 1 and 2 hold ids 3 and 1; the 9 is skipped but
    // still takes up position 3; position 4 holds id 6. Id 77 finds nothing, and id 2 at position
    // 5 was not asked for.
    const std::vector<std::uint32_t> order = {4, 2, 0, 9, 5, 1};  // 9 is past the grid
    const std::vector<Value> ids = {Value::integer(1), Value::real(5), Value::text("6"), Value::integer(77),
                                    Value::integer(3)};
    EXPECT_EQ(rows_by_ids(grid, order, ids), (std::vector<std::size_t>{0, 1, 2, 4}));
    EXPECT_TRUE(rows_by_ids(grid, order, {}).empty());
    grid.schema.id = "Nope";
    EXPECT_TRUE(rows_by_ids(grid, order, ids).empty());
}

}  // namespace grid_query_test

/*
 * Checks the bounds put on grid queries, id lists, views and seek texts, and the way a set of ids
 * tells its members apart. The query cases share one grid of three columns and five rows, because
 * the sort limit follows the column count and the id limit follows the row count. Each query goes
 * through limit_query, and the exact Italian refusal is compared, so a reworded message fails here
 * too. Most limits are tested in pairs: the largest input that passes and the same input with one
 * thing more. The IdSet tests then fix which values count as one id and how positions are
 * numbered.
 */
#include "grid/id_set.hpp"
#include "grid/query_limits.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace query_limits_test {

using nuv::domain::Value;
using namespace nuv::grid;

// The ids run from 0 to rows - 1 and the other cells repeat the same values. The limits depend on
// the number of rows and columns, so the cells carry no further meaning.
GridData three_columns(int rows) {
    GridData grid;
    grid.schema = Schema::with_columns(
        {Column("ID", "ID", DataType::Integer), Column("Title", "Titolo", DataType::Text), Column("Year", "Anno", DataType::Integer)});
    for (int i = 0; i < rows; ++i) grid.rows.push_back({{Value::integer(i), Value::text("t"), Value::integer(2000)}});
    return grid;
}

// The values need not match the type of the ID column: cases pass text here to reach the text
// limits.
Condition in(std::vector<Value> values) { return Condition{Condition::In{"ID", std::move(values)}}; }
Condition like(std::string pattern) { return Condition{Condition::Like{"Title", std::move(pattern)}}; }

// The refusal, or "" when the query passes.
std::string refusal(const GridData& grid, GridQuery query) {
    // The query was taken by value, so nothing limit_query does to it can reach the table of
    // cases.
    const LimitResult checked = limit_query(grid, query);
    return checked ? std::string() : checked.error();
}

TEST(QueryLimits, WhatAQueryMayAsk) {
    const GridData grid = three_columns(5);
    // Exactly at the limit of 1000 characters, so that adding a single one gives the 1001 named in
    // the refusals.
    const std::string typed(kMaxQueryTextChars, 'x');
    // Characters are counted, not bytes: a thousand accented letters are two thousand bytes.
    std::string accented;
    for (std::size_t i = 0; i < kMaxQueryTextChars; ++i) accented += "\xC3\xA8";
    // The same value 1000 times over. One more value is refused although only two are then
    // distinct, so repeats count here, unlike among kept ids.
    std::vector<Value> many_values(kMinConditionValues, Value::integer(1));
    // Patterns of one character keep the total text at about 100 characters, so only the limit on
    // terms can be what refuses the query.
    std::vector<Condition> many_terms(kMaxConditionTerms, like("*"));
    // 10000 / 1000 gives ten patterns of 1000 characters: each is at its own limit, together they
    // are at the limit of the total, and ten terms stay far below 100.
    std::vector<Condition> long_patterns(kMaxConditionTextChars / kMaxQueryTextChars, like(typed));

    struct Case {
        const char* name;
        GridQuery query;
        std::string refused;
    };
    // Lets a query be filled in place inside the initializer list. The filler must take the query
    // by reference, or its changes would be lost.
    const auto query = [](auto&& fill) {
        GridQuery q;
        fill(q);
        return q;
    };
    // Column names are compared without regard to case, and a repeat is reported in the spelling
    // of the later key. The query with four keys is refused for their number, and its unknown name
    // "Gone" is not mentioned.
    const std::vector<Case> cases = {
        {"every column once", query([](GridQuery& q) { q.sort = {{"ID", false}, {"title", true}, {"Year", false}}; }), ""},
        {"more keys than columns",
         query([](GridQuery& q) { q.sort = {{"ID", false}, {"Title", true}, {"Year", false}, {"Gone", false}}; }),
         "ordinamento non valido: 4 chiavi per 3 colonne"},
        {"a column twice, in another case",
         query([](GridQuery& q) { q.sort = {{"Title", false}, {"TITLE", true}}; }),
         "ordinamento non valido: colonna TITLE ripetuta"},
        {"a filter a person types", query([&](GridQuery& q) { q.filter = typed; }), ""},
        {"accented letters count once", query([&](GridQuery& q) { q.search = accented; }), ""},
        {"a filter one character longer", query([&](GridQuery& q) { q.filter = typed + "*"; }),
         "filtro troppo lungo: 1001 caratteri, al massimo 1000"},
        {"a search one character longer", query([&](GridQuery& q) { q.search = accented + "a"; }),
         "ricerca troppo lunga: 1001 caratteri, al massimo 1000"},
        {"a long pattern deep in the conditions",
         query([&](GridQuery& q) {
             // The pattern that is too long is the second branch of an Or under a Not, so the
             // check has to walk the whole tree of conditions and not just its top.
             q.extra = Condition{Condition::Not(Condition{Condition::Or{{like("a"), like(typed + "x")}}})};
         }),
         "modello di una condizione troppo lungo: 1001 caratteri, al massimo 1000"},
        {"a long text value", query([&](GridQuery& q) { q.fixed = {in({Value::text(typed + "x")})}; }),
         "valore di una condizione troppo lungo: 1001 caratteri, al massimo 1000"},
        {"as many terms as allowed", query([&](GridQuery& q) { q.fixed = many_terms; }), ""},
        {"one term more", query([&](GridQuery& q) {
             // The fixed conditions alone use up all 100 terms, so the single extra one is refused
             // only if both places are added together.
             q.fixed = many_terms;
             q.extra = like("*");
         }),
         "condizioni troppo complesse: più di 100 termini"},
        {"the longest texts together", query([&](GridQuery& q) { q.fixed = long_patterns; }), ""},
        {"one character more", query([&](GridQuery& q) {
             // The patterns already hold 10000 characters. Values listed in the extra condition
             // draw on the same total, so the short text "z" is enough to pass it.
             q.fixed = long_patterns;
             q.extra = in({Value::integer(3), Value::text("z")});
         }),
         "condizioni troppo lunghe: più di 10000 caratteri"},
        {"the values allowed on a small grid", query([&](GridQuery& q) { q.fixed = {in(many_values)}; }), ""},
        {"one value more", query([&](GridQuery& q) { q.fixed = {in(many_values), in({Value::integer(2)})}; }),
         "troppi valori nelle condizioni: più di 1000"},
        {"kept ids repeated: as many distinct as rows",
         query([](GridQuery& q) {
             // Twenty entries but only the ids 0 to 4, four times each: five distinct ids for five
             // rows, which is just allowed.
             for (int i = 0; i < 20; ++i) q.keep_ids.push_back(Value::integer(i % 5));
         }),
         ""},
        {"more kept ids than rows",
         query([](GridQuery& q) {
             // Ids 0 to 5 are six distinct values for five rows, one too many.
             for (int i = 0; i < 6; ++i) q.keep_ids.push_back(Value::integer(i));
         }),
         "troppi id: più delle 5 righe della griglia"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(grid, c.query), c.refused) << c.name;
}

// limit_ids works on the caller's list: it removes repeats in place and refuses only when the
// distinct ids outnumber the rows.
TEST(QueryLimits, IdsLoseTheirRepeatsInOrder) {
    // Three rows for three distinct ids. Counting the five entries before removing repeats would
    // refuse this list.
    const GridData grid = three_columns(3);
    // The same text form of another kind is another id: 7 and "7" are both kept.
    std::vector<Value> ids = {Value::integer(7), Value::text("7"), Value::integer(7), Value::text("a"), Value::text("7")};
    ASSERT_TRUE(limit_ids(grid, ids));
    EXPECT_EQ(ids, (std::vector<Value>{Value::integer(7), Value::text("7"), Value::text("a")}));

    std::vector<Value> one = {Value::integer(1)};
    EXPECT_EQ(limit_ids(three_columns(0), one).error(), "troppi id: più delle 0 righe della griglia");
    std::vector<Value> none;
    // With no rows and no ids the count is 0 against 0, so an empty grid refuses any id but
    // accepts an empty list.
    EXPECT_TRUE(limit_ids(three_columns(0), none));
}

TEST(QueryLimits, ViewsNameEachColumnOnce) {
    const GridData grid = three_columns(1);
    View view;
    // A hidden column counts like a visible one: these three entries fill the three columns
    // exactly.
    view.columns = {{"ID", 0, 10, true}, {"Title", 1, 10, true}, {"Year", 2, 10, false}};
    EXPECT_TRUE(check_view(grid, view));
    view.columns.push_back({"Gone", 3, 10, true});
    EXPECT_EQ(check_view(grid, view).error(), "vista non valida: 4 colonne per 3 colonne della griglia");
    view.columns = {{"ID", 0, 10, true}, {"id", 1, 10, true}};
    EXPECT_EQ(check_view(grid, view).error(), "vista non valida: colonna id ripetuta");
    // With the columns gone, the sort is the part left to refuse, and its message is worded as for
    // a query.
    view.columns.clear();
    view.sort = {{"Year", false}, {"Year", true}};
    EXPECT_EQ(check_view(grid, view).error(), "ordinamento non valido: colonna Year ripetuta");
    EXPECT_EQ(check_seek_text(std::string(kMaxQueryTextChars + 1, 's')).error(),
              "testo da cercare troppo lungo: 1001 caratteri, al massimo 1000");
}

}  // namespace query_limits_test

namespace query_limits_test {

// Insert answers whether the id was new, and contains must agree with the equality of values, not
// with their text.
TEST(IdSet, MatchesAsRowsAreDeleted) {
    using nuv::domain::DateTime;
    IdSet set;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(set.insert(Value::real(0.0)));
    EXPECT_FALSE(set.insert(Value::real(-0.0)));  // one number
    // A not-a-number is stored and counted, yet the lookup below never finds it, since it does not
    // equal even itself.
    EXPECT_TRUE(set.insert(Value::real(nan)));
    EXPECT_TRUE(set.insert(Value::date_time(DateTime{2024, 3, 1, 10, 0, 0, 1})));
    EXPECT_TRUE(set.insert(Value::date_time(DateTime{2024, 3, 1, 10, 0, 0, 2})));  // same text, other instant
    EXPECT_TRUE(set.insert(Value::text("Ab")));
    // Six inserts, of which only -0.0 was turned away as a repeat of 0.0.
    EXPECT_EQ(set.size(), 5u);

    struct Case {
        Value id;
        bool found;
    };
    const std::vector<Case> cases = {
        {Value::real(-0.0), true},
        {Value::real(nan), false},  // a not-a-number equals nothing
        {Value::date_time(DateTime{2024, 3, 1, 10, 0, 0, 2}), true},
        {Value::date_time(DateTime{2024, 3, 1, 10, 0, 0, 3}), false},
        {Value::text("ab"), false},
        {Value::integer(0), false},  // another kind
    };
    for (const Case& c : cases) EXPECT_EQ(set.contains(c.id), c.found) << c.id.to_text();
}

TEST(IdSet, TellsWhereAnIdWasFirstMet) {
    IdSet set;
    // The repeated 7 takes no position of its own, so -0.0, the fourth value given, is at position
    // 2 and the integer 3 at position 3.
    for (const Value& id : {Value::integer(7), Value::text("7"), Value::integer(7), Value::real(-0.0), Value::integer(3)})
        set.insert(id);
    EXPECT_EQ(set.size(), 4u);
    struct Case {
        Value id;
        std::optional<std::size_t> position;
    };
    const std::vector<Case> cases = {
        {Value::integer(7), 0}, {Value::text("7"), 1}, {Value::real(0.0), 2}, {Value::integer(3), 3},
        {Value::real(7.0), std::nullopt},  // a number of another kind is another id
        {Value::text(" 7"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(set.position(c.id), c.position) << c.id.to_text();
}

}  // namespace query_limits_test

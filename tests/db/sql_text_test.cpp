/*
 * Checks the helpers that build SQL text: quoting of identifiers and literals, LIKE patterns, IN
 * conditions, joined conditions and dates. Values reach a statement in two ways, written into the
 * text by the quoting helpers or carried beside it in a BoundSql, whose placeholders and values
 * must stay in the same order.
 */
#include "db/sql_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sql_text_test {

using namespace nuv::db;

TEST(SqlText, QuotesIdentifiers) {
    EXPECT_EQ(quote_ident("zn_songs"), "`zn_songs`");
    // A backtick inside the name is doubled, so it cannot end the quoted name early.
    EXPECT_EQ(quote_ident("a`b"), "`a``b`");
    EXPECT_EQ(quote_ident(""), "``");
}

TEST(SqlText, QuotesLiteralsForEitherBackslashRule) {
    struct Case {
        std::string text;
        std::string with_backslash_escapes;
        std::string quotes_only;
    };
    // A quote is doubled under both rules, a backslash only where the server treats it as an
    // escape. The second text is a backslash and a quote: it becomes two of each under the first
    // rule, one backslash and two quotes under the other.
    const std::vector<Case> cases = {
        {"O'Brien", "'O''Brien'", "'O''Brien'"},
        {"\\'", "'\\\\'''", "'\\'''"},
        {"O'Neil\\x", "'O''Neil\\\\x'", "'O''Neil\\x'"},
        {"zn\\_%", "'zn\\\\_%'", "'zn\\_%'"},
        {"", "''", "''"},
        {"\xc3\xa8", "'\xc3\xa8'", "'\xc3\xa8'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_literal(c.text, LiteralEscapes::Backslash), c.with_backslash_escapes) << c.text;
        EXPECT_EQ(quote_literal(c.text, LiteralEscapes::QuotesOnly), c.quotes_only) << c.text;
    }
}

TEST(SqlText, ReadsTheBackslashRuleFromTheSqlMode) {
    EXPECT_EQ(literal_escapes_for_sql_mode(""), LiteralEscapes::Backslash);
    EXPECT_EQ(literal_escapes_for_sql_mode("STRICT_TRANS_TABLES,PIPES_AS_CONCAT"), LiteralEscapes::Backslash);
    EXPECT_EQ(literal_escapes_for_sql_mode("STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES"), LiteralEscapes::QuotesOnly);
    EXPECT_EQ(literal_escapes_for_sql_mode("no_backslash_escapes"), LiteralEscapes::QuotesOnly);
    // The mode is compared as a whole item of the comma-separated list, so a longer name that
    // merely begins with it does not count.
    EXPECT_EQ(literal_escapes_for_sql_mode("NO_BACKSLASH_ESCAPESX"), LiteralEscapes::Backslash);
}

TEST(SqlText, EscapesLikePatterns) {
    EXPECT_EQ(like_escape("a_b.mp3"), "a\\_b.mp3");
    // The escape character itself is doubled too, or it would escape whatever follows it in the
    // pattern.
    EXPECT_EQ(like_escape("100%\\x"), "100\\%\\\\x");
    EXPECT_EQ(like_escape("plain"), "plain");
}

TEST(SqlText, JoinsIdsAndBuildsInLists) {
    const std::vector<std::int64_t> ids = {3, -1, 10};
    EXPECT_EQ(join_ids(ids), "3,-1,10");
    EXPECT_EQ(join_ids({}), "");
    EXPECT_EQ(ids_in_condition("ID", ids), "ID IN (3,-1,10)");
    // "IN ()" is not SQL: no ids match nothing.
    EXPECT_EQ(ids_in_condition("ID", {}), "1=0");
}

TEST(SqlText, BuildsTextInConditions) {
    using Texts = std::optional<std::vector<std::string>>;
    using nuv::domain::Value;
    // No list means no restriction, hence 1=1; an empty list allows nothing, hence 1=0.
    EXPECT_EQ(sql_in_condition("Channel", std::nullopt), (BoundSql{"1=1", {}}));
    EXPECT_EQ(sql_in_condition("Channel", Texts(std::vector<std::string>{})), (BoundSql{"1=0", {}}));
    // The texts are bound, so the quote and backslash stay unescaped, and the empty text keeps its
    // own placeholder.
    EXPECT_EQ(sql_in_condition("Channel", Texts({"RAD", "", "O'K\\"})),
              (BoundSql{"Channel IN (?,?,?)", {Value::text("RAD"), Value::text(""), Value::text("O'K\\")}}));
}

TEST(SqlText, JoinsBoundPiecesInOrder) {
    using nuv::domain::Value;
    // The middle piece has no values, which shows that the values still line up with the
    // placeholders around it.
    const std::vector<BoundSql> pieces = {{"a=?", {Value::text("x")}}, {"b=1", {}}, {"c IN (?,?)", {Value::integer(2), Value::text("y")}}};
    EXPECT_EQ(join(pieces, " AND "),
              (BoundSql{"a=? AND b=1 AND c IN (?,?)", {Value::text("x"), Value::integer(2), Value::text("y")}}));
    EXPECT_EQ(join({}, " AND "), BoundSql{});
}

TEST(SqlText, WritesDatesAsMysqlDoes) {
    const nuv::domain::DateTime value{2024, 3, 5, 14, 30, 7, 250'000'000};
    EXPECT_EQ(format_date(value), "2024-03-05");
    EXPECT_EQ(format_datetime(value), "2024-03-05 14:30:07");
    // The year is padded to four digits.
    EXPECT_EQ(format_date({987, 1, 2, 0, 0, 0, 0}), "0987-01-02");
    // Appended after what a buffer holds already.
    std::string buffer = "<";
    append_datetime(buffer, value);
    append_date(buffer, {987, 1, 2, 23, 59, 59, 0});
    EXPECT_EQ(buffer, "<2024-03-05 14:30:070987-01-02");
}

}  // namespace sql_text_test

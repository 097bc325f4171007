/*
 * Builds the text pieces of SQL statements in two ways: names and literals escaped straight into
 * the text, and BoundSql pieces whose '?' marks travel with their values. Joining keeps texts and
 * values in the same order, which is what ties a value to its placeholder. Column names passed to
 * the condition builders are inserted as given, so a caller quotes them beforehand where needed.
 */
#include "db/sql_text.hpp"

#include "domain/text.hpp"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <charconv>
#include <iterator>

namespace nuv::db {

LiteralEscapes literal_escapes_for_sql_mode(std::string_view sql_mode) {
    while (!sql_mode.empty()) {
        const auto comma = sql_mode.find(',');
        // On the last mode comma is npos, and substr then takes the rest of the list. Names are
        // compared without trimming.
        const std::string_view mode = sql_mode.substr(0, comma);
        if (domain::equals_ascii_ci(mode, "NO_BACKSLASH_ESCAPES")) return LiteralEscapes::QuotesOnly;
        if (comma == std::string_view::npos) break;
        sql_mode.remove_prefix(comma + 1);
    }
    return LiteralEscapes::Backslash;
}

std::string quote_ident(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '`';
    for (char c : name) {
        // A single backtick inside the name would end the identifier early.
        if (c == '`') out += '`';
        out += c;
    }
    out += '`';
    return out;
}

std::string quote_literal(std::string_view text, LiteralEscapes escapes) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (char c : text) {
        // Under Backslash, a text ending in a backslash would otherwise escape the closing quote
        // and leave the literal open. The added character is the same as the one escaped, so it's
        // becomes 'it''s'.
        if (c == '\'' || (c == '\\' && escapes == LiteralEscapes::Backslash)) out += c;
        out += c;
    }
    out += '\'';
    return out;
}

// 50%_a becomes 50\%\_a. The result is only a pattern, not a literal: it still has to be bound or
// passed through quote_literal.
std::string like_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string join_ids(std::span<const std::int64_t> ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ',';
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
        // always fits and its error code need not be read.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, ids[i]).ptr;
        out.append(digits, end);
    }
    return out;
}

std::string ids_in_condition(std::string_view column, std::span<const std::int64_t> ids) {
    if (ids.empty()) return "1=0";
    return fmt::format("{} IN ({})", column, join_ids(ids));
}

BoundSql& BoundSql::operator+=(const BoundSql& other) {
    sql += other.sql;
    values.insert(values.end(), other.values.begin(), other.values.end());
    return *this;
}

// The separator brings no values, so it must hold no '?'. Pieces "a=?" with 1 and "b=?" with 2,
// joined by " AND ", give "a=? AND b=?" with 1, 2. No pieces give an empty text, not a condition.
BoundSql join(std::span<const BoundSql> pieces, std::string_view separator) {
    BoundSql joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) joined.sql += separator;
        joined += pieces[i];
    }
    return joined;
}

BoundSql sql_in_condition(std::string_view column, const std::optional<std::vector<std::string>>& values) {
    if (!values) return {"1=1", {}};
    if (values->empty()) return {"1=0", {}};
    BoundSql condition{fmt::format("{} IN (", column), {}};
    for (const auto& value : *values) {
        // The still empty value list marks the first round, so this test must come before the
        // push: two texts give "?,?".
        condition.sql += condition.values.empty() ? "?" : ",?";
        condition.values.push_back(domain::Value::text(value));
    }
    condition.sql += ')';
    return condition;
}

// The patterns are parsed at compile time: result rows write one for every date they hold.
void append_date(std::string& out, const domain::DateTime& date) {
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:04}-{:02}-{:02}"), date.year, date.month, date.day);
}

void append_datetime(std::string& out, const domain::DateTime& value) {
    // The fraction is dropped, not rounded, so 23:59:59.9 stays on its own day as 23:59:59.
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:04}-{:02}-{:02} {:02}:{:02}:{:02}"), value.year,
                   value.month, value.day, value.hour, value.minute, value.second);
}

std::string format_date(const domain::DateTime& date) {
    std::string text;
    append_date(text, date);
    return text;
}

std::string format_date(const domain::Date& day) {
    return fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day);
}

std::string format_datetime(const domain::DateTime& value) {
    std::string text;
    append_datetime(text, value);
    return text;
}

}  // namespace nuv::db

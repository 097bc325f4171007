#pragma once
// SQL text pieces. Values that come from clients, files or other rows are bound as
// parameters (BoundSql carries them beside the text that holds their '?'); quote_ident and
// quote_literal serve the few places where a statement's text itself must hold a name or a
// literal (table names, statements that take no parameters, statements written to logs).

#include "db/param.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {

// How the server reads a backslash inside a string literal. MySQL's default lets it escape
// the next character; the SQL mode NO_BACKSLASH_ESCAPES makes it an ordinary character, and
// then doubling it would store two backslashes where the text had one.
enum class LiteralEscapes : std::uint8_t { Backslash, QuotesOnly };

// The escaping the server uses under the given @@sql_mode text (a comma-separated list).
LiteralEscapes literal_escapes_for_sql_mode(std::string_view sql_mode);

// The name between backticks, every backtick doubled: `a``b`.
std::string quote_ident(std::string_view name);

// The text between single quotes, every single quote doubled, and every backslash doubled
// first when the server reads backslashes as escapes.
std::string quote_literal(std::string_view text, LiteralEscapes escapes);

// A LIKE pattern that matches the text literally: a backslash before every '%', '_' and '\'
// (the backslash is LIKE's escape character whatever the SQL mode).
std::string like_escape(std::string_view text);

// Ids in decimal joined by "," without blanks; the empty text for no ids.
std::string join_ids(std::span<const std::int64_t> ids);

// "{column} IN (...)" of the ids; for no ids a condition that matches nothing ("1=0"), since
// "IN ()" is not SQL.
std::string ids_in_condition(std::string_view column, std::span<const std::int64_t> ids);

// A piece of SQL and the values of its '?' placeholders, in order. It owns the values, so a
// piece built in one function can run in another:
//     const BoundSql condition = ...;
//     conn.query("SELECT ... WHERE " + condition.sql, condition.params());
struct BoundSql {
    std::string sql;
    std::vector<domain::Value> values;

    // Parameters that refer to `values`: keep the piece alive and unchanged while they are used.
    std::vector<Param> params() const { return params_of(values); }
    // Appends the other piece's text and values.
    BoundSql& operator+=(const BoundSql& other);

    friend bool operator==(const BoundSql&, const BoundSql&) = default;
};

// The pieces' texts joined by the separator, their values in the same order.
BoundSql join(std::span<const BoundSql> pieces, std::string_view separator);

// "{column} IN (?,...)" with one parameter a text. No list means no restriction ("1=1"); an
// empty list matches nothing ("1=0").
BoundSql sql_in_condition(std::string_view column, const std::optional<std::vector<std::string>>& values);

// The forms in which MySQL writes dates: "%Y-%m-%d" and "%Y-%m-%d %H:%M:%S" (fractions of a
// second are not written).
std::string format_date(const domain::DateTime& date);
std::string format_date(const domain::Date& day);
std::string format_datetime(const domain::DateTime& value);
// The same forms appended to `out`, for readers that gather many values in one buffer.
void append_date(std::string& out, const domain::DateTime& date);
void append_datetime(std::string& out, const domain::DateTime& value);

}  // namespace nuv::db

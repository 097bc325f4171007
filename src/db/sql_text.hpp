#pragma once
// SQL text pieces. Values that come from clients, files or other rows are bound as
// parameters; these functions serve the few places where a statement's text itself must
// hold a name or a literal (table names, channel conditions, statements written to logs).

#include "domain/date_time.hpp"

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

// "{column} IN (...)" of the texts as literals. No list means no restriction ("1=1"); an
// empty list matches nothing ("1=0").
std::string sql_in_condition(std::string_view column,
                             const std::optional<std::vector<std::string>>& values,
                             LiteralEscapes escapes);

// The forms in which MySQL writes dates: "%Y-%m-%d" and "%Y-%m-%d %H:%M:%S" (fractions of a
// second are not written).
std::string format_date(const domain::DateTime& date);
std::string format_datetime(const domain::DateTime& value);

}  // namespace nuv::db

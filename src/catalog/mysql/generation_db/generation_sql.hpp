#pragma once
// What the generator's statements share: the one way this module writes a list of texts
// (channel codes, artist names) into a statement, the tables it names, and its days. Every
// value is bound; a table's name comes only from the backend's list of present tables.

#include "db/sql_text.hpp"
#include "domain/date.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::generation_db {

// "{column} IN (?,...)" with one bound text per value, in order; the common channel's code
// is the empty text. Callers ask with a non-empty list (an empty one makes no statement).
db::BoundSql bound_list(std::string_view column, std::span<const std::string> values);

// "{prefix}_{table}" as the list of present tables holds it (lower case), compared with
// ASCII case folded; none when the database lacks it.
std::optional<std::string> listed_table(const Backend& backend, std::string_view table);

// The day as MySQL writes a DATE: "%Y-%m-%d".
std::string sql_day(const domain::Date& day);

}  // namespace nuv::catalog::mysql::generation_db

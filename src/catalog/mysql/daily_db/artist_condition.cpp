/*
 * Builds the SQL text and its bound values together, one placeholder for each value, so that their
 * number and order agree.
 */
#include "catalog/mysql/daily_db/artist_condition.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql::history_db {

db::BoundSql artist_condition(std::span<const std::string> artists, std::span<const std::int64_t> element_ids,
                              std::string_view element_alias, std::string_view history_alias) {
    db::BoundSql condition;
    std::string placeholders;
    for (const std::string& artist : artists) {
        if (artist.empty()) continue;
        placeholders += placeholders.empty() ? "?" : ",?";
        condition.values.push_back(domain::Value::text(artist));
    }
    // Also reached when all the names are empty; IN () without a value would be a syntax error.
    if (condition.values.empty()) {
        placeholders = "?";
        condition.values.push_back(domain::Value::text(""));
    }
    condition.sql = fmt::format("({}.Artist IN ({})", element_alias, placeholders);
    if (!element_ids.empty())
        condition.sql += fmt::format(" OR {}.ID_Element IN ({})", history_alias, db::join_ids(element_ids));
    // Closing the bracket after the OR lets the caller add further AND conditions that hold for
    // both halves.
    condition.sql += ')';
    return condition;
}

}  // namespace nuv::catalog::mysql::history_db

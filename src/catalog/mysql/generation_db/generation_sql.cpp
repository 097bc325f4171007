/*
 * Builds the parts that the generator's statements share: IN lists with a placeholder per value,
 * table names found among the backend's present tables, and days as text.
 */
#include "catalog/mysql/generation_db/generation_sql.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql::generation_db {

db::BoundSql bound_list(std::string_view column, std::span<const std::string> values) {
    db::BoundSql list{fmt::format("{} IN (", column), {}};
    list.values.reserve(values.size());
    for (const std::string& value : values) {
        // The value is added after its placeholder, so an empty value list marks the first one:
        // three values give "?,?,?".
        list.sql += list.values.empty() ? "?" : ",?";
        list.values.push_back(domain::Value::text(value));
    }
    list.sql += ')';
    return list;
}

std::optional<std::string> listed_table(const Backend& backend, std::string_view table) {
    const std::string wanted = fmt::format("{}_{}", backend.prefix(), table);
    for (const std::string& present : backend.present_tables())
        if (domain::equals_ascii_ci(present, wanted)) return present;
    return std::nullopt;
}

// The zero padding makes the texts sort as the days do: the 5th of March ends in 03-05, before
// 03-12.
std::string sql_day(const domain::Date& day) { return fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day); }

}  // namespace nuv::catalog::mysql::generation_db

#include "catalog/mysql/generation_db/generation_logs.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/generation_db/generation_sql.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/date_time.hpp"

#include <algorithm>

namespace nuv::catalog::mysql::generation_db {

namespace generation_logs {

constexpr std::string_view kTable = "playlist_logs";
constexpr std::int64_t kSecondsPerDay = 86'400;

// Today minus the days kept, bounded first: the number comes from the configuration file
// as written, and a day millions of years back is no date the server can compare.
domain::Date cutoff(const domain::Date& today, std::int64_t kept_days) {
    const std::int64_t days = std::clamp<std::int64_t>(kept_days, 0, kMaxKeptDays);
    const domain::DateTime day =
        domain::add_seconds(domain::DateTime{today.year, today.month, today.day, 0, 0, 0, 0}, -days * kSecondsPerDay);
    return {day.year, day.month, day.day};
}

}  // namespace generation_logs

CatalogResult<void> save_generation_log(Backend& backend, const domain::Date& day,
                                        std::span<const GenerationLogEntry> entries, std::int64_t kept_days,
                                        const domain::Date& today) {
    const std::string name = plain_sql_name(backend.prefix(), generation_logs::kTable);
    const std::string table = db::quote_ident(name);
    const std::string cutoff = sql_day(generation_logs::cutoff(today, kept_days));
    const std::string file = sql_day(day);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    NUV_TRY(conn->execute_text("CREATE TABLE IF NOT EXISTS " + table +
                               " (IDfile VARCHAR(40), IDLog VARCHAR(40), ValueLog TEXT, PRIMARY KEY (IDLog))"));
    // The list read at connection did not have it: the lookups find it from now on.
    backend.add_present_table(name);
    // IDfile is "%Y-%m-%d", which sorts as the days do.
    NUV_TRY(conn->execute("DELETE FROM " + table + " WHERE IDfile<?", {cutoff}));
    for (const GenerationLogEntry& entry : entries)
        NUV_TRY(conn->execute("REPLACE INTO " + table + " (IDfile, IDLog, ValueLog) VALUES (?, ?, ?)",
                              {file, entry.id, entry.text}));
    return {};
}

CatalogResult<std::optional<std::string>> generation_log(Backend& backend, std::string_view id) {
    const auto listed = listed_table(backend, generation_logs::kTable);
    if (!listed) return std::optional<std::string>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query("SELECT ValueLog FROM " + db::quote_ident(*listed) + " WHERE IDLog=?", {id}));
    if (!rows.next()) return std::optional<std::string>();
    return std::optional<std::string>(db::column_text(rows.row(), "ValueLog").value_or(""));
}

}  // namespace nuv::catalog::mysql::generation_db

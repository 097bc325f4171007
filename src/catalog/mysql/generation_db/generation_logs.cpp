#include "catalog/mysql/generation_db/generation_logs.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/generation_db/generation_sql.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/date_time.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::generation_db {

namespace generation_logs {
namespace {

constexpr std::string_view kTable = "playlist_logs";
constexpr std::int64_t kSecondsPerDay = 86'400;

// A day's logs are stored a batch of entries per statement, not one statement each: a day of
// 24 clocks has some 300. A batch stays far below the server's packet limit (16 MiB by
// default): it closes before this much text, but always holds at least one entry.
constexpr std::size_t kBatchBytes = 1U << 20;
constexpr std::size_t kBatchEntries = 500;

// The end of the batch that starts at `from`.
std::size_t batch_end(std::span<const GenerationLogEntry> entries, std::size_t from) {
    std::size_t bytes = 0;
    std::size_t to = from;
    while (to < entries.size() && to - from < kBatchEntries) {
        bytes += entries[to].id.size() + entries[to].text.size();
        if (to > from && bytes > kBatchBytes) break;
        ++to;
    }
    return to;
}

// Today minus the days kept, bounded first: the number comes from the configuration file
// as written, and a day millions of years back is no date the server can compare.
domain::Date cutoff(const domain::Date& today, std::int64_t kept_days) {
    const std::int64_t days = std::clamp<std::int64_t>(kept_days, 0, kMaxKeptDays);
    const domain::DateTime day =
        domain::add_seconds(domain::DateTime{today.year, today.month, today.day, 0, 0, 0, 0}, -days * kSecondsPerDay);
    return {day.year, day.month, day.day};
}

}  // namespace

}  // namespace generation_logs

CatalogResult<void> save_generation_log(Backend& backend, const domain::Date& day,
                                        std::span<const GenerationLogEntry> entries, std::int64_t kept_days,
                                        const domain::Date& today) {
    const std::string name = plain_sql_name(backend.prefix(), generation_logs::kTable);
    const std::string table = db::quote_ident(name);
    const std::string cutoff = db::format_date(generation_logs::cutoff(today, kept_days));
    const std::string file = db::format_date(day);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    NUV_TRY(conn->execute_text("CREATE TABLE IF NOT EXISTS " + table +
                               " (IDfile VARCHAR(40), IDLog VARCHAR(40), ValueLog TEXT, PRIMARY KEY (IDLog))"));
    // The list read at connection did not have it: the lookups find it from now on.
    backend.add_present_table(name);
    // IDfile is "%Y-%m-%d", which sorts as the days do.
    NUV_TRY(conn->execute("DELETE FROM " + table + " WHERE IDfile<?", {cutoff}));
    // The rows of one statement are written in their order: an id given twice keeps its later
    // text, as with one statement per entry.
    std::vector<db::Param> params;
    for (std::size_t from = 0; from < entries.size();) {
        const std::size_t to = generation_logs::batch_end(entries, from);
        std::string sql = "REPLACE INTO " + table + " (IDfile, IDLog, ValueLog) VALUES (?, ?, ?)";
        params.clear();
        params.reserve(3 * (to - from));
        for (std::size_t i = from; i < to; ++i) {
            if (i > from) sql += ",(?, ?, ?)";
            params.emplace_back(file);
            params.emplace_back(entries[i].id);
            params.emplace_back(entries[i].text);
        }
        NUV_TRY(conn->execute(sql, params));
        from = to;
    }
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

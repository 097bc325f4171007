/*
 * Deletes files from the recycle bin once their rows reach the configured age, then takes those
 * rows off the list. The tick reaches it through an hourly gate on the engine's clock, while the
 * age limit itself is computed from the system's UTC time. Each listed path must pass a test of
 * its text and then one against the station's folders before its file is removed. Files go first
 * and rows last, so a file that could not be deleted keeps its row.
 */
#include "catalog/elements_and_sheets.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/recycle/recycle_files.hpp"

#include <fmt/format.h>

#include <limits>

namespace nuv::engine {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// 0001-01-01 00:00:00 counted from 1970-01-01: no earlier date is a date of the list.
constexpr std::int64_t kFirstDaySeconds = -62'135'596'800;

}  // namespace

// Relies on a default DateTime being 1970-01-01 00:00:00, the epoch of the system clock;
// purge_limit counts from the same base.
domain::DateTime utc_now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return domain::add_seconds(domain::DateTime{}, seconds.count());
}

// With 31 days the span is 31 * 86,400 = 2,678,400 seconds, taken off `now` to the second rather
// than to midnight. Negative days give no limit.
std::optional<domain::DateTime> purge_limit(const domain::DateTime& now, std::int64_t days) {
    if (days < 0) return std::nullopt;
    const std::int64_t since_epoch = domain::seconds_between(domain::DateTime{}, now);
    std::int64_t span = 0;
    if (__builtin_mul_overflow(days, kSecondsPerDay, &span)) return std::nullopt;
    // The left side is the time from 0001-01-01 to `now`; a span equal to it still passes and
    // yields that first date.
    if (since_epoch - kFirstDaySeconds < span) return std::nullopt;
    return domain::add_seconds(now, -span);
}

void purge_recycle_bin(Engine& engine, const domain::DateTime& now_utc) {
    if (!engine.start.site) return;
    const std::int64_t days = recycle_settings(engine).days;
    if (days == 0 || !transfers(engine).recycle_bin_enabled()) return;
    const std::optional<domain::DateTime> limit = purge_limit(now_utc, days);
    if (!limit) return;
    auto entries = transfers(engine).recycle_bin_entries(std::nullopt, *limit);
    if (!entries) {
        recycle_log(engine, nullptr, 8, fmt::format("RECYCLE BIN. {}", entries.error().message()));
        return;
    }
    const std::string bin_folder = recycle_bin_folder(engine);
    const BinFolders bins(engine);
    const auto date = [](const std::optional<domain::DateTime>& value) {
        return value ? domain::format_date_time_pattern(*value, "%d/%m/%Y %H:%M:%S") : std::string();
    };
    std::vector<std::int64_t> deleted;
    for (const catalog::RecycleEntry& entry : *entries) {
        const std::string in_bin = catalog::recycle::entry_paths(entry, bin_folder, std::nullopt).in_bin;
        if (!catalog::recycle::is_bin_file(in_bin)) {
            recycle_log(engine, nullptr, 8,
                        fmt::format("RECYCLE BIN AUTOMATIC. Row {} left alone: {} is not a RecycleBin file", entry.id,
                                    in_bin));
            continue;
        }
        if (!bins.hold(in_bin)) {
            recycle_log(engine, nullptr, 8,
                        fmt::format("RECYCLE BIN AUTOMATIC. Row {} left alone: {} outside the station's folders",
                                    entry.id, in_bin));
            continue;
        }
        // A file already missing counts as removed, so its row is dropped as well.
        if (bins.remove(in_bin)) continue;  // stays listed for the next purge
        recycle_log(engine, nullptr, 7,
                    fmt::format("RECYCLE BIN AUTOMATIC. File deleted {} because {} <= {}", entry.filename,
                                date(entry.date_time_utc), date(limit)));
        deleted.push_back(entry.id);
    }
    // If this removal fails, the rows stay listed and the next purge, finding their files gone,
    // tries again.
    const std::string computer = engine.start.site->computer_name;
    if (auto removed = transfers(engine).remove_from_recycle_bin(deleted, computer); !removed)
        recycle_log(engine, nullptr, 8, fmt::format("RECYCLE BIN. {}", removed.error().message()));
    else if (!deleted.empty())
        (void)after_write(engine, SessionContext{}, "recyclebin", WriteKind::recycle_bin);
}

void purge_recycle_bin_when_due(Engine& engine) {
    if (engine.now < engine.recycle_due) return;
    // Set before the purge runs, so a purge that fails also waits the full interval.
    engine.recycle_due = engine.now + kRecyclePurgeInterval;
    purge_recycle_bin(engine, utc_now());
}

}  // namespace nuv::engine

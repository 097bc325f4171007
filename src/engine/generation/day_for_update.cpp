// A stored day opened outside any tab under its record lock, and the refreshes of future days
// after their elements or segments changed.

#include "engine/generation/day_for_update.hpp"
#include "engine/generation/generation_shared.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/generation/daily_creation.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/schedule/state.hpp"
#include "engine/site/engine_log.hpp"
#include "schedule/daily/day_slots.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>
#include <variant>
#include <utility>

namespace nuv::engine {

namespace {

domain::Date date_of(const domain::DateTime& time) { return {time.year, time.month, time.day}; }

// The words of an error the user reads in a list of messages.
std::string error_text(const CommandError& error) {
    // Only the Invalid and Internal forms carry words; for another form the text is empty, and the
    // caller's note then ends after the channel.
    if (const auto* invalid = std::get_if<CommandError::Invalid>(&error.form)) return invalid->reason;
    if (const auto* internal = std::get_if<CommandError::Internal>(&error.form)) return internal->message;
    return {};
}

// Refreshes the open day's element rows and saves it; the message of a failure, none when
// saved.
std::optional<std::string> refresh_and_save(Engine& engine, const SessionContext& context, OpenSchedule& day,
                                            const domain::DateTime& now) {
    // A day without rows is neither refreshed nor written, and since no message comes back the
    // caller counts it as done.
    if (day.day.rows.size() == 0) return std::nullopt;
    if (auto refreshed = refresh_schedule_rows(engine, day); !refreshed) return error_text(refreshed.error());
    // Refreshed elements can have other lengths, so the start times are computed again before the
    // day is saved.
    schedule::daily::recompute_start_times(day.day);
    const std::string updater = lock_name(engine);
    auto saved = daily_playlists(engine).save_playlist(schedule::daily::day_save(day.day, updater, now));
    // The save's own log lines are written only after it succeeded; on failure the catalog's
    // message goes back instead.
    if (!saved) return saved.error().message();
    std::optional<std::string_view> user;
    if (context.user) user = *context.user;
    write_log_entries(engine.start.site, user, saved->log);
    return std::nullopt;
}

}  // namespace

DayForUpdate::DayForUpdate(Engine& engine, std::unique_ptr<OpenSchedule> day) : engine_(&engine), day_(std::move(day)) {}

// The moved-from object is left with a null day_, so its destructor gives no lock back and the
// lock has one owner.
DayForUpdate::DayForUpdate(DayForUpdate&& other) noexcept
    : engine_(other.engine_), day_(std::move(other.day_)) {}

DayForUpdate::~DayForUpdate() { close(); }

// Taking the day out of day_ first makes a second call do nothing, so an early close followed by
// the destructor gives the lock back once. A day without a lock_key is just freed.
void DayForUpdate::close() {
    std::unique_ptr<OpenSchedule> day = std::move(day_);
    if (day && day->lock_key) give_back_key_lock(*engine_, *day->lock_key);
}

// The day is first built empty, because its lock key is derived from it, then locked, and only
// then filled from the catalog. A lock held elsewhere is a successful result holding DayLockedBy,
// not an error.
EngineResult<DayOpen> open_day_for_update(Engine& engine, const std::optional<std::string>& session,
                                          std::string_view channel, const domain::Date& date) {
    const catalog::ResolvedChannel resolved = NUV_TRY(resolve_channel(engine, channel));
    // A time correction that cannot be had falls back to the defaults, whereas an unresolved
    // channel ends the open.
    const catalog::ChannelTimeCorrection timing = clocks(engine).time_correction(resolved.code).value_or(
        catalog::ChannelTimeCorrection{});
    std::unique_ptr<OpenSchedule> day =
        new_open_schedule(resolved.code, timing.mode, timing.truncate_intro,
                          schedule::daily::new_day(date, resolved.code, 0, timing.mode, timing.truncate_intro),
                          resolved.length_format, playlist_settings_or_default(engine, resolved));

    const std::string key = schedule_lock_key(engine, *day, date);
    const catalog::LockOutcome lock = NUV_TRY(take_key_lock(engine, session, key));
    // The day has no lock_key yet, so leaving here gives nothing back and the other holder keeps
    // its lock.
    if (const auto* other = std::get_if<catalog::LockHeldBy>(&lock)) return DayOpen(DayLockedBy{other->lock_name});
    day->lock_key = key;
    // From here the lock goes with the day, released however the open ends.
    DayForUpdate opened(engine, std::move(day));

    catalog::DailyPlaylists& catalog = daily_playlists(engine);
    // The rows are read after the lock is taken, so they cannot be a copy from before another
    // holder's last save.
    std::vector<catalog::DailyRow> rows = NUV_TRY(catalog.read_playlist(opened.day().channel, date));
    const std::vector<catalog::PlaylistStatusRecord> statuses =
        NUV_TRY(catalog.playlist_statuses(opened.day().channel, date, date));
    // Stays 0 when no status record matches the date.
    std::int64_t day_start = 0;
    for (const catalog::PlaylistStatusRecord& status : statuses)
        if (status.day == date) day_start = status.runtime_start_day;
    OpenSchedule& open = opened.day();
    open.day.initial_time = day_start;
    schedule::daily::replace_all_rows(open.day, std::move(rows));
    return DayOpen(std::move(opened));
}

void close_day_for_update(DayForUpdate& day) { day.close(); }

// Handles each day by itself: open under its lock, refresh, save, close. A day that fails or is
// held adds a note and the loop goes on, so the result can have both days and notes.
protocol::PlaylistsUpdated update_daily_playlists(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                                  std::span<const std::int64_t> ids) {
    protocol::PlaylistsUpdated result;
    if (ids.empty()) return result;
    // One time serves the whole run: its date bounds the search for days, and the same value
    // stamps each save and status.
    const domain::DateTime now = generation_stamp(engine).now;
    auto days = daily_playlists(engine).playlists_with_elements(table, ids, date_of(now));
    if (!days) {
        result.notes.push_back(days.error().message());
        return result;
    }
    for (const catalog::ChannelDay& stored : *days) {
        std::optional<std::string> message;
        auto opened = open_day_for_update(engine, context.session, stored.channel, stored.day);
        if (!opened) {
            message = fmt::format("[{}] {}", stored.channel, error_text(opened.error()));
        } else if (const auto* held = std::get_if<DayLockedBy>(&*opened)) {
            message = fmt::format("[{}] {}: aperto su {}, non aggiornato", stored.channel, day_text(stored.day),
                                  held->holder);
        } else {
            // The reference points into `opened`, which lives until the end of this pass of the
            // loop.
            DayForUpdate& day = std::get<DayForUpdate>(*opened);
            message = refresh_and_save(engine, context, day.day(), now);
            // Gives the lock back now instead of at the end of the pass, before the write is
            // announced and the status touched.
            close_day_for_update(day);
            (void)after_write(engine, context, "playlist", WriteKind::document);
        }
        // A day with a message is not listed in the result, and its status is left untouched.
        if (message) {
            result.notes.push_back(std::move(*message));
            continue;
        }
        (void)daily_playlists(engine).touch_playlist_status(stored, now);
        result.days.push_back({stored.channel, stored.day});
    }
    return result;
}

// Works through the catalog's own rewriting calls instead of opening each day: the given segments
// are refreshed one by one, then a single call drops rows for the whole element. The days they
// changed are merged into one list.
protocol::PlaylistsUpdated drop_removed_segments(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                                 std::int64_t id, std::span<const std::int64_t> segments) {
    const catalog::TableRef segment_table = catalog::segments_table(table).value_or(catalog::TableRef("programs_segment"));
    const domain::DateTime now = generation_stamp(engine).now;
    const domain::Date today = date_of(now);
    catalog::DailyPlaylists& catalog = daily_playlists(engine);

    protocol::PlaylistsUpdated result;
    std::vector<catalog::ChannelDay> changed;
    // A failed call leaves a note and does not stop the others. Only the dropping call passes
    // `removed` as true, so refreshed rows never count in removed_rows.
    const auto gather = [&](catalog::CatalogResult<catalog::ChangedDays> rewritten, bool removed) {
        if (!rewritten) {
            result.notes.push_back(rewritten.error().message());
            return;
        }
        changed.insert(changed.end(), rewritten->days.begin(), rewritten->days.end());
        if (removed) result.removed_rows += rewritten->rows;
    };
    for (const std::int64_t segment : segments)
        gather(catalog.refresh_playlist_segment({segment_table, id, segment, today}), false);
    gather(catalog.drop_removed_segments(segment_table, id, today), true);

    const auto by_channel_and_day = [](const catalog::ChannelDay& a, const catalog::ChannelDay& b) {
        return std::tie(a.channel, a.day) < std::tie(b.channel, b.day);
    };
    // One day can be reported by several calls, and std::unique removes only neighbours, so the
    // list is sorted first: days A1, B1, A1 become A1, A1, B1 and then A1, B1.
    std::sort(changed.begin(), changed.end(), by_channel_and_day);
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Announced once for the whole batch, and not at all when no day changed.
    if (!changed.empty()) (void)after_write(engine, context, "playlist", WriteKind::document);
    for (const catalog::ChannelDay& day : changed) {
        (void)catalog.touch_playlist_status(day, now);
        result.days.push_back({day.channel, day.day});
    }
    return result;
}

}  // namespace nuv::engine

// Loading a channel's stored day into a schedule tab under the day's record lock, saving it
// back with its status row, its log line and the edits carried to the sharing channels, and
// the two commands built on them: "save_schedule" and "schedule_day" (moving the tab to
// another day, a changed day saved first).

#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/date_time.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_shared.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/site/engine_log.hpp"
#include "schedule/daily/day_figures.hpp"
#include "schedule/daily/day_slots.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::engine {

namespace {

// Moves a channel's day between the catalog and an open schedule tab. reload_schedule_day reads
// rows and status records, swaps the record lock and only then rebuilds the tab's day;
// save_schedule_day writes that day back and puts the stored ids on its rows. The lock state lives
// in the tab: lock_key names the lock it holds, locked_by the other holder, lock_lost a request
// that failed. take_freed_days goes round the tabs with a locked_by and loads them again once
// their lock can be had. The command for another day saves first, because the load replaces the
// rows.
domain::Date day_before(const domain::Date& date) {
    namespace chrono = std::chrono;
    const chrono::sys_days days{chrono::year_month_day{chrono::year{date.year}, chrono::month{date.month},
                                                       chrono::day{date.day}}};
    const chrono::year_month_day before{days - chrono::days{1}};
    return {static_cast<std::int32_t>(int(before.year())), static_cast<std::uint8_t>(unsigned(before.month())),
            static_cast<std::uint8_t>(unsigned(before.day()))};
}

// Whether the day's playlist file waits in the channel's import folder.
bool import_file_ready(Engine& engine, const OpenSchedule& tab, const domain::Date& date) {
    const std::optional<catalog::PlaylistImportSettings> settings = import_settings_with_folder(engine, tab.channel);
    if (!settings) return false;
    const std::optional<std::filesystem::path> file = import_file_path(*settings, date);
    if (!file) return false;
    // Two things must hold: the opening did not fail, and it found a file. An error counts as no
    // file here, so a folder that cannot be opened does not stop the day from loading.
    const auto opened = open_import_file(*file);
    return opened && *opened;
}

}  // namespace

// The key has the table, the channel and the date with padded digits: for a table named
// "playlist", channel "C1" and 5 March 2024 it is "playlist:C1:20240305". Taking the lock on load
// and retaking it in take_freed_days must build the same text, so both come here.
std::string schedule_lock_key(Engine& engine, const OpenSchedule& tab, const domain::Date& date) {
    return fmt::format("{}:{}:{:04}{:02}{:02}", tables(engine).table_name("playlist"), tab.channel, date.year,
                       date.month, date.day);
}

// Both catalog reads come before any change to the tab, so a failed read leaves it with its old
// day and its old lock. When the lock request fails later, the old lock is already given back and
// the old day is still shown, with lock_lost set.
EngineResult<void> reload_schedule_day(Engine& engine, OpenSchedule& tab, const domain::Date& date) {
    catalog::DailyPlaylists& catalog = daily_playlists(engine);
    std::vector<catalog::DailyRow> rows = NUV_TRY(catalog.read_playlist(tab.channel, date));
    const domain::Date before = day_before(date);
    const std::vector<catalog::PlaylistStatusRecord> statuses =
        NUV_TRY(catalog.playlist_statuses(tab.channel, before, date));
    // Gives null for a day without a status record, which both uses below have to allow for.
    const auto status_of = [&](const domain::Date& day) -> const catalog::PlaylistStatusRecord* {
        const auto found = std::find_if(statuses.begin(), statuses.end(),
                                        [&](const catalog::PlaylistStatusRecord& status) { return status.day == day; });
        return found == statuses.end() ? nullptr : &*found;
    };
    const catalog::PlaylistStatusRecord* status = status_of(date);
    std::optional<std::int64_t> overrun;
    // Only the part of the previous day past its full length counts: a runtime_end of kDayLength +
    // 90000 gives an overrun of 90000, while one of exactly kDayLength, or no record at all,
    // leaves it unset.
    if (const catalog::PlaylistStatusRecord* previous = status_of(before);
        previous && previous->runtime_end - schedule::daily::kDayLength > 0)
        overrun = previous->runtime_end - schedule::daily::kDayLength;

    // The old day's lock goes before the new one is asked for (the same day's too).
    if (std::optional<std::string> held = std::exchange(tab.lock_key, std::nullopt)) give_back_key_lock(engine, *held);
    std::optional<std::string> locked_by;
    // A read-only tab asks for no lock and so ends with neither lock_key nor locked_by.
    if (!tab.read_only) {
        const std::string key = schedule_lock_key(engine, tab, date);
        auto lock = take_key_lock(engine, tab.session, key);
        if (!lock) {
            // Without the lock a later save could overwrite what another program holds.
            tab.lock_lost = true;
            return fail(CommandError(lock.error()));
        }
        // A lock held by someone else is no error: the day is loaded all the same, with the
        // holder's name in locked_by and no lock_key.
        if (const auto* other = std::get_if<catalog::LockHeldBy>(&*lock)) locked_by = other->lock_name;
        else tab.lock_key = key;
    }
    tab.lock_lost = false;
    tab.locked_by = std::move(locked_by);

    // A day with no status record starts at 0. The new day is built empty and gets its rows in the
    // next step.
    tab.day = schedule::daily::new_day(date, tab.channel, status ? status->runtime_start_day : 0,
                                       tab.time_correction_mode, tab.truncate_intro);
    schedule::daily::replace_all_rows(tab.day, std::move(rows));
    tab.created = status != nullptr;
    tab.previous_overrun = overrun;
    // Asked only after the lock fields above have their new values, so the answer is about this
    // load and not the one before.
    const bool open_to_imports = tab.writable();
    tab.adv_pending = open_to_imports && tab.import_adv &&
                      catalog.find_command("REFRESH_IMPORT_ADV", tab.channel, date).has_value();
    tab.import_ready = open_to_imports && tab.import_playlist && import_file_ready(engine, tab, date);
    tab.refresh_grid(engine);
    return {};
}

// The ids are gathered first and looked up again one by one, so no iterator into engine.tabs is
// held across calls that are given the engine. A tab gone by then is skipped.
void take_freed_days(Engine& engine) {
    std::vector<std::uint64_t> waiting;
    for (const auto& [id, open] : engine.tabs)
        if (open.kind == TabKind::Schedule && static_cast<const OpenSchedule*>(open.state.get())->locked_by)
            waiting.push_back(id);
    bool taken = false;
    for (const std::uint64_t id : waiting) {
        const auto found = engine.tabs.find(id);
        if (found == engine.tabs.end()) continue;
        // The cast is sound because only ids of tabs of the Schedule kind were gathered.
        OpenSchedule& tab = *static_cast<OpenSchedule*>(found->second.state.get());
        const std::string key = schedule_lock_key(engine, tab, tab.day.date);
        const auto lock = take_key_lock(engine, tab.session, key);
        if (!lock || std::holds_alternative<catalog::LockHeldBy>(*lock)) continue;
        // The lock is the tab's: the day is read again under it, as the other holder may have
        // saved it. A read that fails gives the lock back, and the next look tries again.
        tab.lock_key = key;
        // The reload gives this key back and asks for it again, which is why lock_key is set
        // beforehand. If it fails after giving the key back, lock_key is already empty and nothing
        // is returned twice. In either failure locked_by stays set, so the tab is still among the
        // waiting ones next time.
        if (reload_schedule_day(engine, tab, tab.day.date)) {
            taken = true;
        } else if (std::optional<std::string> held = std::exchange(tab.lock_key, std::nullopt)) {
            give_back_key_lock(engine, *held);
        }
    }
    // The notice of the days' table: a page showing one of these days asks for it again.
    if (taken) notify_table_changed(engine, "playlist");
}

// Writing rights are checked before anything is stored. Once save_playlist has succeeded the day
// counts as saved, and trouble in carrying the edits on becomes a note in the outcome, not an
// error.
EngineResult<ScheduleSaveOutcome> save_schedule_day(Engine& engine, const SessionContext& context, OpenSchedule& tab) {
    const std::string holder = lock_name(engine);
    const domain::DateTime now = domain::local_now();
    if (!day_writable(engine, context, tab)) return fail(CommandError::invalid("palinsesto in sola lettura"));
    catalog::DailyPlaylists& catalog = daily_playlists(engine);
    auto& rows = tab.day.rows;
    // The same record of the day as the generator stores: its figures are those the tab shows.
    const catalog::PlaylistSaveOutcome saved =
        NUV_TRY(catalog.save_playlist(schedule::daily::day_save(tab.day, holder, now)));

    // Ids are matched to rows by position, the first id to the first row. The smaller count bounds
    // the loop: 3 ids for 5 rows would set the first three and leave the others as they are.
    const std::size_t stored = std::min(saved.ids.size(), rows.size());
    for (std::size_t i = 0; i < stored; ++i) rows[i].id = saved.ids[i];
    schedule::daily::mark_saved(tab.day);
    tab.created = true;
    write_log_entries(engine.start.site, log_user(context), saved.log);
    (void)after_write(engine, context, "playlist", WriteKind::document);

    ScheduleSaveOutcome outcome;
    if (tab.settings.broadcast_playlist_edits && !tab.edited_keys.empty()) {
        // The set holds views into the strings of tab.edited_keys, so the keys may be cleared only
        // after the rows have been picked.
        const std::set<std::string_view> edited(tab.edited_keys.begin(), tab.edited_keys.end());
        std::vector<catalog::DailyRow> carried;
        // Picks whole rows in the order of the day. A key whose row has since left the day matches
        // nothing and is not carried.
        for (const catalog::DailyRow& row : rows.rows())
            if (edited.contains(row.key)) carried.push_back(row);
        auto log = catalog.propagate_playlist_edit(tab.channel, tab.day.date, carried, holder);
        if (log) write_log_entries(engine.start.site, log_user(context), *log);
        else outcome.notes.push_back(log.error().message());
        tab.edited_keys.clear();
    }
    check_schedule_missing_files(engine, context, tab, outcome.notes);
    // The export comes after the save, so it works on rows that already have their stored ids.
    // Without it export_result stays as constructed.
    if (tab.settings.export_when_save && day_exportable(engine, context, tab))
        outcome.export_result = export_open_day(engine, context, tab, false, outcome.notes);
    return outcome;
}

EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SaveSchedule& command) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    ScheduleSaveOutcome saved = NUV_TRY(save_schedule_day(engine, context, *tab));
    protocol::ScheduleState state = schedule_state(engine, *tab, {}, std::nullopt, std::move(saved.notes));
    state.export_result = std::move(saved.export_result);
    return state;
}

EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleDay& command) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    std::vector<std::string> notes;
    // A failed save ends the command here, with the tab still on its day and the edits in place.
    if (tab->day.modified && tab->writable()) {
        const domain::Date saved_date = tab->day.date;
        ScheduleSaveOutcome saved = NUV_TRY(save_schedule_day(engine, context, *tab));
        // The note names the day being left, for example "salvato il 05/03/2024", since the state
        // sent back shows the new one.
        notes.push_back(
            "salvato il " + domain::format_date_pattern(saved_date, "%d/%m/%Y"));
        std::move(saved.notes.begin(), saved.notes.end(), std::back_inserter(notes));
        // The old day's export is told as a note, where the save command hands over the whole
        // export_result; an empty message adds no line.
        if (saved.export_result && !saved.export_result->message.empty())
            notes.push_back(std::move(saved.export_result->message));
    }
    NUV_TRY(reload_schedule_day(engine, *tab, command.date));
    return schedule_state(engine, *tab, {}, std::nullopt, std::move(notes));
}

}  // namespace nuv::engine

// Opening a channel's day, or one clock of it, in a schedule tab (rights, the channel's timing
// and lists, the tables it takes rows from, the import settings, the first load under the
// day's lock), the clocks of a day the caller may edit alone ("schedule_clocks"), and the tab's
// life in the registry: its owner, its grid, what its closing gives back, the copied rows of
// the sessions.

#include "catalog/clocks_and_templates.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables_and_channels.hpp"
#include "engine/clocks/clock_tabs.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_shared.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "schedule/daily/keyed_entries.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

namespace nuv::engine {

namespace {

// Builds a schedule tab for a whole day or for one clock of it, and answers the questions other
// commands ask of an open tab. Opening checks the right, collects the channel's settings and
// lists, registers the tab and then loads the day through reload_schedule_day; if the load fails,
// the tab is closed again. schedule_clock_list serves both the clock listing and the opening of a
// clock, so both follow the same limits. The lock taken by the load stays in the tab's lock_key
// until release_lock gives it back.
domain::Date today() {
    const domain::DateTime now = domain::local_now();
    return {now.year, now.month, now.day};
}

// The steps of open_schedule (commands.hpp).
EngineResult<protocol::ScheduleOut> open_schedule_tab(Engine& engine, const SessionContext& context,
                                                      const protocol::command::OpenSchedule& command) {
    // What is opened decides the right: with a clock only the one on playlist_clock counts,
    // otherwise only the one on playlist. ReadOnly is enough to open and is kept in the tab below.
    const Access access = has_right(engine, context, command.clock ? catalog::TableRef("playlist_clock") : catalog::TableRef("playlist"));
    if (access == Access::None)
        return fail(refused(command.clock ? "modifica del palinsesto per Clock non permessa"
                                          : "palinsesto giornaliero non permesso"));
    // A channel without a time correction record is refused here, before any of its lists are
    // read.
    const std::optional<catalog::ChannelTimeCorrection> timing = clocks(engine).time_correction(context.channel);
    if (!timing) return fail(refused("scegli un canale: il palinsesto è di un canale"));
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    catalog::ClockChoices choices = NUV_TRY(clocks(engine).clock_choices(channel.code));
    std::vector<catalog::ColorRecord> colours = NUV_TRY(daily_playlists(engine).colors());
    const catalog::TablesAndChannels& texts = tables(engine);
    const std::string prefix = catalog_table_prefix(texts);

    protocol::ScheduleOut out;
    out.libraries = pick_tables(engine, context, kScheduleSources);
    for (auto& [code, caption] : clock_modes(texts))
        out.modes.push_back({domain::JsonValue::integer(code), std::move(caption), std::nullopt});
    // Holds for each kind of channel other than Tv, not just for Radio;
    // playlist_settings_or_default makes the narrower test for its radio flag.
    const bool voice_over = channel.kind != config::ChannelKind::Tv;
    out.note_lists = note_form_lists(texts, true, voice_over, choices);

    const domain::Date date = command.date.value_or(today());
    if (command.clock) {
        std::vector<protocol::ScheduleClock> blocks =
            NUV_TRY(schedule_clock_list(engine, context, channel.code, date));
        const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const protocol::ScheduleClock& found) {
            // command.clock is the begin hour of a block, not the id of a clock; the id is in the
            // block's own clock field.
            return found.begin_hour == *command.clock;
        });
        // The list leaves out blocks the user may not edit, so a missing block can mean either
        // case, and the message names both.
        if (block == blocks.end()) return fail(refused("Clock non trovato nel giorno o non permesso"));
        out.clock = std::move(*block);
    }

    auto tab = std::make_unique<OpenSchedule>();
    tab->channel = channel.code;
    tab->clock = command.clock;
    tab->session = context.session;
    // Must be set before the load, which takes the day's lock unless the tab is read-only.
    tab->read_only = access == Access::ReadOnly;
    tab->time_correction_mode = timing->mode;
    tab->truncate_intro = timing->truncate_intro;
    tab->settings = playlist_settings_or_default(engine, channel);
    tab->aux_path = tab->settings.export_aux_path;
    tab->row_colors = schedule::colors::color_table_new(std::move(colours), prefix);
    tab->length_format = channel.length_format;
    tab->voice_over = voice_over;
    tab->radio = tab->settings.radio;
    // Settled once at opening, for the page. day_exportable asks for the right again when an
    // export is due.
    tab->can_export = !tab->read_only && can_export_schedule(engine, context);
    // Imports concern the whole day, so a tab on one clock does not look up their settings.
    if (!command.clock) {
        tab->import_adv = !adv_settings_or_default(daily_playlists(engine), channel.code).path_import_adv.empty();
        tab->import_playlist = import_settings_with_folder(engine, channel.code).has_value();
    }
    // An empty day starting at 0 stands in until the load below puts the stored one in its place.
    tab->day = schedule::daily::new_day(date, channel.code, 0, timing->mode, timing->truncate_intro);

    // Moving the unique_ptr hands over ownership but does not move the object, so this reference
    // still points to the tab once the registry has it.
    OpenSchedule& kept = *tab;
    const std::uint64_t sheet = open_tab(engine, context, std::move(tab));
    // The tab is registered before its day is loaded, so a failure has to close it; otherwise an
    // empty tab the page never heard of would stay in the registry. The error is the load's own.
    if (auto loaded = reload_schedule_day(engine, kept, date); !loaded) {
        close_tab(engine, sheet);
        return fail(std::move(loaded).error());
    }
    out.sheet = sheet;
    out.channel = channel.code;
    out.can_export = kept.can_export;
    out.aux_export = !kept.aux_path.empty();
    out.import_adv = kept.import_adv;
    out.import_playlist = kept.import_playlist;
    out.state = schedule_state(engine, kept, {}, std::nullopt, {});
    return out;
}

}  // namespace

// Groups the day's rows into one block per begin hour, drops the blocks whose clock the user may
// not edit, then looks up all names in one call. A failed read of the rows is an error; a failed
// read of the names only leaves them empty.
EngineResult<std::vector<protocol::ScheduleClock>> schedule_clock_list(Engine& engine, const SessionContext& context,
                                                                       std::string_view channel,
                                                                       const domain::Date& date) {
    catalog::ClocksAndTemplates& catalog = clocks(engine);
    const std::vector<catalog::PlaylistRadioFile> rows = NUV_TRY(catalog.playlist_radio_files(channel, date));
    // A user without the full right on the daily schedule edits only the clocks listed for him.
    std::optional<std::set<std::int64_t>> editable;
    // An unset editable means no limit, while a set one, even if empty, limits the list. It stays
    // unset for a context without a user and for a user with full access.
    if (context.user && user_access(engine, *context.user, context.channel, "MENU-SCHEDULE-DAILY") != Access::Full) {
        auto listed = catalog.user_editable_clocks(*context.user);
        editable.emplace();
        // When the lookup fails the set stays empty, so no block with a known clock is listed: the
        // failure narrows what the user sees and never widens it.
        if (listed) editable->insert(listed->begin(), listed->end());
    }
    // One block per begin hour, with the first clock id its rows' texts name.
    std::map<std::int64_t, std::optional<std::int64_t>> blocks;
    for (const catalog::PlaylistRadioFile& row : rows) {
        // The index creates the block even if no row yields a number. The first number found
        // stays: rows giving nothing, 12 and 15 leave 12.
        std::optional<std::int64_t>& clock = blocks[row.clock_begin_hour];
        if (!clock) clock = schedule::parse_middle_number(row.radio_fileaudio);
    }
    std::vector<protocol::ScheduleClock> list;
    std::vector<std::int64_t> ids;
    // The map is ordered by its key, so the blocks come out by rising begin hour whatever the
    // order of the rows.
    for (const auto& [begin_hour, clock] : blocks) {
        if (clock && editable && !editable->contains(*clock)) continue;
        list.push_back({begin_hour, clock, {}});
        if (clock) ids.push_back(*clock);
    }
    if (ids.empty()) return list;
    // unique removes only neighbouring duplicates, so the sort has to come first: 7, 3, 7 becomes
    // 3, 7, 7 and then 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (auto names = catalog.clock_names(ids)) {
        for (protocol::ScheduleClock& block : list) {
            if (!block.clock) continue;
            if (const auto found = names->find(*block.clock); found != names->end()) block.name = found->second;
        }
    }
    return list;
}

// Answers in any case: when the settings cannot be had, defaults are built with the channel's
// code, and radio follows the channel's kind.
catalog::ChannelPlaylistSettings playlist_settings_or_default(Engine& engine, const catalog::ResolvedChannel& channel) {
    if (auto settings = daily_playlists(engine).playlist_settings(channel.code)) return std::move(*settings);
    catalog::ChannelPlaylistSettings defaults;
    defaults.channel = channel.code;
    defaults.radio = channel.kind == config::ChannelKind::Radio;
    return defaults;
}

// The pointer is to the tab the registry owns, so it must not be used after that tab is closed.
EngineResult<OpenSchedule*> owned_schedule(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    return find_owned_tab<OpenSchedule>(engine, context, tab);
}

// Two separate conditions: the tab's own state, and the rights of the caller at this moment.
bool day_writable(const Engine& engine, const SessionContext& context, const OpenSchedule& tab) {
    return tab.writable() && rights_allow_writing(engine, context, tab);
}

// Adds to the answer kept from opening a fresh check against the tab's own channel, and needs a
// writable day as well.
bool day_exportable(const Engine& engine, const SessionContext& context, const OpenSchedule& tab) {
    return tab.can_export && day_writable(engine, context, tab) && can_export_schedule(engine, context, tab.channel);
}

// For commands that need the whole day. Ownership is checked first, so the refusal about clocks
// reaches only the tab's owner.
EngineResult<OpenSchedule*> require_full_schedule(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    OpenSchedule* open = NUV_TRY(owned_schedule(engine, context, tab));
    if (open->clock) return fail(CommandError::invalid("non nel palinsesto di un Clock"));
    return open;
}

// Makes a tab from a day already in hand: nothing is read, locked or registered here, and created
// is set without looking for a status record.
std::unique_ptr<OpenSchedule> new_open_schedule(std::string channel, std::int64_t time_correction_mode,
                                                bool truncate_intro, schedule::DailyPlaylist day,
                                                domain::LengthFormat length_format,
                                                catalog::ChannelPlaylistSettings settings) {
    auto tab = std::make_unique<OpenSchedule>();
    tab->channel = std::move(channel);
    tab->time_correction_mode = time_correction_mode;
    tab->truncate_intro = truncate_intro;
    tab->day = std::move(day);
    tab->length_format = length_format;
    tab->settings = std::move(settings);
    // Read from tab->settings, because the parameter has been moved from in the line above; the
    // same goes for radio.
    tab->aux_path = tab->settings.export_aux_path;
    tab->radio = tab->settings.radio;
    tab->created = true;
    return tab;
}

void OpenSchedule::release_lock(Engine& engine) {
    // A read-only tab, or one whose day another holder has, never got a key and gives nothing
    // back.
    if (lock_key) give_back_key_lock(engine, *lock_key);
}

EngineResult<protocol::ScheduleOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::OpenSchedule& command) {
    return open_schedule_tab(engine, context, command);
}

EngineResult<protocol::outcome::ScheduleClocks> handle(Engine& engine, const SessionContext& context,
                                                       const protocol::command::ScheduleClocks& command) {
    // Only a user with no right at all is refused; with ReadOnly the list is still given.
    if (has_right(engine, context, catalog::TableRef("playlist_clock")) == Access::None)
        return fail(CommandError::invalid("modifica del palinsesto per Clock non permessa"));
    // The list is asked for with the resolved channel's code, as in opening, so a begin hour found
    // here matches there.
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    protocol::outcome::ScheduleClocks out;
    out.clocks = NUV_TRY(schedule_clock_list(engine, context, channel.code, command.date));
    return out;
}

}  // namespace nuv::engine

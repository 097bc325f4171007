/*
 * Opens clocks for editing and builds the answers and lists the clock commands share. The commands
 * for plain clocks and show clocks meet in open_clock, which checks rights and channel, loads the
 * rows, takes the record lock, gathers the form's lists and hands the tab to the engine. Later
 * commands find the tab through owned_clock and describe its present state with clock_state. A
 * lock held by another makes the tab read-only, while a lock of its own is given back through
 * release_lock.
 */
#include "engine/clocks/clock_tabs.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/clocks/commands.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "schedule/clock/clock_run_times.hpp"
#include "schedule/notes/note_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

constexpr std::array<std::string_view, 11> kClockSources = {
    "songs",    "automation",      "clips",        "voiceover", "announces", "commercials",
    "programs", "manual_playlist", "compositions", "filters",   "rules"};
// A show's clock takes no rows from voiceover, announces, compositions, filters or rules.
constexpr std::array<std::string_view, 6> kShowClockSources = {"songs",    "automation",     "clips",
                                                               "commercials", "programs", "manual_playlist"};

// The position in this list is the code sent to the browser, so "Ignore sequence with delay" is 2.
// Moving or inserting an entry changes the meaning of the codes after it.
constexpr std::string_view kTimeCorrections[] = {
    "Keep sequence with delay", "Keep sequence without delay", "Ignore sequence with delay",
    "Ignore sequence without delay", "To bottom with delay",   "To bottom without delay",
};

// The first text is the code and goes out as it stands; the second is the caption and is
// translated. note_form_lists adds the numbered String fields after these.
constexpr std::pair<std::string_view, std::string_view> kAnnounceFields[] = {
    {"SONG-REFRAIN", "Song refrain"}, {"Code", "Code"},         {"Title", "Title"},   {"Artist", "Artist"},
    {"Groupname", "Group"},           {"Album", "Album"},       {"Label", "Label"},   {"Composer", "Composer"},
    {"Year", "Year"},                 {"Category", "Category"}, {"SoundCode", "Sound Code"},
    {"Country", "Country"},           {"Voice", "Voice"},       {"Layer", "Layer"},   {"Mood", "Mood"},
    {"Energy", "Energy"},
};

protocol::OptionItem option(std::int64_t code, std::string text) {
    return {domain::JsonValue::integer(code), std::move(text), std::nullopt};
}
protocol::OptionItem option(std::string code, std::string text) {
    return {domain::JsonValue::string(std::move(code)), std::move(text), std::nullopt};
}

// A manager, or a caller the engine cannot place (no session, no sessions kept, a session
// that is gone, a session without a user), may give users the right to edit a clock.
bool session_is_manager(const Engine& engine, const SessionContext& context) {
    // The tests go from the outside in, so the user is looked at once the session is known to
    // exist and to have one.
    if (!context.session || engine.sessions.empty()) return true;
    const auto found = engine.sessions.find(*context.session);
    if (found == engine.sessions.end() || !found->second.user) return true;
    return found->second.user->user_type == "M";
}

}  // namespace

// Takes three lists out of choices and leaves them there in a moved-from state, so a caller that
// needs those lists itself must copy them first. The other members of choices are not touched.
protocol::NoteFormLists note_form_lists(const catalog::TablesAndChannels& texts, bool daily_schedule, bool voice_over,
                                        catalog::ClockChoices& choices) {
    protocol::NoteFormLists lists;
    for (const schedule::NoteKindEntry& kind : schedule::note_kinds(daily_schedule, voice_over))
        lists.note_kinds.push_back(option(std::string(kind.word), texts.translate(kind.name)));
    for (std::size_t i = 0; i < std::size(kTimeCorrections); ++i)
        lists.corrections.push_back(option(static_cast<std::int64_t>(i), texts.translate(kTimeCorrections[i])));
    for (const auto& [code, caption] : kAnnounceFields)
        lists.announce_fields.push_back(option(std::string(code), texts.translate(caption)));
    // Adds twenty fields with the codes String1 to String20. The caption has a space, as in
    // "String 1", and the number is part of the text given to the translation.
    for (int i = 1; i <= 20; ++i)
        lists.announce_fields.push_back(
            option(fmt::format("String{}", i), texts.translate(fmt::format("String {}", i))));
    lists.time_signals = std::move(choices.time_signals);
    lists.announce_categories = std::move(choices.announce_categories);
    lists.announce_groups = std::move(choices.announce_groups);
    return lists;
}

std::vector<std::pair<std::int64_t, std::string>> clock_modes(const catalog::TablesAndChannels& texts) {
    std::vector<std::pair<std::int64_t, std::string>> modes;
    for (const auto& [code, caption] : catalog::execution_mode_captions) modes.emplace_back(code, texts.translate(caption));
    return modes;
}

std::span<const std::string_view> clock_source_tables(bool show) {
    // Both arrays live as long as the program, so the returned span stays valid for the caller.
    if (show) return kShowClockSources;
    return kClockSources;
}

EngineResult<OpenClock*> owned_clock(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    return find_owned_tab<OpenClock>(engine, context, tab);
}

// Describes the tab as it is now. The total and the grid's times rely on run_time, so rows that
// have changed need their times recomputed before this is called.
protocol::ClockState clock_state(Engine& engine, const OpenClock& tab, std::vector<std::int64_t> keys,
                                 std::vector<std::string> notes) {
    protocol::ClockState state;
    // A clock not saved yet has no id in the state, which tells it from a stored one.
    if (tab.head.id > 0) state.id = tab.head.id;
    state.name = tab.head.name;
    const auto& rows = tab.rows.rows.rows();
    state.count = rows.size();
    if (!rows.empty()) {
        const schedule::ClockElement& last = rows.back();
        // The last row's start plus its own length gives the total, with no need to add up the
        // rows. With run_time 3540, markin 10 and markout 40 the total is 3570. A markout below
        // the markin adds nothing.
        state.total = last.run_time + std::max<std::int64_t>(0, last.marks.markout - last.marks.markin);
    }
    if (!tab.show) state.blocks = tab.blocks;
    // The clipboard belongs to the session and not to the tab, so rows copied in one clock are
    // counted in another of the same session. With nothing copied the field stays unset.
    if (const auto* copied = engine.clipboards.rows<OpenClock>(tab.session)) state.clipboard = copied->size();
    state.keys = std::move(keys);
    for (const schedule::ClockElement& row : rows) {
        const catalog::ExecutionModes modes =
            catalog::clock_element_execution_modes(row.table_element, row.id_element, row.filter_table);
        // A row without modes is left out, so a key missing from row_modes means there is no mode
        // to choose.
        if (modes.empty()) continue;
        std::vector<std::int64_t> codes(modes.begin(), modes.end());
        state.row_modes.emplace_back(static_cast<std::int64_t>(row.row_id), std::move(codes));
    }
    state.notes = std::move(notes);
    return state;
}

void OpenClock::release_lock(Engine& engine) {
    // Both conditions matter: an unsaved clock has no record to unlock, and a tab that opened
    // read-only must not give back a lock that belongs to someone else.
    if (head.id > 0 && locked) give_back_record_lock(engine, lock_table(), head.id);
}

// Without an id this opens an empty tab, with one it loads the stored clock. Checks that need no
// lock come first, so most refusals have nothing to undo.
EngineResult<protocol::ClockOut> open_clock(Engine& engine, const SessionContext& context,
                                            std::optional<std::int64_t> id, bool show) {
    const Access access = has_right(engine, context, show ? catalog::TableRef("shows") : catalog::TableRef("clock_list"));
    if (access == Access::None)
        return fail(CommandError::invalid(show ? "spettacoli non permessi" : "Clock non permessi"));
    catalog::ClocksAndTemplates& catalog = clocks(engine);
    const std::optional<catalog::ChannelTimeCorrection> timing = catalog.time_correction(context.channel);
    if (!timing) return fail(CommandError::invalid("scegli un canale: i Clock sono di un canale"));
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    // A new clock would have to be written, so the right to read does not allow it; an existing
    // one still opens read-only.
    if (!id && access == Access::ReadOnly) return fail(CommandError::invalid("Clock: sola lettura"));

    auto tab = std::make_unique<OpenClock>();
    tab->show = show;
    tab->session = context.session;
    tab->channel = channel.code;
    tab->length_format = channel.length_format;
    tab->voice_over = channel.kind != config::ChannelKind::Tv;
    // Set before the rows are loaded, because recompute_times works on this same object further
    // down.
    tab->rows.correction = {timing->mode, timing->truncate_intro};
    tab->read_only = access == Access::ReadOnly;
    std::optional<std::string> locked_by;
    if (!id) {
        // No lock is taken here, as there is no id to lock yet: the first save of the head does
        // it.
        tab->head.channel = channel.code;
    } else {
        std::optional<catalog::ClockFull> read =
            NUV_TRY(show ? catalog.read_show_clock(*id) : catalog.read_clock_full(*id));
        if (!read) return fail(element_maybe_deleted_error());
        // A stored clock with no channel opens under any channel. Otherwise the names must match,
        // with ASCII upper and lower case taken as equal.
        if (!read->head.channel.empty() && !domain::equals_ascii_ci(read->head.channel, context.channel))
            return fail(CommandError::invalid(show ? "lo spettacolo è di un altro canale" : "il Clock è di un altro canale"));
        tab->head = std::move(read->head);
        schedule::clock::load_rows(tab->rows, std::move(read->elements));
        // Must follow the loading: the state's total and the grid's time column both read the
        // run_time of the rows.
        schedule::clock::recompute_times(tab->rows);
        // A read-only tab takes no lock, so someone who just looks at a clock does not keep others
        // from editing it.
        if (!tab->read_only) {
            const catalog::LockOutcome lock = NUV_TRY(take_record_lock(engine, context.session, tab->lock_table(), *id));
            // A lock held by another is no error: the clock opens read-only and the reply names
            // the holder.
            if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
                tab->read_only = true;
                locked_by = held->lock_name;
            } else {
                tab->locked = true;
            }
        }
    }
    // A failure after the lock was taken leaves no tab that would give it back: give it back
    // here before answering.
    const auto release = [&](CommandError error) {
        if (tab->locked) give_back_record_lock(engine, tab->lock_table(), tab->head.id);
        return fail(std::move(error));
    };
    auto choices = catalog.clock_choices(channel.code);
    if (!choices) return release(CommandError(choices.error()));
    auto users = catalog.clock_users(id, channel.code);
    if (!users) return release(CommandError(users.error()));
    // Rules and block names are copied and not moved, because choices is used again below for the
    // automations and the note lists.
    tab->rules = choices->rules;
    tab->blocks = choices->block_names;
    tab->users = std::move(*users);
    // Comes after the lock has been tried, since a lock held by another also takes away the
    // editing of rights. For a show's clock it stays false.
    tab->rights_editable = !show && !tab->read_only && session_is_manager(engine, context);

    const catalog::TablesAndChannels& texts = tables(engine);
    protocol::ClockOut out;
    out.show = show;
    out.channel = channel.code;
    out.head = {tab->head.name, tab->head.replace_name, tab->head.duration, tab->head.id_automation, tab->head.note,
                tab->head.rules, {}};
    for (const catalog::UserClockRight& user : tab->users) {
        out.head.rights.emplace_back(user.user_id, user.may_edit);
        out.rights.push_back({user.user_id, user.user, user.may_edit});
    }
    out.creation = tab->head.creation_date;
    out.read_only = tab->read_only;
    out.locked_by = std::move(locked_by);
    out.libraries = pick_tables(engine, context, clock_source_tables(show));
    for (auto& [code, caption] : clock_modes(texts)) out.modes.push_back(option(code, std::move(caption)));
    // Code 0 stands for no automation and comes before the channel's own entries.
    out.automations.push_back(option(std::int64_t{0}, "<" + texts.translate("None") + ">"));
    for (const catalog::IdText& automation : choices->automations) out.automations.push_back(option(automation.id, automation.text));
    for (const catalog::IdText& rule : tab->rules) out.rules.push_back(option(rule.id, rule.text));
    out.rights_editable = tab->rights_editable;
    out.note_lists = note_form_lists(texts, false, tab->voice_over, *choices);

    // The reference is taken before the pointer is moved into open_tab. The tab itself stays where
    // it is in memory, and clock_state below still needs it.
    OpenClock& kept = *tab;
    out.sheet = open_tab(engine, context, std::move(tab));
    out.state = clock_state(engine, kept, {}, {});
    return out;
}

EngineResult<protocol::ClockOut> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::OpenClock& command) {
    // An id that is absent is passed on as it is and opens a new clock.
    return open_clock(engine, context, command.id, false);
}

EngineResult<protocol::ClockOut> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::OpenShowClock& command) {
    return open_clock(engine, context, command.id, true);
}

}  // namespace nuv::engine

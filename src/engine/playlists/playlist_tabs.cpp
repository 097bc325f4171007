// Opening a manual playlist or the channel's Filler in a tab (rights by their menu entries, the
// channel whose playlists the session uses, the stored rows loaded into the model, the record
// lock, the lists the editor offers), the tab's state record, and what the tab's closing gives
// back.

#include "engine/playlists/playlist_tabs.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/compositions_and_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/playlists/commands.hpp"

#include <utility>
#include <variant>
#include <vector>

namespace nuv::engine {

namespace {

constexpr std::string_view kFillerMenu = "MENU-DB-FILLER";

// The caller's access to the Filler (its menu entry) or to the manual playlists (the menu
// entry of their table); a caller without a user has full access.
Access playlist_access(const Engine& engine, const SessionContext& context, bool filler) {
    if (!filler) return has_right(engine, context, catalog::TableRef("manual_playlist"));
    if (!context.user) return Access::Full;
    return user_access(engine, *context.user, context.channel, kFillerMenu);
}

// A stored row as the model keeps it; the IntermissionType it was read with stays with it, so
// that a value the desktop program wrote goes back unchanged.
schedule::PlaylistRow model_row(catalog::ManualPlaylistItem stored) {
    catalog::ManualPlaylistRow& from = stored.row;
    schedule::PlaylistRow row;
    row.table_element = std::move(from.table_element);
    row.title = std::move(from.title);
    row.note = std::move(from.note);
    row.category = std::move(from.category);
    row.id_element = from.id_element;
    row.duration = from.duration;
    row.marks = from.marks;
    row.intermissionstartat = from.intermission_start_at;
    row.adjustable = from.adjustable;
    row.chain = from.chain;
    row.modified_by_user = from.modified_by_user;
    schedule::playlist::read_intermission_type(row, from.intermission_type.value_or(0));
    row.row = std::move(stored.element);
    return row;
}

// The steps of open_playlist (commands.hpp).
EngineResult<protocol::PlaylistOut> open_playlist_tab(Engine& engine, const SessionContext& context,
                                                      std::optional<std::int64_t> id, bool filler) {
    const Access access = playlist_access(engine, context, filler);
    if (access == Access::None) return fail(refused("playlist manuali non permesse"));
    catalog::ClocksAndTemplates& catalog = clocks(engine);
    const std::optional<catalog::ChannelTimeCorrection> timing = catalog.time_correction(context.channel);
    if (!timing) return fail(refused("scegli un canale: le playlist sono di un canale"));
    const std::string channel =
        tables(engine).ref_channel(context.channel, "manual_playlist").value_or(context.channel);
    if (filler) id = NUV_TRY(compositions_and_playlists(engine).find_manual_playlist(channel, kFillerDescription));
    else if (!id && access == Access::ReadOnly) return fail(refused("playlist manuali: sola lettura"));
    const domain::DateTime now = domain::local_now();

    auto tab = std::make_unique<OpenPlaylist>();
    tab->session = context.session;
    tab->channel = channel;
    tab->filler = filler;
    tab->cinema = timing->channel_type_3;
    tab->read_only = access == Access::ReadOnly;
    tab->created = now;
    tab->model.correction = {timing->mode, timing->truncate_intro};
    tab->model.filler = filler;
    protocol::PlaylistOut out;
    if (id) {
        std::optional<catalog::ManualPlaylistRecord> read = NUV_TRY(compositions_and_playlists(engine).read_manual_playlist(*id));
        if (!read) return fail(element_maybe_deleted_error());
        if (!read->channel.empty() && !domain::equals_ascii_ci(read->channel, channel))
            return fail(refused("la playlist è di un altro canale"));
        if (!filler && domain::equals_ascii_ci(read->description, kFillerDescription)) {
            // The Filler asked for by its id opens as the Filler, under the Filler's right, so
            // that it keeps the Filler's rules and saves as the Filler.
            const Access filler_access = playlist_access(engine, context, true);
            if (filler_access == Access::None) return fail(refused("playlist manuali non permesse"));
            tab->filler = tab->model.filler = true;
            tab->read_only = filler_access == Access::ReadOnly;
        }
        std::vector<schedule::PlaylistRow> rows;
        rows.reserve(read->items.size());
        for (catalog::ManualPlaylistItem& item : read->items) rows.push_back(model_row(std::move(item)));
        schedule::playlist::load_rows(tab->model, std::move(rows));
        // A playlist of the common channel stays common: its file goes under Data without a
        // channel folder, and a paste into it takes no rows of one channel's elements.
        if (read->channel.empty()) tab->channel.clear();
        tab->id = read->id;
        tab->description = std::move(read->description);
        if (read->creation_date) tab->created = *read->creation_date;
        if (!tab->read_only) {
            const catalog::LockOutcome lock = NUV_TRY(take_record_lock(engine, context.session, "manual_playlist", *id));
            if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
                tab->read_only = true;
                out.locked_by = held->lock_name;
            } else {
                tab->locked = true;
            }
        }
    } else if (filler) {
        tab->description = std::string(kFillerDescription);
    }
    if (auto resolved = resolve_channel(engine, context.channel)) tab->length_format = resolved->length_format;

    const catalog::TablesAndChannels& texts = tables(engine);
    out.id = tab->id;
    out.description = tab->description;
    out.filler = tab->filler;
    out.creation = tab->created;
    out.read_only = tab->read_only;
    out.cinema = tab->cinema;
    out.libraries = pick_tables(engine, context, kPlaylistSources);
    for (const catalog::TableInfo& library : out.libraries) {
        const std::string sql = texts.table_name(library.name);
        const catalog::ExecutionModes modes = catalog::allowed_execution_modes(sql);
        out.table_modes.emplace_back(sql, std::vector<std::int64_t>(modes.begin(), modes.end()));
    }
    for (const auto& [code, caption] : catalog::execution_mode_captions)
        out.modes.push_back({domain::JsonValue::integer(std::int64_t{code}), texts.translate(caption), std::nullopt});

    const OpenPlaylist& kept = *tab;
    out.sheet = open_tab(engine, context, std::move(tab));
    out.state = playlist_state(engine, kept, std::nullopt, {}, {});
    return out;
}

}  // namespace

EngineResult<OpenPlaylist*> owned_playlist(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    return find_owned_tab<OpenPlaylist>(engine, context, tab);
}

protocol::PlaylistState playlist_state(Engine& engine, const OpenPlaylist& tab,
                                       std::optional<protocol::IntermissionAsk> ask_start,
                                       std::vector<std::int64_t> keys, std::vector<std::string> notes) {
    protocol::PlaylistState state;
    state.id = tab.id;
    state.count = tab.model.rows.size();
    state.total = schedule::playlist::total_length(tab.model);
    state.duration = tab.model.length;
    state.start = tab.model.start_time;
    state.modified = tab.model.modified;
    if (const auto* copied = engine.clipboards.rows<OpenPlaylist>(tab.session)) state.clipboard = copied->size();
    state.keys = std::move(keys);
    state.ask_start = ask_start;
    state.notes = std::move(notes);
    return state;
}

void OpenPlaylist::release_lock(Engine& engine) {
    if (id && locked) give_back_record_lock(engine, "manual_playlist", *id);
}

EngineResult<protocol::PlaylistOut> open_playlist(Engine& engine, const SessionContext& context,
                                                  std::optional<std::int64_t> id, bool filler) {
    return open_playlist_tab(engine, context, id, filler);
}

EngineResult<protocol::PlaylistOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::OpenPlaylist& command) {
    return open_playlist(engine, context, command.id, command.filler);
}

}  // namespace nuv::engine

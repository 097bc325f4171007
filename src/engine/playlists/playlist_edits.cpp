// "playlist_edit": one edit of an open manual playlist or Filler through the playlist model.
// Edits change only the tab's rows (the save writes them). Every refusal comes before any
// change: a read-only tab takes only copy and start, a key must name a row of the playlist,
// and a playlist holds at most the rows of any row document (editing/row_bound.hpp), so that
// no request (an id picked a million times, pastes doubling the rows) can make the engine
// hold more than a station plays; an insert is refused before its elements are read. The
// Filler takes an element once, whether it comes from a library or from copied rows.

#include "catalog/clocks_and_templates.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/playlists/commands.hpp"
#include "engine/playlists/playlist_tabs.hpp"
#include "schedule/editing/row_positions.hpp"
#include "schedule/playlist/playlist_edits.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

using protocol::PlaylistEdit;
using schedule::PlaylistRow;
using schedule::editing::RowId;
namespace playlist = schedule::playlist;

// One command on one tab: what every operation reaches, and what the reply carries.
struct PlaylistEditRun {
    Engine& engine;
    const SessionContext& context;
    OpenPlaylist& tab;
    std::vector<std::int64_t> keys;
    std::vector<std::string> notes;
    std::optional<protocol::IntermissionAsk> ask_start;
};

std::vector<std::int64_t> keys_of(const std::vector<RowId>& ids) {
    return std::vector<std::int64_t>(ids.begin(), ids.end());
}

// The row a one-row operation names; "riga non trovata" when the playlist has none with the key.
EngineResult<RowId> row_of_key(const OpenPlaylist& tab, std::int64_t key) {
    if (key <= 0 || tab.model.rows.find(static_cast<RowId>(key)) == nullptr) return fail(refused("riga non trovata"));
    return static_cast<RowId>(key);
}

// The keys that name rows of the playlist, in their order, each once.
std::vector<std::int64_t> keys_of_rows(const OpenPlaylist& tab, const std::vector<std::int64_t>& keys) {
    std::unordered_set<std::int64_t> rows;
    for (const PlaylistRow& row : tab.model.rows.rows()) rows.insert(static_cast<std::int64_t>(row.row_id));
    std::vector<std::int64_t> named;
    for (const std::int64_t key : keys)
        if (rows.erase(key) != 0) named.push_back(key);
    return named;
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Insert& op) {
    NUV_TRY(model_answer(edit.tab.model.rows.room_for(op.ids.size())));
    PickedRows picked = NUV_TRY(rows_from_table(edit.engine, edit.context, kPlaylistSources, op.table, op.ids));
    const std::size_t read = picked.rows.size();
    std::vector<playlist::ElementToAdd> elements;
    elements.reserve(read);
    for (catalog::RowMap& row : picked.rows) elements.emplace_back(picked.table, std::move(row));
    const std::vector<RowId> ids =
        NUV_TRY(model_answer(playlist::insert_rows(edit.tab.model, op.at.value, std::move(elements))));
    edit.keys = keys_of(ids);
    if (edit.tab.filler && ids.size() < read)
        edit.notes.push_back(domain::counted(read - ids.size(), "{n} elemento già nel Filler: non aggiunto",
                                             "{n} elementi già nel Filler: non aggiunti"));
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Replace& op) {
    if (edit.tab.filler) return fail(refused("il Filler non ha la modifica di una riga"));
    const RowId key = NUV_TRY(row_of_key(edit.tab, op.key));
    PickedRows picked =
        NUV_TRY(rows_from_table(edit.engine, edit.context, kPlaylistSources, op.table, std::span(&op.id, 1)));
    if (picked.rows.empty()) return fail(refused("elemento non trovato"));
    if (playlist::replace_row(edit.tab.model, key, picked.table, std::move(picked.rows.front()))) edit.keys = {op.key};
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Move& op) {
    playlist::move_rows(edit.tab.model, schedule::editing::row_ids_of_keys(op.keys), op.at.value);
    edit.keys = keys_of_rows(edit.tab, op.keys);
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Delete& op) {
    playlist::delete_rows(edit.tab.model, schedule::editing::row_ids_of_keys(op.keys));
    return {};
}

// Copy and cut: the rows become the session's copied rows (replacing what it had), cut then
// takes them out.
EngineResult<void> copy_rows(PlaylistEditRun& edit, const std::vector<std::int64_t>& keys, bool cut) {
    const std::vector<RowId> ids = schedule::editing::row_ids_of_keys(keys);
    std::vector<PlaylistRow> copied = playlist::copy_rows(edit.tab.model, ids);
    if (copied.empty()) return fail(refused("nessuna riga da copiare"));
    if (cut) playlist::delete_rows(edit.tab.model, ids);
    edit.engine.clipboards.of<OpenPlaylist>().put(edit.tab.session, std::move(copied));
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Copy& op) { return copy_rows(edit, op.keys, false); }
EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Cut& op) { return copy_rows(edit, op.keys, true); }

// The copied rows whose element the Filler does not hold yet (the first of repeats), as an
// insert into the Filler leaves them out; rows without an element all stay.
std::vector<PlaylistRow> new_to_filler(const OpenPlaylist& tab, const std::vector<PlaylistRow>& copied) {
    std::set<std::pair<std::string_view, std::int64_t>> held;
    for (const PlaylistRow& row : tab.model.rows.rows())
        if (row.id_element != 0) held.emplace(row.table_element.text(), row.id_element);
    std::vector<PlaylistRow> kept;
    for (const PlaylistRow& row : copied)
        if (row.id_element == 0 || held.emplace(row.table_element.text(), row.id_element).second) kept.push_back(row);
    return kept;
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Paste& op) {
    const std::vector<PlaylistRow>* copied = edit.engine.clipboards.rows<OpenPlaylist>(edit.tab.session);
    if (copied == nullptr) return fail(refused("niente da incollare"));
    std::vector<PlaylistRow> new_rows;
    if (edit.tab.filler) new_rows = new_to_filler(edit.tab, *copied);
    const std::vector<PlaylistRow>& pasting = edit.tab.filler ? new_rows : *copied;
    const std::vector<RowId> ids =
        NUV_TRY(model_answer(playlist::paste_rows(edit.tab.model, pasting, op.at.value, edit.tab.channel)));
    edit.keys = keys_of(ids);
    if (pasting.size() < copied->size())
        edit.notes.push_back(domain::counted(copied->size() - pasting.size(), "{n} elemento già nel Filler: non aggiunto",
                                             "{n} elementi già nel Filler: non aggiunti"));
    if (ids.size() < pasting.size())
        edit.notes.push_back(domain::counted(pasting.size() - ids.size(), "{n} riga di un altro canale: non incollata",
                                             "{n} righe di un altro canale: non incollate"));
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Adjustable& op) {
    playlist::toggle_adjustable(edit.tab.model, NUV_TRY(row_of_key(edit.tab, op.key)));
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Chain& op) {
    playlist::toggle_chain(edit.tab.model, NUV_TRY(row_of_key(edit.tab, op.key)));
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::ModifiedByUser& op) {
    playlist::toggle_modified_by_user(edit.tab.model, NUV_TRY(row_of_key(edit.tab, op.key)));
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::ExecutionMode& op) {
    const RowId key = NUV_TRY(row_of_key(edit.tab, op.key));
    // The modes beyond 1 to 9 are the default.
    const auto mode = static_cast<std::uint8_t>(op.mode >= 1 && op.mode <= 9 ? op.mode : 0);
    auto changed = playlist::set_execution_mode(edit.tab.model, key, mode);
    if (!changed) return fail(refused(std::move(changed).error()));
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Intermission& op) {
    if (!edit.tab.cinema) return fail(refused("gli intervalli sono dei canali cinema"));
    const RowId key = NUV_TRY(row_of_key(edit.tab, op.key));
    auto starts_run = playlist::toggle_intermission(edit.tab.model, key);
    if (!starts_run) return fail(refused(std::move(starts_run).error()));
    if (*starts_run) {
        // The start the browser then asks for, within the row the run interrupts.
        const std::int64_t span = std::max<std::int64_t>(playlist::row_intermission_length(edit.tab.model, key), 0);
        edit.ask_start = protocol::IntermissionAsk{op.key, edit.tab.model.rows.find(key)->intermissionstartat, span};
    }
    return {};
}

EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::IntermissionStart& op) {
    if (!edit.tab.cinema) return fail(refused("gli intervalli sono dei canali cinema"));
    playlist::set_intermission_start(edit.tab.model, NUV_TRY(row_of_key(edit.tab, op.key)), op.start);
    return {};
}

// Only the times shown change: a new start time does not make the playlist modified.
EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Start& op) {
    playlist::set_start_time(edit.tab.model, op.start);
    return {};
}

// The rows' elements read again from the catalog, table by table as the rows spell them; a
// failure changes nothing, and the modified flag stays as it was.
EngineResult<void> apply(PlaylistEditRun& edit, const PlaylistEdit::Refresh&) {
    std::map<std::string, std::vector<std::int64_t>> wanted;
    for (const PlaylistRow& row : edit.tab.model.rows.rows())
        if (row.id_element != 0 && catalog::table_kind(row.table_element) != catalog::TableKind::Note)
            wanted[row.table_element.text()].push_back(row.id_element);
    std::map<std::pair<std::string, std::int64_t>, catalog::RowMap> found;
    for (const auto& [table, ids] : wanted)
        for (catalog::RowMap& row : NUV_TRY(clocks(edit.engine).clock_element_refs(table, ids))) {
            const std::int64_t id = catalog::row_int(row, "id");
            found.insert_or_assign(std::pair(table, id), std::move(row));
        }
    std::vector<PlaylistRow> rows = edit.tab.model.rows.rows();
    for (PlaylistRow& row : rows) {
        const auto element = found.find(std::pair(row.table_element.text(), row.id_element));
        if (element != found.end() && catalog::table_kind(row.table_element) != catalog::TableKind::Note)
            row.row = element->second;
        else
            row.row.reset();
    }
    const bool modified = edit.tab.model.modified;
    playlist::load_rows(edit.tab.model, std::move(rows));
    edit.tab.model.modified = modified;
    return {};
}

EngineResult<protocol::PlaylistState> playlist_edit(Engine& engine, const SessionContext& context,
                                                    const protocol::command::PlaylistEdit& command) {
    OpenPlaylist* tab = NUV_TRY(owned_playlist(engine, context, command.sheet));
    const auto& form = command.edit.form;
    if (tab->read_only && !std::holds_alternative<PlaylistEdit::Copy>(form) &&
        !std::holds_alternative<PlaylistEdit::Start>(form))
        return fail(refused("playlist in sola lettura"));
    PlaylistEditRun edit{engine, context, *tab, {}, {}, std::nullopt};
    NUV_TRY(std::visit([&](const auto& op) { return apply(edit, op); }, form));
    tab->refresh_grid(engine);
    return playlist_state(engine, *tab, edit.ask_start, std::move(edit.keys), std::move(edit.notes));
}

}  // namespace

EngineResult<protocol::PlaylistState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::PlaylistEdit& command) {
    return playlist_edit(engine, context, command);
}

}  // namespace nuv::engine

// "save_composition": the tab's rows stored through the catalog (validity back in whole
// minutes), then, with a shared folder, the composition's file written for the playout and
// the file of its old description removed only once the new one stands, the engine log, and
// the desktop program's tools. Nothing after the catalog's save fails the command: what goes
// wrong becomes a note or a log line.

#include "catalog/compositions_and_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/clocks/clock_export.hpp"
#include "engine/compositions/commands.hpp"
#include "engine/compositions/composition_tabs.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "schedule/composition/composition_length.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

namespace composition = schedule::composition;
namespace fs = std::filesystem;

// The rows as the catalog stores them: the validity in whole minutes.
std::vector<catalog::CompositionSaveRow> stored_rows(const OpenComposition& tab) {
    std::vector<catalog::CompositionSaveRow> rows;
    for (const schedule::CompositionItem& item : composition::timing_items(tab.model)) {
        catalog::CompositionSaveRow row;
        row.table_element = item.table_element;
        row.id_element = item.id_element;
        row.duration = item.duration;
        row.mode = item.mode == composition::kBackground        ? catalog::CompositionMode::Background
                   : item.mode == composition::kWholeBackground ? catalog::CompositionMode::WholeBackground
                                                                : catalog::CompositionMode::Foreground;
        row.command = item.command;
        row.validity_time = composition::validity_ms_to_minutes(item.validitytime);
        row.chain = item.linked;
        row.validity_day_of_week = item.validitydayofweek;
        row.validity_group = item.validitygroup;
        row.gain_db = item.gaindb;
        row.agc = item.agc;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

EngineResult<protocol::CompositionState> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::SaveComposition& command) {
    OpenComposition* tab = NUV_TRY(owned_composition(engine, context, command.sheet));
    if (tab->read_only || !rights_allow_writing(engine, context, *tab))
        return fail(CommandError::invalid("composizione in sola lettura"));
    const std::string description(domain::trim_white_space(command.description));
    if (description.empty()) return fail(CommandError::invalid("Descrizione: campo obbligatorio"));
    NUV_TRY(check_file_name_description(description));

    const domain::DateTime now = domain::local_now();
    const std::optional<Site>& site = engine.start.site;
    const std::string holder = lock_name(engine);
    const std::optional<std::string> marker =
        site ? std::optional<std::string>(marker_command(*site)) : std::nullopt;
    const std::vector<catalog::CompositionSaveRow> rows = stored_rows(*tab);
    catalog::CompositionSave save;
    save.id = tab->id;
    save.channel = tab->channel;
    save.description = description;
    const std::string category(domain::trim_white_space(command.category));
    const std::string groupname(domain::trim_white_space(command.groupname));
    save.category = category;
    save.groupname = groupname;
    save.rows = rows;
    save.duration = composition::total_length(tab->model);
    save.updater = holder;
    if (marker) save.marker_command = *marker;
    save.now = now;
    const catalog::CompositionSaveOutcome saved = NUV_TRY(compositions_and_playlists(engine).save_composition(save));

    const std::optional<std::string_view> user = context.user ? std::optional<std::string_view>(*context.user) : std::nullopt;
    if (site) write_log_entries(site, user, saved.log);
    // The new file, as the step after the write of the composition, which removes the file of
    // the name it had only once the playout has the new one. An empty composition has no file:
    // both names' files go.
    WriteDetails details = WriteDetails::of_records(std::span(&saved.id, 1));
    if (rows.empty()) details.unaffected = catalog::WriteStep::CompositionFile;
    else details.previous_name = tab->description;
    std::vector<std::string> notes = after_write(engine, context, "compositions", WriteKind::document, details);
    if (site) {
        std::vector<catalog::LogEntry> log;
        if (rows.empty()) {
            // A stored old description that is no file name names no file here: it is skipped,
            // never taken for a file elsewhere.
            const std::optional<fs::path> path = composition_file_path(*site, tab->channel, description);
            std::optional<fs::path> old;
            if (!tab->description.empty()) old = composition_file_path(*site, tab->channel, tab->description);
            if (path) remove_export_file(*site, *path, tab->channel, log);
            if (old && !(path && same_export_file(*old, *path))) remove_export_file(*site, *old, tab->channel, log);
        }
        if (std::optional<catalog::LogEntry> failed = launch_db_export(*site)) log.push_back(std::move(*failed));
        if (saved.notices > 0) {
            if (!site->desktop_folder)
                notes.push_back("Comando scritto per i playout, ma Faltrim.exe non parte senza --vb");
            else if (std::optional<catalog::LogEntry> failed = launch_marker_updater(*site))
                log.push_back(std::move(*failed));
        }
        write_log_entries(site, user, log);
    }

    const bool was_new = !tab->id;
    tab->id = saved.id;
    tab->description = description;
    tab->model.modified = false;
    if (was_new && !tab->locked) {
        // Only a lock this server took counts as held: a failing lock service says nothing
        // of who holds it, and a tab that counted it as its own would release another
        // holder's lock as it closes.
        auto lock = take_record_lock(engine, context.session, "compositions", saved.id);
        tab->locked = lock && std::holds_alternative<catalog::LockAcquired>(*lock);
    }
    return composition_state(*tab, {}, std::move(notes));
}

}  // namespace nuv::engine

// "save_playlist": the tab's rows stored through the catalog, then, with a shared folder, the
// playlist's file for the playout (Playlist/{description}.xml, or FillList.xml for the
// Filler) written first and the file of its old description removed only once the new one
// stands, the engine log and the desktop program's tools; then the tab takes its new id and
// the record lock. Nothing after the catalog's save fails the command: what goes wrong with a
// file becomes a note or a log line.
//
// The Filler's description is reserved by the catalog's save, which refuses it on any other
// playlist whoever stores it; the save here passes the refusal on.

#include "catalog/compositions_and_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/clocks/clock_export.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/playlists/commands.hpp"
#include "engine/playlists/playlist_tabs.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "schedule/formats/playlist_xml.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace playlist_save {
namespace {

namespace fs = std::filesystem;

// The record locks and the table-changed notices of manual playlists.
constexpr catalog::TableRef kTable = "manual_playlist";

// What the export of the file gave, as its End line says: 1 written with rows, 2 written
// without any, -1 not written.
enum class ExportCode : int { Written = 1, NothingWritten = 2, Failed = -1 };

std::string not_written(std::string_view reason) { return fmt::format("XML della playlist non scritto: {}", reason); }

// The description saved: the Filler's own, or the one given, trimmed, which names the
// playlist's file and so must be a file name.
EngineResult<std::string> saved_description(const OpenPlaylist& tab, std::string_view given) {
    if (tab.filler) return std::string(kFillerDescription);
    std::string description(domain::trim_white_space(given));
    if (description.empty()) return fail(CommandError::invalid("Descrizione: campo obbligatorio"));
    NUV_TRY(check_file_name_description(description));
    return description;
}

// The rows as the catalog stores them; an IntermissionType the user did not toggle goes back
// as it was read.
std::vector<catalog::ManualPlaylistRow> stored_rows(const schedule::PlaylistRows& model) {
    std::vector<catalog::ManualPlaylistRow> rows;
    rows.reserve(model.rows.size());
    for (const schedule::PlaylistRow& row : model.rows.rows()) {
        catalog::ManualPlaylistRow stored;
        stored.table_element = row.table_element;
        stored.id_element = row.id_element;
        stored.title = row.title;
        stored.note = row.note;
        stored.category = row.category;
        stored.duration = row.duration;
        stored.marks = row.marks;
        stored.intermission_start_at = row.intermissionstartat;
        stored.adjustable = row.adjustable;
        stored.chain = row.chain;
        stored.modified_by_user = row.modified_by_user;
        stored.intermission_type = schedule::playlist::stored_intermission_type(row);
        rows.push_back(std::move(stored));
    }
    return rows;
}

// A file of the tab's channel: the Filler's, or the manual playlist's of the description.
Result<fs::path, std::string> playlist_file(const Site& site, const OpenPlaylist& tab, std::string_view description) {
    if (tab.filler) return export_file_path(site, tab.channel, "", "FillList");
    return export_file_path(site, tab.channel, "Playlist", description);
}

// Whether the playlist's file is there, looked at beneath the shared folder held open: one
// reached through a link, at its name or on the way, is as absent, so that no file outside
// decides whether the playlist is written.
bool file_exists(const Site& site, const fs::path& path) { return config::present_beneath(site.shared_folder, path); }

// What the save does in the shared folder: the log lines and notes it adds.
struct FileWork {
    const Site& site;
    const OpenPlaylist& tab;
    std::vector<catalog::LogEntry>& log;
    std::vector<std::string>& notes;

    void add_log(std::string text, std::uint8_t kind) { log.push_back({tab.channel, std::move(text), kind}); }

    // Writes the document of the tab's rows, with the segments of its programs, to the file.
    ExportCode write_file(Engine& engine, const fs::path& path) {
        const std::vector<schedule::PlaylistRow>& rows = tab.model.rows.rows();
        std::vector<std::int64_t> programs;
        for (const schedule::PlaylistRow& row : rows)
            if (row.table_element.is("programs"))
                programs.push_back(row.id_element);
        std::map<std::int64_t, std::vector<catalog::RowMap>> segments;
        if (!programs.empty()) {
            auto read = compositions_and_playlists(engine).segments_of(programs);
            if (!read) {
                notes.push_back(not_written(read.error().message()));
                return ExportCode::Failed;
            }
            for (catalog::RowMap& segment : *read)
                segments[catalog::row_int(segment, "id_element")].push_back(std::move(segment));
        }
        const std::string segment_table = tables(engine).table_name("programs_segment");

        std::vector<schedule::exports::PlaylistXmlRow> given;
        given.reserve(rows.size());
        for (const schedule::PlaylistRow& row : rows) {
            const auto found = segments.find(row.id_element);
            given.push_back({&row,
                             found == segments.end() ? std::span<const catalog::RowMap>() : found->second,
                             segment_table});
        }
        const schedule::exports::PlaylistXml xml =
            schedule::exports::playlist_xml(given, schedule::playlist::total_length(tab.model));
        for (const schedule::exports::MissingExportRow& missing : xml.missing)
            notes.push_back(fmt::format("Elemento non trovato: {} ID {} {}", catalog::RowTable(missing.table).own_name(),
                                        missing.id_element, missing.title));
        if (std::optional<std::string> failure = write_export_file(site, xml.document, path)) {
            notes.push_back(not_written(*failure));
            return ExportCode::Failed;
        }
        return xml.rows_written > 0 ? ExportCode::Written : ExportCode::NothingWritten;
    }

    // Brings the files up to date: a playlist without rows has none; one with rows is
    // written when asked for (always for the Filler and on cinema channels) or when it had
    // a file; the old description's file goes once the new one is written.
    void run(Engine& engine, std::string_view description, std::string_view old_description, bool export_asked) {
        const auto path = playlist_file(site, tab, description);
        // A stored old description that is no file name names no file here: it is skipped,
        // never taken for a file elsewhere.
        std::optional<fs::path> old;
        if (!tab.filler && !old_description.empty())
            if (auto old_path = playlist_file(site, tab, old_description)) old = std::move(*old_path);

        if (tab.model.rows.empty()) {
            if (path) remove_export_file(site, *path, tab.channel, log);
            if (old && (!path || !same_export_file(*old, *path))) remove_export_file(site, *old, tab.channel, log);
            return;
        }
        const bool wanted = tab.filler || export_asked || tab.cinema || (old && file_exists(site, *old));
        if (!wanted) return;
        if (!path) {
            notes.push_back(not_written(path.error()));
            return;
        }
        add_log(fmt::format("Start export manual playlist {}", path->string()), kExportLogKind);
        const ExportCode code = write_file(engine, *path);
        add_log(fmt::format("End export manual playlist {} ({})", path->string(), static_cast<int>(code)),
                kExportLogKind);
        // Only once the playout has the new file: a failed write leaves it the old one.
        if (code != ExportCode::Failed && old && !same_export_file(*old, *path)) remove_export_file(site, *old, tab.channel, log);
    }
};

}  // namespace
}  // namespace playlist_save

EngineResult<protocol::PlaylistState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SavePlaylist& command) {
    OpenPlaylist* tab = NUV_TRY(owned_playlist(engine, context, command.sheet));
    if (tab->read_only || !rights_allow_writing(engine, context, *tab))
        return fail(CommandError::invalid("playlist in sola lettura"));
    const std::string description = NUV_TRY(playlist_save::saved_description(*tab, command.description));

    const domain::DateTime now = domain::local_now();
    const std::optional<Site>& site = engine.start.site;
    const std::string holder = lock_name(engine);
    const std::optional<std::string> marker =
        site ? std::optional<std::string>(marker_command(*site)) : std::nullopt;
    const std::vector<catalog::ManualPlaylistRow> rows = playlist_save::stored_rows(tab->model);
    catalog::ManualPlaylistSave save;
    save.id = tab->id;
    save.channel = tab->channel;
    save.description = description;
    save.rows = rows;
    save.updater = holder;
    save.duration = schedule::playlist::total_length(tab->model);
    if (marker) save.marker_command = *marker;
    save.creation_date = tab->created;
    save.modify_date = now;
    save.filler = tab->filler;
    const catalog::ManualPlaylistSaveOutcome saved = NUV_TRY(compositions_and_playlists(engine).save_manual_playlist(save));

    std::vector<std::string> notes;
    if (site) {
        std::vector<catalog::LogEntry> log = saved.log;
        playlist_save::FileWork{*site, *tab, log, notes}.run(engine, description, tab->description,
                                                             command.export_playlist);
        if (std::optional<catalog::LogEntry> failed = launch_db_export(*site)) log.push_back(std::move(*failed));
        if (saved.notices > 0) {
            if (!site->desktop_folder)
                notes.push_back("Durata cambiata: comando scritto per i playout, ma Faltrim.exe non parte senza --vb");
            else if (std::optional<catalog::LogEntry> failed = launch_marker_updater(*site))
                log.push_back(std::move(*failed));
        }
        const std::optional<std::string_view> user =
            context.user ? std::optional<std::string_view>(*context.user) : std::nullopt;
        write_log_entries(site, user, log);
    }

    const std::optional<std::int64_t> old_id = tab->id;
    tab->id = saved.id > 0 ? std::optional<std::int64_t>(saved.id) : std::nullopt;
    if (!old_id && tab->id && !tab->locked) {
        // Only a lock this server took counts as held: a failing lock service says nothing of
        // who holds it, and a tab that counted it as its own would release another holder's
        // lock as it closes.
        auto lock = take_record_lock(engine, context.session, playlist_save::kTable, *tab->id);
        tab->locked = lock && std::holds_alternative<catalog::LockAcquired>(*lock);
    }
    if (old_id && !tab->id && tab->locked) {
        // The Filler saved empty is deleted: its lock goes with it.
        tab->locked = false;
        give_back_record_lock(engine, playlist_save::kTable, *old_id);
    }
    tab->description = description;
    tab->model.modified = false;
    for (std::string& note : after_write(engine, context, playlist_save::kTable, WriteKind::document))
        notes.push_back(std::move(note));
    return playlist_state(engine, *tab, std::nullopt, {}, std::move(notes));
}

}  // namespace nuv::engine

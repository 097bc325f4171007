// "check_files": the media files of the elements compared with the disk, one way or the
// other. The missing-files check looks up the files that the media tables of the session's
// channel name, writes each checked element's MediaExist and lists those whose files are
// missing; the unlisted report walks the media sources' folders and lists the files that no
// element of any channel names. The disk is read through site/media_on_disk, as the daily
// scheduler's check reads it, on a worker thread: the command answers later
// (core/deferred_reply.hpp). Two checks at once each run on their own worker and write
// what each found; a check whose session closes meanwhile still writes its flags, which are
// a fact of the disk and not of the session.

#include "catalog/elements/media_files.hpp"
#include "catalog/playlists_and_generation.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/answer_later.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/media_on_disk.hpp"
#include "engine/tools/commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stop_token>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nuv::engine {

namespace check_files {

// The captions of the file fields, in field order, before translation.
constexpr std::array<std::string_view, 3> kFieldCaptions = {"File", "File audio", "Radio File audio"};

// The tables whose elements the grids show and whose MediaExist the check may write.
constexpr std::array<const char*, 7> kChangedTables = {"songs",    "clips",     "commercials", "programs",
                                                       "shows",    "voiceover", "announces"};

const std::string kRule(49, '=');

std::string_view report_table_caption(std::string_view table) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kCaptions = {{
        {"songs", "Canzoni"},
        {"clips", "Clip"},
        {"commercials", "Commercial"},
        {"announces", "Annunci"},
        {"voiceover", "Voice over"},
        {"automation", "Automazioni"},
        {"programs", "Programmi"},
        {"shows", "Spettacoli"},
        {"shows_episodes", "Episodi"},
        {"compositions", "Composizioni"},
        {"manual_playlist", "Playlist manuali"},
        {"dcp", "DCP"},
        {"filters", "Filtri"},
        {"rules", "Regole"},
        {"song_packet", "Pacchetti canzoni"},
        {"artist_packet", "Pacchetti artisti"},
    }};
    for (const auto& [name, caption] : kCaptions)
        if (name == table) return caption;
    return table;
}

// A segment is shown as the programme or show it belongs to.
std::string_view display_table(const catalog::MediaFileRow& row) {
    if (row.table == "programs_segment") return "programs";
    if (row.table == "shows_episodes_segment") return "shows";
    return row.table;
}

std::int64_t shown_id(const catalog::MediaFileRow& row) {
    if (row.table == "programs_segment") return row.element;
    if (row.table == "shows_episodes_segment") return row.show_id;
    return row.id;
}

std::optional<std::string> root_of(const std::unordered_map<std::int64_t, const catalog::SourceRecord*>& sources,
                                   std::int64_t source) {
    const auto found = sources.find(source);
    if (found == sources.end()) return std::nullopt;
    return found->second->path;
}

struct MissingRecord {
    const catalog::MediaFileRow* row = nullptr;
    std::vector<MissingMediaFile> files;
};

protocol::PrintRowOut report_row(Engine& engine, const MissingRecord& record) {
    const catalog::MediaFileRow& row = *record.row;
    std::string segment;
    if (row.table == "programs_segment") {
        segment = fmt::format("{} \u2013 segmento {}", row.parent_title, row.segment);
    } else if (row.table == "shows_episodes_segment") {
        segment = fmt::format("{} \u2013 episodio {} {} \u2013 segmento {}", row.show_title, row.episode_number,
                              row.parent_title, row.segment);
    }
    std::string files;
    for (const MissingMediaFile& file : record.files) {
        if (!files.empty()) files += '\n';
        const std::string caption = tables(engine).translate(kFieldCaptions[file.field]);
        files += file.path.empty() ? fmt::format("{}: (nessun nome)", caption) : fmt::format("{}: {}", caption, file.path);
    }
    return protocol::PrintRowOut{{std::string(report_table_caption(display_table(row))),
                                  std::to_string(shown_id(row)), std::move(segment), row.title, std::move(files)},
                                 "", "", ""};
}

// One line of the report's text, after its table's head when the table changes.
void append_text(Engine& engine, const MissingRecord& record, const catalog::MediaFileRow* before, std::string& text) {
    const catalog::TablesAndChannels& names = tables(engine);
    const catalog::MediaFileRow& row = *record.row;
    if (!before || before->table != row.table) {
        if (!text.empty()) text += "\r\n";
        text += fmt::format("{}\r\n        {} : {}\r\n{}\r\n", kRule, names.translate("Table"),
                            names.table_name(display_table(row)), kRule);
    }
    text += fmt::format("  {} : {}", names.translate("ID"), shown_id(row));
    if (row.table == "programs_segment") {
        text += fmt::format("  {} : {}  {} : {}", names.translate("Segment"), row.segment,
                            names.translate("Title Segment"), row.parent_title);
    } else if (row.table == "shows_episodes_segment") {
        text += fmt::format("  {} : {}  {} : {}  {} : {}  {} : {}", names.translate("Episode Number"),
                            row.episode_number, names.translate("Segment"), row.segment,
                            names.translate("Title Shows"), row.show_title, names.translate("Title Episode"),
                            row.parent_title);
    }
    text += fmt::format("  {} : {}", names.translate("Title"), row.title);
    for (const MissingMediaFile& file : record.files)
        text += fmt::format("  {} : {}", names.translate(kFieldCaptions[file.field]), file.path);
    text += "\r\n";
}

void log_line(Engine& engine, const SessionContext& context, std::string text, std::uint8_t kind = 0) {
    const catalog::LogEntry entry{context.channel, std::move(text), kind};
    write_log_entries(engine.start.site, context.user, std::span(&entry, 1));
}

// What the lookups on disk found: the checked and the missing ids of each table, and the
// records with missing files in the catalog's order.
struct Findings {
    struct TableFlags {
        std::vector<std::int64_t> checked;
        std::vector<std::int64_t> missing;
    };
    std::map<std::string, TableFlags> flags;  // by table name, in byte order
    std::vector<MissingRecord> report;
    std::size_t checked = 0;
};

// The files of every record looked up on disk, off the engine thread.
Findings find_missing(const std::vector<catalog::MediaFileRow>& rows,
                      const std::vector<catalog::SourceRecord>& sources, const std::stop_token& stop) {
    std::unordered_map<std::int64_t, const catalog::SourceRecord*> by_id;
    for (const catalog::SourceRecord& source : sources) by_id.emplace(source.id, &source);
    Findings findings;
    MediaFiles media;
    for (const catalog::MediaFileRow& row : rows) {
        // Only when the engine stops, which then drops what was found.
        if (stop.stop_requested()) break;
        const auto source = by_id.find(row.source);
        // Sources that are not folders (streams, devices) hold no files to look for.
        if (source != by_id.end() && source->second->kind != 0) continue;
        MissingRecord record{&row, media.missing({row.f1, row.f2, row.f3}, root_of(by_id, row.source))};
        Findings::TableFlags& table = findings.flags[row.table];
        table.checked.push_back(row.id);
        ++findings.checked;
        if (record.files.empty()) continue;
        table.missing.push_back(row.id);
        findings.report.push_back(std::move(record));
    }
    return findings;
}

// The flags written, the change told and the report made, on the engine thread.
protocol::CheckFilesOut write_missing(Engine& engine, const SessionContext& context, const Findings& findings) {
    // Each table's flags are written together or not at all.
    std::vector<std::string> failures;
    for (const auto& [table, written] : findings.flags) {
        const catalog::CatalogResult<void> set =
            playlists(engine).set_media_exist(tables(engine).table_name(table), written.checked, written.missing);
        if (!set) failures.push_back(fmt::format("{}: {}", table, set.error().message()));
    }
    for (const char* table : kChangedTables) notify_table_changed(engine, table);
    log_line(engine, context, fmt::format("{} missing files found", findings.report.size()));

    protocol::CheckFilesOut out;
    out.title = "File mancanti";
    out.summary = fmt::format("{} elementi controllati, {} con file mancanti", findings.checked, findings.report.size());
    if (!failures.empty()) out.summary += fmt::format(" (MediaExist non scritto: {})", domain::join_all(failures, "; "));
    out.columns = {{"Tabella", 110, false},
                   {"ID", 70, false},
                   {"Segmento", 260, false},
                   {"Titolo", 260, false},
                   {"File mancanti", 520, false}};
    const catalog::MediaFileRow* before = nullptr;
    for (const MissingRecord& record : findings.report) {
        out.rows.push_back(report_row(engine, record));
        append_text(engine, record, before, out.text);
        before = record.row;
    }
    return out;
}

// The catalog is read first and written last on the engine thread; the lookups of the files,
// thousands on a network share, run in between on a worker while other requests are served.
EngineResult<protocol::CheckFilesOut> check_missing_files(Engine& engine, const SessionContext& context) {
    log_line(engine, context, "Checking for missing files...");
    auto listed = playlists(engine).media_file_list(context.channel);
    if (!listed) {
        log_line(engine, context,
                 fmt::format("An error occurred while checking for missing files: {}", listed.error().message()),
                 catalog::kLogKindFailure);
        return fail(CommandError::invalid(listed.error().message()));
    }
    auto rows = std::make_shared<const std::vector<catalog::MediaFileRow>>(std::move(*listed));
    auto sources = std::make_shared<const std::vector<catalog::SourceRecord>>(
        playlists(engine).sources().value_or(std::vector<catalog::SourceRecord>()));
    return answer_later<protocol::CheckFilesOut>(
        engine, [rows, sources, context](std::stop_token stop) -> LaterFinish<protocol::CheckFilesOut> {
            auto findings = std::make_shared<const Findings>(find_missing(*rows, *sources, stop));
            // The report's records point into the rows, which the finish keeps.
            return [rows, findings, context](Engine& engine) -> EngineResult<protocol::CheckFilesOut> {
                return write_missing(engine, context, *findings);
            };
        });
}

// The folders of the sources, each once, as written; a stream is no folder, and neither is a
// path that is not one of this computer's (a drive path of the desktop program's computer
// would be read relative to the server's working folder).
std::vector<std::string> source_folders(const std::vector<catalog::SourceRecord>& sources) {
    std::vector<std::string> folders;
    for (const catalog::SourceRecord& source : sources) {
        std::vector<const std::string*> paths = {&source.path};
        for (const std::string& path : source.alternate_paths) paths.push_back(&path);
        for (const std::string* path : paths) {
            if (domain::trim_white_space(*path).empty() || path->find("://") != std::string::npos) continue;
            if (std::any_of(folders.begin(), folders.end(),
                            [&](const std::string& taken) { return domain::equals_ascii_ci(taken, *path); }))
                continue;
            folders.push_back(*path);
        }
    }
    return folders;
}

// The walk of the folders and the comparison with the elements' files, off the engine thread.
protocol::CheckFilesOut report_unlisted(const std::vector<catalog::SourceRecord>& sources,
                                        const std::vector<catalog::MediaFileRow>& rows,
                                        const std::string& database, std::size_t limit,
                                        const std::stop_token& stop) {
    std::vector<std::string> found;
    std::size_t walked = 0;
    WalkEnd ended = WalkEnd::complete;
    for (const std::string& folder : source_folders(sources)) {
        std::string slashed = folder;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        if (!std::filesystem::path(slashed).is_absolute()) continue;
        ended = collect_media_files(slashed, found, limit, stop);
        ++walked;
        if (ended != WalkEnd::complete) break;
    }

    std::unordered_map<std::int64_t, const catalog::SourceRecord*> by_id;
    for (const catalog::SourceRecord& source : sources) by_id.emplace(source.id, &source);
    std::unordered_set<std::string> used;
    for (const catalog::MediaFileRow& row : rows) {
        if (stop.stop_requested()) break;
        const std::optional<std::string> root = root_of(by_id, row.source);
        for (const std::string* field : {&row.f1, &row.f2, &row.f3})
            if (!domain::trim_white_space(*field).empty())
                used.insert(media_file_key(catalog::resolve_root_path(*field, root)));
    }

    struct Unused {
        std::string lowered;
        const std::string* path;
    };
    std::vector<Unused> unused;
    for (const std::string& path : found)
        if (!used.contains(media_file_key(path))) unused.push_back({domain::to_lower_unicode(path), &path});
    std::stable_sort(unused.begin(), unused.end(), [](const Unused& a, const Unused& b) { return a.lowered < b.lowered; });
    // A file met through two spellings of one folder is listed once.
    std::vector<std::string> listed;
    for (const Unused& file : unused)
        if (listed.empty() || !domain::equals_ascii_ci(listed.back(), *file.path)) listed.push_back(*file.path);

    protocol::CheckFilesOut out;
    out.title = "File non presenti nel database";
    out.summary = fmt::format("{} file in {} cartelle, {} non usati da nessun elemento", found.size(), walked,
                              listed.size());
    if (ended == WalkEnd::limit)
        out.summary += fmt::format(" (ricerca fermata dopo {} file)",
                                   limit);
    out.columns = {{"File", 900, false}};
    for (const std::string& path : listed) out.rows.push_back(protocol::PrintRowOut{{path}, "", "", ""});
    if (!listed.empty())
        out.text = fmt::format("{}\r\n        MISSING FILE IN DATABASE : {}\r\n{}\r\n{}", kRule, database, kRule,
                               domain::join_all(listed, "\r\n"));
    return out;
}

// Nothing is written: the catalog is read first, and the walk, which may cover whole shares,
// runs on a worker while other requests are served.
EngineResult<protocol::CheckFilesOut> unlisted_files(Engine& engine) {
    auto sources = std::make_shared<const std::vector<catalog::SourceRecord>>(
        playlists(engine).sources().value_or(std::vector<catalog::SourceRecord>()));
    auto rows = std::make_shared<const std::vector<catalog::MediaFileRow>>(
        NUV_TRY(playlists(engine).media_file_list(std::nullopt)));
    std::string database = tables(engine).database_name();
    const std::size_t limit = engine.start.media_walk_limit;
    return answer_later<protocol::CheckFilesOut>(
        engine, [sources, rows, database, limit](std::stop_token stop) -> LaterFinish<protocol::CheckFilesOut> {
            auto out = std::make_shared<protocol::CheckFilesOut>(report_unlisted(*sources, *rows, database, limit, stop));
            return [out](Engine&) -> EngineResult<protocol::CheckFilesOut> { return std::move(*out); };
        });
}

}  // namespace check_files

EngineResult<protocol::CheckFilesOut> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CheckFiles& command) {
    if (!can_check_files(engine, context)) return fail(CommandError::invalid("controllo dei file non permesso"));
    if (command.unlisted) return check_files::unlisted_files(engine);
    return check_files::check_missing_files(engine, context);
}

}  // namespace nuv::engine

// "check_files": the media files of the elements compared with the disk, one way or the
// other. The missing-files check looks up the files that the media tables of the session's
// channel name, writes each checked element's MediaExist and lists those whose files are
// missing; the unlisted report walks the media sources' folders and lists the files that no
// element of any channel names. The disk is read through site/media_on_disk, as the daily
// scheduler's check reads it. The command answers later (core/deferred_reply.hpp): the
// catalog is read, a page of records a turn, and written, a chunk of flags a turn, on the
// engine thread, the disk on a worker thread, and other requests are served between them.
// A session runs one check at a time; two sessions' checks run side by side and each
// writes what it found; a check whose session closes meanwhile still writes its flags,
// which are a fact of the disk and not of the session.

#include "catalog/daily_playlists.hpp"
#include "catalog/elements/media_paths.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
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
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nuv::engine {

namespace check_files {
namespace {

using Out = protocol::CheckFilesOut;
using MediaRows = std::vector<catalog::MediaFileRow>;

// The most ids of one table a write of the flags takes.
constexpr std::size_t kFlagChunk = 2000;

// The captions of the file fields, in field order, before translation.
constexpr std::array<std::string_view, 3> kFieldCaptions = {"File", "File audio", "Radio File audio"};

const std::string kRule(49, '=');

// The menu's caption of a table, its name for a table the menu does not list.
std::string_view report_table_caption(catalog::TableRef table) {
    return !table->caption.empty() ? table->caption : table.name();
}

// A segment is shown as the programme or show it belongs to.
catalog::TableRef display_table(const catalog::MediaFileRow& row) {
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

// The words of the report in the user's language and the SQL names of the tables it shows,
// read from the catalog on the engine thread before the lookups, so that the report is
// written on the worker.
struct ReportWords {
    std::array<std::string, 3> captions;  // of the file fields, in field order
    std::string table, id, segment, title_segment, episode_number, title_shows, title_episode, title;
    std::map<std::string, std::string, std::less<>> table_names;  // by display table
};

ReportWords report_words(Engine& engine) {
    const catalog::TablesAndChannels& names = tables(engine);
    ReportWords words;
    for (std::size_t field = 0; field < kFieldCaptions.size(); ++field)
        words.captions[field] = names.translate(kFieldCaptions[field]);
    words.table = names.translate("Table");
    words.id = names.translate("ID");
    words.segment = names.translate("Segment");
    words.title_segment = names.translate("Title Segment");
    words.episode_number = names.translate("Episode Number");
    words.title_shows = names.translate("Title Shows");
    words.title_episode = names.translate("Title Episode");
    words.title = names.translate("Title");
    // The display tables are the tables whose grids show the flags.
    for (const catalog::TableTraits& row : catalog::all_table_traits())
        if (row.has(catalog::TableTrait::MediaFlags)) words.table_names.emplace(row.name, names.table_name(row.name));
    return words;
}

protocol::PrintRowOut report_row(const ReportWords& words, const MissingRecord& record) {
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
        const std::string& caption = words.captions[file.field];
        files += file.path.empty() ? fmt::format("{}: (nessun nome)", caption) : fmt::format("{}: {}", caption, file.path);
    }
    return protocol::PrintRowOut{{std::string(report_table_caption(display_table(row))),
                                  std::to_string(shown_id(row)), std::move(segment), row.title, std::move(files)},
                                 "", "", ""};
}

// One line of the report's text, after its table's head when the table changes.
void append_text(const ReportWords& words, const MissingRecord& record, const catalog::MediaFileRow* before,
                 std::string& text) {
    const catalog::MediaFileRow& row = *record.row;
    if (!before || before->table != row.table) {
        if (!text.empty()) text += "\r\n";
        const auto name = words.table_names.find(display_table(row).name());
        text += fmt::format("{}\r\n        {} : {}\r\n{}\r\n", kRule, words.table,
                            name != words.table_names.end() ? name->second : std::string(display_table(row).name()), kRule);
    }
    text += fmt::format("  {} : {}", words.id, shown_id(row));
    if (row.table == "programs_segment") {
        text += fmt::format("  {} : {}  {} : {}", words.segment, row.segment, words.title_segment, row.parent_title);
    } else if (row.table == "shows_episodes_segment") {
        text += fmt::format("  {} : {}  {} : {}  {} : {}  {} : {}", words.episode_number, row.episode_number,
                            words.segment, row.segment, words.title_shows, row.show_title, words.title_episode,
                            row.parent_title);
    }
    text += fmt::format("  {} : {}", words.title, row.title);
    for (const MissingMediaFile& file : record.files)
        text += fmt::format("  {} : {}", words.captions[file.field], file.path);
    text += "\r\n";
}

void log_line(Engine& engine, const SessionContext& context, std::string text, std::uint8_t kind = 0) {
    const catalog::LogEntry entry{context.channel, std::move(text), kind};
    write_log_entries(engine.start.site, context.user, std::span(&entry, 1));
}

// The check's end, whatever it gives: the session may start another one.
Later<Out> done(Engine& engine, const SessionContext& context, EngineResult<Out> result) {
    engine.checking_files.erase(context.session.value_or(""));
    return result;
}

// The media records, read a page per turn of the engine thread.
struct ListReading {
    std::optional<std::string> channel;  // none: every channel's
    catalog::MediaFileCursor cursor;
    std::vector<catalog::MediaFileRow> rows;
};
using ListRead =
    std::function<Later<Out>(Engine& engine, catalog::CatalogResult<std::shared_ptr<const MediaRows>> rows)>;

// Reads the next page; while pages remain, the page after it on the next turn; at the list's
// end (or its failure) `then`.
Later<Out> read_list(Engine& engine, std::shared_ptr<ListReading> reading, ListRead then) {
    auto page = daily_playlists(engine).media_file_page(reading->channel, reading->cursor, engine.start.media_list_page);
    if (!page) return then(engine, fail(std::move(page).error()));
    reading->rows.insert(reading->rows.end(), std::make_move_iterator(page->rows.begin()),
                         std::make_move_iterator(page->rows.end()));
    if (page->next) {
        reading->cursor = std::move(*page->next);
        return LaterTurn<Out>([reading, then](Engine& engine) { return read_list(engine, reading, then); });
    }
    return then(engine, std::make_shared<const MediaRows>(std::move(reading->rows)));
}

// What the lookups on disk found: the checked and the missing ids of each table, and the
// report of the records with missing files in the catalog's order, all but its summary.
struct Findings {
    struct TableFlags {
        std::vector<std::int64_t> checked;  // in the order met
        std::unordered_set<std::int64_t> missing;
    };
    std::map<std::string, TableFlags> flags;  // by table name, in byte order
    std::size_t checked = 0;
    std::size_t missing = 0;
    Out report;
};

// The files of every record looked up on disk and the report written, off the engine thread.
Findings find_missing(const MediaRows& rows, const std::vector<catalog::SourceRecord>& sources,
                      const ReportWords& words, const std::stop_token& stop) {
    std::unordered_map<std::int64_t, const catalog::SourceRecord*> by_id;
    for (const catalog::SourceRecord& source : sources) by_id.emplace(source.id, &source);
    Findings findings;
    std::vector<MissingRecord> report;
    // A record whose file name changed while the list was read page by page may have come
    // twice: it is checked once.
    std::map<std::string, std::unordered_set<std::int64_t>, std::less<>> seen;
    MediaFiles media;
    for (const catalog::MediaFileRow& row : rows) {
        // Only when the engine stops, which then drops what was found.
        if (stop.stop_requested()) break;
        const auto source = by_id.find(row.source);
        // Sources that are not folders (streams, devices) hold no files to look for.
        if (source != by_id.end() && source->second->kind != 0) continue;
        if (!seen[std::string(row.table.name())].insert(row.id).second) continue;
        MissingRecord record{&row, media.missing({row.f1, row.f2, row.f3}, root_of(by_id, row.source))};
        Findings::TableFlags& table = findings.flags[std::string(row.table.name())];
        table.checked.push_back(row.id);
        ++findings.checked;
        if (record.files.empty()) continue;
        table.missing.insert(row.id);
        report.push_back(std::move(record));
    }

    findings.missing = report.size();
    Out& out = findings.report;
    out.title = "File mancanti";
    out.columns = {{"Tabella", 110, false},
                   {"ID", 70, false},
                   {"Segmento", 260, false},
                   {"Titolo", 260, false},
                   {"File mancanti", 520, false}};
    const catalog::MediaFileRow* before = nullptr;
    for (const MissingRecord& record : report) {
        out.rows.push_back(report_row(words, record));
        append_text(words, record, before, out.text);
        before = record.row;
    }
    return findings;
}

// The flags of what was found, written a chunk per turn of the engine thread.
struct FlagWriting {
    SessionContext context;
    std::shared_ptr<Findings> findings;
    std::map<std::string, Findings::TableFlags>::const_iterator table;
    std::size_t written = 0;  // of the table's checked ids
    std::vector<std::string> failures;
};

// The change told, the count logged and the report answered.
Later<Out> report_missing(Engine& engine, FlagWriting& writing) {
    after_media_flags_write(engine, writing.context);
    Findings& findings = *writing.findings;
    log_line(engine, writing.context, fmt::format("{} missing files found", findings.missing));
    Out out = std::move(findings.report);
    out.summary = fmt::format("{}, {} con file mancanti",
                              domain::counted(findings.checked, "{n} elemento controllato", "{n} elementi controllati"),
                              findings.missing);
    if (!writing.failures.empty())
        out.summary += fmt::format(" (MediaExist non scritto: {})", domain::join_all(writing.failures, "; "));
    return done(engine, writing.context, std::move(out));
}

// Writes the next chunk of at most 2,000 ids of a table, each its own transaction: the flag
// is a fact of the disk that every check writes anew, so chunks written before a failure
// stay written. A failing chunk is told in the summary, and the table's later chunks are
// not written: nothing is reported written that was not.
Later<Out> write_flags(Engine& engine, std::shared_ptr<FlagWriting> writing) {
    if (writing->table == writing->findings->flags.cend()) return report_missing(engine, *writing);
    const auto& [table, flags] = *writing->table;
    const std::span<const std::int64_t> chunk =
        std::span(flags.checked).subspan(writing->written, std::min(kFlagChunk, flags.checked.size() - writing->written));
    std::vector<std::int64_t> missing;
    for (const std::int64_t id : chunk)
        if (flags.missing.contains(id)) missing.push_back(id);
    const catalog::CatalogResult<void> set =
        daily_playlists(engine).set_media_exist(tables(engine).table_name(table), chunk, missing);
    writing->written += chunk.size();
    if (!set) writing->failures.push_back(fmt::format("{}: {}", table, set.error().message()));
    if (!set || writing->written == flags.checked.size()) {
        ++writing->table;
        writing->written = 0;
    }
    if (writing->table == writing->findings->flags.cend()) return report_missing(engine, *writing);
    return LaterTurn<Out>([writing](Engine& engine) { return write_flags(engine, writing); });
}

// The catalog is read first and written last on the engine thread, a page or a chunk a
// turn; the lookups of the files, thousands on a network share, run in between on a worker.
Later<Out> check_missing_files(Engine& engine, const SessionContext& context) {
    log_line(engine, context, "Checking for missing files...");
    auto sources = std::make_shared<const std::vector<catalog::SourceRecord>>(
        daily_playlists(engine).sources().value_or(std::vector<catalog::SourceRecord>()));
    auto words = std::make_shared<const ReportWords>(report_words(engine));
    auto listed = [context, sources, words](Engine& engine,
                                            catalog::CatalogResult<std::shared_ptr<const MediaRows>> rows) -> Later<Out> {
        if (!rows) {
            log_line(engine, context,
                     fmt::format("An error occurred while checking for missing files: {}", rows.error().message()),
                     catalog::kLogKindFailure);
            return done(engine, context, fail(CommandError::invalid(rows.error().message())));
        }
        return LaterWork<Out>([context, sources, words, rows = *rows](std::stop_token stop) -> LaterTurn<Out> {
            auto findings = std::make_shared<Findings>(find_missing(*rows, *sources, *words, stop));
            return [context, findings](Engine& engine) {
                auto writing = std::make_shared<FlagWriting>(
                    FlagWriting{context, findings, findings->flags.cbegin(), 0, {}});
                return write_flags(engine, writing);
            };
        });
    };
    return read_list(engine, std::make_shared<ListReading>(ListReading{context.channel, {}, {}}), listed);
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
    out.summary = fmt::format("{} file in {}, {}", found.size(), domain::counted(walked, "{n} cartella", "{n} cartelle"),
                              domain::counted(listed.size(), "{n} non usato da nessun elemento",
                                              "{n} non usati da nessun elemento"));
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

// Nothing is written: the catalog is read first, a page a turn, and the walk, which may
// cover whole shares, runs on a worker while other requests are served.
Later<Out> unlisted_files(Engine& engine, const SessionContext& context) {
    auto sources = std::make_shared<const std::vector<catalog::SourceRecord>>(
        daily_playlists(engine).sources().value_or(std::vector<catalog::SourceRecord>()));
    std::string database = tables(engine).database_name();
    const std::size_t limit = engine.start.media_walk_limit;
    auto listed = [context, sources, database, limit](
                      Engine& engine, catalog::CatalogResult<std::shared_ptr<const MediaRows>> rows) -> Later<Out> {
        if (!rows) return done(engine, context, fail(CommandError::invalid(rows.error().message())));
        return LaterWork<Out>([context, sources, database, limit, rows = *rows](std::stop_token stop) -> LaterTurn<Out> {
            auto out = std::make_shared<Out>(report_unlisted(*sources, *rows, database, limit, stop));
            return [context, out](Engine& engine) { return done(engine, context, std::move(*out)); };
        });
    };
    return read_list(engine, std::make_shared<ListReading>(ListReading{std::nullopt, {}, {}}), listed);
}

}  // namespace

}  // namespace check_files

EngineResult<protocol::CheckFilesOut> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CheckFiles& command) {
    if (!can_check_files(engine, context)) return fail(CommandError::invalid("controllo dei file non permesso"));
    // A second check of the session would read and look up everything again beside the
    // first, and a client that sends the command again and again would pile up workers.
    if (!engine.checking_files.insert(context.session.value_or("")).second)
        return fail(CommandError::invalid("controllo dei file già in corso"));
    return answer_later(engine, command.unlisted ? check_files::unlisted_files(engine, context)
                                                 : check_files::check_missing_files(engine, context));
}

}  // namespace nuv::engine

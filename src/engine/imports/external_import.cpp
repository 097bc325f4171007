#include "engine/imports/external_import.hpp"

#include "catalog/catalog_error.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/extdata/field_maps.hpp"
#include "catalog/extdata/row_import.hpp"
#include "catalog/imports_and_external_data.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "db/vbcompat.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "domain/windows1252.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/answer_later.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/sessions.hpp"
#include "engine/imports/external_export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <stop_token>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace external_import {
namespace {

namespace fs = std::filesystem;
namespace extdata = catalog::extdata;
using protocol::ImportOutcome;

constexpr std::string_view kImportKey = "MENU-TOOLS-IMPORT-MEDIA";
constexpr std::string_view kNoSource =
    "il canale non ha la cartella dei dati esterni né ImportDAT.txt, o l'utente non può importare";
constexpr std::string_view kMusicMasterName = "MMSONG.TXT";
// The look-up of a source's keys did not run (the engine stopped while the files were read).
constexpr std::string_view kNotLookedUp = "ricerca dei codici interrotta";
// A slice writes rows for at most this long and then asks for the next turn at once (behind
// the requests that wait): the job goes on without waiting for the tick, and every other
// client is answered within some tens of milliseconds while thousands of rows are written. A
// request may wait behind two slices (the job's own turn, then the importer's status, which
// polls the job too), so a slice stays well under half of that.
constexpr auto kSliceLimit = std::chrono::milliseconds(10);
// A record file is a few hundred bytes and MMSONG.TXT a line per song: far larger files are
// none of them.
constexpr std::uint64_t kMaxTextBytes = 64 * 1024 * 1024;

// The words of each source, by ExternalSource.
struct SourceWords {
    std::string_view step;   // log lines
    std::string_view label;  // status lines
    catalog::TableRef table;
    std::string_view kind;   // section names and the Folder key
};
constexpr std::array<SourceWords, 3> kSources = {{
    {"Import External Data", "Canzoni", "songs", "Song"},
    {"Import External Data NOSONGS", "Clip", "clips", "Clip"},
    {"Import External Data MUSIC MASTER", "MusicMaster", "songs", ""},
}};

const SourceWords& words(ExternalSource source) { return kSources[static_cast<std::size_t>(source)]; }

std::string with_slashes(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '\\', '/');
    return out;
}

std::string_view last_component(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool is_song_file_name(std::string_view name) {
    const std::string upper = domain::ascii_upper(name);
    return upper.starts_with("SONG-") || upper.starts_with("CANFONTI-");
}

// The folder of a kind: the definition's [Folder] entry when it has one (even empty), else the
// channel's data folder.
std::string kind_folder(const ExternalDefinition& definition, std::string_view kind) {
    if (definition.doc)
        if (const auto entry = definition.doc->get("Folder", kind)) return std::string(*entry);
    return definition.data_folder;
}

std::string musicmaster_path(const ExternalDefinition& definition) {
    return definition.data_folder.empty() ? std::string() : ext::join_folder(definition.data_folder, kMusicMasterName);
}

// Whether the user's rights let them write: the import's menu key and the tables it writes,
// songs and clips. Read-only is no right to change the catalog.
bool may_import(const Engine& engine, const SessionContext& context) {
    if (!context.user) return true;
    return user_access(engine, *context.user, context.channel, kImportKey) == Access::Full &&
           std::ranges::all_of(kSources, [&](const SourceWords& source) {
               return has_right(engine, context, source.table) == Access::Full;
           });
}

// One read record file, before it is matched.
struct ExternalFile {
    std::optional<std::int64_t> track;
    std::string path;
    std::string text;
    std::string code;
    std::string prefix;
};

// The rows that hold the keys' codes, by code with ASCII letters folded (which decides whether
// a key is there) and by the code asked (the rows an update writes), so that thousands of
// files are matched without a scan of every row for each.
class ExistingKeys {
public:
    explicit ExistingKeys(const std::vector<extdata::KeyRow>& rows) {
        for (const extdata::KeyRow& row : rows) {
            tracks_[domain::ascii_lower(row.code)].push_back(row.track);
            rows_[row.key].emplace_back(row.id, row.track.value_or(0));
        }
    }
    // Whether a row has the code and, when `by_track`, the same track (present); otherwise
    // (clips) a row of the code without a track.
    bool matches(std::string_view code, std::optional<std::int64_t> track, bool by_track) const {
        const auto found = tracks_.find(domain::ascii_lower(code));
        if (found == tracks_.end()) return false;
        return std::ranges::any_of(found->second, [&](const std::optional<std::int64_t>& known) {
            return by_track ? known.has_value() && known == track : !known.has_value();
        });
    }
    // MusicMaster asks by code alone.
    bool has_code(std::string_view code) const { return tracks_.contains(domain::ascii_lower(code)); }
    // The rows an update of the key may write, in ID order: those of the code asked and, with
    // a track, of that track. The write checks each against the key again.
    std::vector<std::int64_t> ids(const std::string& code, std::optional<std::int64_t> track) const {
        std::vector<std::int64_t> found;
        if (const auto rows = rows_.find(code); rows != rows_.end())
            for (const auto& [id, row_track] : rows->second)
                if (!track || row_track == *track) found.push_back(id);
        std::ranges::sort(found);
        found.erase(std::ranges::unique(found).begin(), found.end());
        return found;
    }

private:
    std::unordered_map<std::string, std::vector<std::optional<std::int64_t>>> tracks_;
    std::unordered_map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>> rows_;  // ID, track
};

// One source of the command: what the worker read of it, then what the engine's turns made
// of it. Its lines stay with it, so that the job shows them source by source.
struct SourceRead {
    std::vector<protocol::ImportLine> lines;
    std::vector<extdata::TableColumn> columns;
    std::optional<std::string> column_error;  // the table's columns could not be read
    std::optional<std::string> error;         // ends the source before its keys are asked
    extdata::FieldMap insert_map;
    extdata::FieldMap update_map;
    std::vector<ExternalFile> files;                // songs, clips
    std::vector<extdata::MusicMasterLine> records;  // MusicMaster
    std::string path;                               // MMSONG.TXT, once read
    std::string row_channel;
    // The rows with the files' or records' codes, looked up on the worker; the error of the
    // look-up ends the source in its first turn.
    std::optional<ExistingKeys> known;
    std::optional<std::string> lookup_error;
    std::size_t asked = 0;  // files or records whose rows were mapped
    bool started = false;

    void line(std::string file, ImportOutcome outcome, std::string text) {
        lines.push_back({std::move(file), outcome, std::move(text), std::nullopt});
    }
};

// The command's work from its checks to the job: the files are read and their keys looked up
// on a worker with a connection of its own (the tables have no index on their codes, so each
// batch of keys is a pass over the table), and their rows mapped in short turns of the engine
// thread, so that thousands of record files keep no other client waiting.
struct ImportRun {
    SessionContext context;
    ExternalDefinition definition;
    domain::DateTime now;
    std::array<SourceRead, 3> sources;
    // The look-ups of songs (and MusicMaster) and of clips, made on the engine thread.
    std::optional<catalog::CatalogResult<extdata::KeyReader>> song_keys;
    std::optional<catalog::CatalogResult<extdata::KeyReader>> clip_keys;
    std::size_t current = 0;  // the source whose rows the turns map now
    ExternalJobState state;
};

// Files or records mapped to rows per turn of the engine thread.
constexpr std::size_t kKeysPerTurn = 200;

const config::IniDoc* doc_of(const ExternalDefinition& definition) {
    return definition.doc ? &*definition.doc : nullptr;
}

// Songs or clips, on the worker: the record files listed and read, with their codes.
void read_records(ImportRun& run, ExternalSource source, const std::stop_token& stop) {
    const bool clips = source == ExternalSource::Clips;
    const SourceWords& kind = words(source);
    SourceRead& read = run.sources[static_cast<std::size_t>(source)];
    const config::IniDoc* doc = doc_of(run.definition);
    const std::string folder = kind_folder(run.definition, kind.kind);
    ext::DataFiles listed = ext::list_data_files(folder, clips);
    if (listed.refusal) return read.line(folder, ImportOutcome::Failed, std::move(*listed.refusal));
    const std::vector<std::string>& files = listed.paths;
    if (files.empty()) return;
    if (read.column_error) {
        read.error = read.column_error;
        return;
    }
    read.insert_map = extdata::archive_field_map(doc, fmt::format("{} INS", kind.kind), run.definition.radio).map;
    read.update_map = extdata::archive_field_map(doc, fmt::format("{} UPD", kind.kind), run.definition.radio).map;
    if (read.insert_map.empty() && read.update_map.empty())
        return read.line(folder, ImportOutcome::Listed,
                         fmt::format("{} file: ImportDAT.txt non ha le sezioni [{} INS] e [{} UPD], niente da importare",
                                     files.size(), kind.kind, kind.kind));
    const std::string code_field = extdata::source_of(read.insert_map, read.update_map, "Code");
    const std::string track_field = extdata::source_of(read.insert_map, read.update_map, "Track");

    for (const std::string& path : files) {
        if (stop.stop_requested()) return;
        auto text = ext::read_text_file(path);
        if (!text) {
            read.line(path, ImportOutcome::Failed, text.error());
            continue;
        }
        if (text->ends_with("\r\n")) text->resize(text->size() - 2);
        ExternalFile file{std::nullopt, path, std::move(*text), {}, {}};
        if (clips) {
            const std::string_view name = last_component(path);
            const auto parts = config::split_extension(name);
            auto [prefix, code] = extdata::split_code(parts ? parts->first : name, !code_field.empty());
            file.prefix = std::move(prefix);
            file.code = std::move(code);
        } else {
            file.track = track_field.empty() ? 0 : db::vbcompat::truncated_val(extdata::section_text(file.text, track_field));
            file.code = extdata::section_text(file.text, code_field);
        }
        if (file.code.empty()) {
            read.line(path, ImportOutcome::Skipped, fmt::format("senza codice (campo {})", code_field));
            continue;
        }
        read.files.push_back(std::move(file));
    }
}

// MMSONG.TXT, on the worker: its lines, a code once (the first line of it).
void read_musicmaster(ImportRun& run) {
    SourceRead& read = run.sources[static_cast<std::size_t>(ExternalSource::MusicMaster)];
    const std::string path = musicmaster_path(run.definition);
    if (path.empty()) return;
    const Result<bool, std::string> found = ext::data_file_found(path);
    if (found && !*found) return;
    auto text = found ? ext::read_text_file(path) : Result<std::string, std::string>(fail(found.error()));
    if (!text) {
        read.error = text.error();
        return;
    }
    if (read.column_error) {
        read.error = read.column_error;
        return;
    }
    std::unordered_set<std::string> codes;  // ASCII letters folded
    for (std::string_view piece : domain::split_all(*text, '\n')) {
        while (piece.ends_with('\r')) piece.remove_suffix(1);
        if (piece.empty()) continue;
        std::optional<extdata::MusicMasterLine> record = extdata::read_musicmaster_line(piece, read.columns, run.now);
        if (record && codes.insert(domain::ascii_lower(record->code)).second) read.records.push_back(std::move(*record));
    }
    read.path = path;
}

// The rows with the source's codes, on the worker: one look-up for all of its files or
// records, matched in memory by the turns.
void look_up_keys(SourceRead& read, ExternalSource source,
                  const std::optional<catalog::CatalogResult<extdata::KeyReader>>& reader, const std::stop_token& stop) {
    const bool musicmaster = source == ExternalSource::MusicMaster;
    if (read.error || (musicmaster ? read.records.empty() : read.files.empty())) return;
    if (stop.stop_requested()) return;
    if (!reader) return;
    if (!*reader) {
        read.lookup_error = reader->error().message();
        return;
    }
    std::vector<extdata::CodeTrack> keys;
    if (musicmaster) {
        keys.reserve(read.records.size());
        for (const extdata::MusicMasterLine& record : read.records) keys.push_back({record.code, std::nullopt});
    } else {
        keys.reserve(read.files.size());
        for (const ExternalFile& file : read.files) keys.push_back({file.code, file.track});
    }
    auto rows = (**reader)(keys);
    if (!rows) {
        read.lookup_error = rows.error().message();
        return;
    }
    read.known.emplace(*rows);
}

// A source that cannot go on: logged with its step name, shown with its label.
void step_error(Engine& engine, ImportRun& run, ExternalSource source, std::string_view message) {
    job_log(engine, run.context, catalog::kLogKindFailure, fmt::format("{}: {}", words(source).step, message));
    run.sources[static_cast<std::size_t>(source)].line("", ImportOutcome::Failed,
                                                       fmt::format("{}: {}", words(source).label, message));
}

// The rows of record files whose keys the catalog answered: an update of the element with
// the file's key, or a new element, each through its map.
void map_records(Engine& engine, ImportRun& run, ExternalSource source, std::size_t from, std::size_t to,
                 const ExistingKeys& known) {
    const bool clips = source == ExternalSource::Clips;
    SourceRead& read = run.sources[static_cast<std::size_t>(source)];
    const config::IniDoc* doc = doc_of(run.definition);
    const std::vector<std::string> artist_names = {"songs_artist", tables(engine).table_name("songs_artist")};
    for (std::size_t i = from; i < to; ++i) {
        ExternalFile& file = read.files[i];
        const bool update = known.matches(file.code, clips ? std::nullopt : file.track, !clips);
        const std::string_view operation = update ? "UPD" : "INS";
        std::optional<extdata::FieldMap> own = extdata::prefix_field_map(doc, file.prefix, operation, run.definition.radio);
        const extdata::FieldMap& map = own ? *own : update ? read.update_map : read.insert_map;
        if (map.empty()) {
            read.line(file.path, ImportOutcome::Skipped,
                      fmt::format("{}: ImportDAT.txt non ha i campi per {}", file.code, update ? "modificare" : "inserire"));
            continue;
        }
        const extdata::ExternalRowContext row_context{read.row_channel, file.code, file.prefix, random_hex_id(),
                                                      file.track.value_or(0), run.now};
        const extdata::FieldMap completed = extdata::expand_now(map, clips, !update, row_context);
        extdata::ExternalRowValues values =
            extdata::import_rows(clips, doc, file.text, completed, read.columns, artist_names, run.now);
        run.state.rows.push_back(ExternalRow{file.track, file.path, file.code, read.row_channel, std::move(values.values),
                                             std::move(values.messages), std::move(values.artists),
                                             update ? known.ids(file.code, file.track) : std::vector<std::int64_t>{},
                                             true, !update, source});
        file.text.clear();
        file.text.shrink_to_fit();
    }
}

// MusicMaster's codes that the channel's songs have become updates; it never inserts.
void map_musicmaster(ImportRun& run, std::size_t from, std::size_t to, const ExistingKeys& known) {
    SourceRead& read = run.sources[static_cast<std::size_t>(ExternalSource::MusicMaster)];
    for (std::size_t i = from; i < to; ++i) {
        extdata::MusicMasterLine& record = read.records[i];
        if (!known.has_code(record.code)) {
            read.line(record.code, ImportOutcome::Skipped,
                      "MusicMaster: nessuna canzone del canale con questo codice (non aggiunge)");
            continue;
        }
        run.state.rows.push_back(ExternalRow{std::nullopt, read.path, record.code, read.row_channel,
                                             std::move(record.values), {}, std::nullopt,
                                             known.ids(record.code, std::nullopt), false, false,
                                             ExternalSource::MusicMaster});
    }
}

std::string row_label(const ExternalRow& row) {
    if (row.track && *row.track > 0) return fmt::format("{} traccia {}", row.code, *row.track);
    return row.code;
}

// Writes one row and reports it.
void write_row(Engine& engine, ImportJob& job, ExternalJobState& state, const std::string& computer) {
    const ExternalRow& row = state.rows[state.next++];
    job.status.current = row.code;
    ExternalCounts& counts = state.counts[static_cast<std::size_t>(row.source)];
    (row.insert ? counts.inserts_tried : counts.updates_tried) += 1;
    const std::string_view action = row.insert ? "ELEMENT INSERT" : "ELEMENT MODIFY";
    const std::string label = row_label(row);
    const bool musicmaster = row.source == ExternalSource::MusicMaster;

    extdata::ExternalRowWrite request(words(row.source).table);
    if (!musicmaster) request.track = row.track;
    request.code = row.code;
    request.channel = row.channel;
    request.values = row.values;
    request.artists = row.artists;
    request.computer = computer;
    request.insert = row.insert;
    if (!row.insert) request.ids = row.ids;
    const auto written = imports(engine).write_external_rows(request);
    if (!written || written->ids.empty()) {
        if (musicmaster) state.musicmaster_failed = true;
        if (!written) {
            job_log(engine, job.context, 3, fmt::format("{} ERROR : {}\n{}", action, label, written.error().message()));
            return job.push_line(label, ImportOutcome::Failed, fmt::format("{}: {}", label, written.error().message()));
        }
        job_log(engine, job.context, 3, fmt::format("{} ERROR : {}", action, written->statement));
        return job.push_line(label, ImportOutcome::Failed,
                             fmt::format("{}: nessuna riga del canale {} con questa chiave", label, row.channel));
    }
    job_log(engine, job.context, 3, fmt::format("{} : {}", action, written->statement));
    (row.insert ? counts.inserts_written : counts.updates_written) += 1;

    std::vector<std::string> messages = row.warnings;
    // Only a written row's file leaves: the file of a row that failed is read again next time.
    if (row.move_file)
        if (std::optional<std::string> moved = move_to_backup(row.file)) messages.push_back(std::move(*moved));
    std::string text = fmt::format("{} {} ({}){}", row.insert ? "nuovo" : "modificato", label, words(row.source).label,
                                   written->ids.size() > 1 ? fmt::format(", {} righe", written->ids.size()) : "");
    for (const std::string& message : messages) text += "; " + message;
    const std::int64_t first = written->ids.front();
    job.push_line(label, row.insert ? ImportOutcome::Inserted : ImportOutcome::Overwritten, std::move(text), first);
    if (row.insert && row.source == ExternalSource::Songs && !job.status.first_id) job.status.first_id = first;
}

// MMSONG.TXT goes once every row of it was written; otherwise it stays for the next import.
void settle_musicmaster(Engine& engine, ImportJob& job, const ExternalJobState& state) {
    if (!state.musicmaster_file) return;
    const std::string& path = *state.musicmaster_file;
    if (job.cancelled() || state.musicmaster_failed) {
        job_log(engine, job.context, catalog::kLogKindFailure,
                fmt::format("{}: non cancellato, righe non scritte", path));
        return job.push_line(path, ImportOutcome::Listed,
                             "MusicMaster: il file resta, righe non scritte (si rilegge alla prossima importazione)");
    }
    // Removed beneath its folder held open: a link planted on its way removes nothing else.
    const auto removed = [&]() -> config::ConfigResult<void> {
        const auto place = config::split_folder_and_name(with_slashes(path));
        if (!place) return fail(config::ConfigError::io(EINVAL));
        auto folder = config::OpenFolder::open_named(place->first);
        if (!folder) return fail(std::move(folder).error());
        return folder->remove(place->second);
    }();
    if (!removed)
        return job_log(engine, job.context, catalog::kLogKindFailure, fmt::format("{}: {}", path, removed.error().message()));
    job.push_line(path, ImportOutcome::Listed, "MusicMaster: cancellato dopo la scrittura delle righe");
}

void finish(Engine& engine, ImportJob& job, ExternalJobState& state) {
    settle_musicmaster(engine, job, state);
    for (std::size_t source = 0; source < kSources.size(); ++source) {
        const ExternalCounts& counts = state.counts[source];
        const bool none = counts.inserts_tried == 0 && counts.updates_tried == 0;
        const std::string english =
            none ? "Nothing to add or update"
                 : fmt::format("Added : {} / {}      Modified : {} / {}", counts.inserts_written, counts.inserts_tried,
                               counts.updates_written, counts.updates_tried);
        const std::string italian =
            none ? "niente da aggiungere o modificare"
                 : fmt::format("aggiunti {} di {}, modificati {} di {}", counts.inserts_written, counts.inserts_tried,
                               counts.updates_written, counts.updates_tried);
        job_log(engine, job.context, 3, fmt::format("{} : {}", kSources[source].step, english));
        job_log(engine, job.context, 3, fmt::format("End {}", kSources[source].step));
        job.push_line("", ImportOutcome::Listed, fmt::format("{}: {}", kSources[source].label, italian));
    }
    job.status.running = false;
    job.status.current.clear();
    job.status.cancelled = job.cancelled();
    // A table some source wrote rows to owes what follows its writes; the others are only
    // announced.
    std::vector<std::pair<catalog::TableRef, bool>> tables;  // each once, with whether it was written
    for (std::size_t source = 0; source < kSources.size(); ++source) {
        const bool wrote = state.counts[source].inserts_written + state.counts[source].updates_written > 0;
        const auto found = std::ranges::find(tables, kSources[source].table, &std::pair<catalog::TableRef, bool>::first);
        if (found == tables.end()) tables.emplace_back(kSources[source].table, wrote);
        else found->second = found->second || wrote;
    }
    for (const auto& [table, written] : tables) {
        job.push_messages(after_write(engine, job.context, table, written ? WriteKind::import : WriteKind::announce));
    }
}

// The job with the prepared rows and the lines of the three sources, in their order.
EngineResult<protocol::ImportStatus> start_job(Engine& engine, ImportRun& run) {
    // Another import may have taken the slot while the files were read.
    NUV_TRY(check_no_running_job(engine));
    auto job = std::make_shared<ImportJob>(catalog::TableRef("songs"));
    job->context = run.context;
    job->status.table = "songs";
    for (const SourceRead& read : run.sources)
        for (const protocol::ImportLine& line : read.lines)
            if (line.outcome != ImportOutcome::Listed) ++job->status.total;
    job->status.total += run.state.rows.size();
    for (SourceRead& read : run.sources)
        for (protocol::ImportLine& line : read.lines)
            job->push_line(std::move(line.file), line.outcome, std::move(line.text));
    job->external = std::make_shared<ExternalJobState>(std::move(run.state));
    start_import_job(engine, std::move(job));
    return import_status_of(*engine.import_job);
}

// One turn: the rows of the next (at most) kKeysPerTurn files or codes of the current source
// mapped with what the worker found of their keys; the next turn goes on, the last starts the
// job.
Later<protocol::ImportStatus> ask_keys(Engine& engine, std::shared_ptr<ImportRun> run) {
    using Out = protocol::ImportStatus;
    while (run->current < run->sources.size()) {
        const auto source = static_cast<ExternalSource>(run->current);
        const bool musicmaster = source == ExternalSource::MusicMaster;
        SourceRead& read = run->sources[run->current];
        if (!read.started) {
            read.started = true;
            job_log(engine, run->context, 3, fmt::format("Start {}", words(source).step));
            if (read.error) {
                step_error(engine, *run, source, *read.error);
                ++run->current;
                continue;
            }
            read.row_channel = imports(engine).table_channel(words(source).table, run->context.channel);
            // Read again by the next import until every one of its rows is written.
            if (musicmaster && !read.path.empty()) run->state.musicmaster_file = read.path;
        }
        const std::size_t total = musicmaster ? read.records.size() : read.files.size();
        if (musicmaster && read.asked == 0 && !read.path.empty() && total == 0)
            read.line(read.path, ImportOutcome::Listed, "MusicMaster: 0 codici, letto");
        if (read.asked >= total) {
            ++run->current;
            continue;
        }
        const std::size_t from = read.asked;
        const std::size_t to = std::min(total, from + kKeysPerTurn);
        if (read.lookup_error || !read.known) {
            if (musicmaster) run->state.musicmaster_failed = true;
            step_error(engine, *run, source, read.lookup_error.value_or(std::string(kNotLookedUp)));
            ++run->current;
            continue;
        }
        const ExistingKeys& known = *read.known;
        if (musicmaster) {
            if (from == 0) read.line(read.path, ImportOutcome::Listed, fmt::format("MusicMaster: {} codici, letto", total));
            map_musicmaster(*run, from, to, known);
        } else {
            map_records(engine, *run, source, from, to, known);
        }
        read.asked = to;
        return LaterTurn<Out>([run](Engine& engine) { return ask_keys(engine, run); });
    }
    return start_job(engine, *run);
}

}  // namespace

}  // namespace external_import

EngineResult<ExternalDefinition> external_definition(Engine& engine, std::string_view channel,
                                                     std::string_view file_name) {
    if (domain::equals_ascii_ci(channel, "all"))
        return fail(CommandError::invalid(tables(engine).translate("Select single channel")));
    if (!engine.start.site) return fail(CommandError::invalid("il motore non ha la cartella condivisa"));
    const catalog::ResolvedChannel resolved = NUV_TRY(resolve_channel(engine, channel));
    ExternalDefinition definition;
    definition.definition_path = engine.start.site->shared_folder / "Data";
    // The acronym comes from the catalog: it names one folder or none.
    if (!domain::equals_ascii_ci(channel, "CMN") && !resolved.code.empty()) {
        if (!config::is_safe_path_component(resolved.code))
            return fail(CommandError::invalid(fmt::format("canale {} non trovato", channel)));
        definition.definition_path /= resolved.code;
    }
    definition.definition_path /= std::string(file_name);
    // Beneath the shared folder held open: a link planted as the file or a folder on its way
    // is a file that cannot be read.
    if (const auto place = config::parent_beneath(engine.start.site->shared_folder, definition.definition_path)) {
        const auto bytes = place->folder.read_whole_file(place->name, external_import::kMaxTextBytes);
        if (bytes && *bytes) definition.doc = config::IniDoc::parse(domain::decode_text_file(**bytes));
    }
    definition.data_folder = imports(engine).data_import_path(channel);
    definition.radio = resolved.kind == config::ChannelKind::Radio;
    return definition;
}

namespace ext {

DataFiles list_data_files(std::string_view folder, bool clips) {
    DataFiles found;
    if (domain::trim_white_space(folder).empty()) return found;
    // Held open as read_text_file holds a file's folder: the folder itself no link.
    const auto opened = config::OpenFolder::open_named(external_import::with_slashes(folder));
    if (!opened) {
        if (opened.error().kind == config::ConfigError::Kind::Outside) found.refusal = opened.error().message();
        return found;
    }
    auto entries = opened->entries();
    if (!entries) return found;
    std::vector<std::string>& names = found.paths;
    for (config::FolderEntry& entry : *entries) {
        if (entry.kind != config::FolderEntry::Kind::File) continue;
        std::string& name = entry.name;
        if (!domain::is_valid_utf8(name) || name.size() < 4) continue;
        if (!domain::ascii_upper(name).ends_with(".DAT")) continue;
        if (external_import::is_song_file_name(name) == clips) continue;
        names.push_back(std::move(name));
    }
    std::ranges::stable_sort(names);
    for (std::string& name : names) name = join_folder(folder, name);
    return found;
}

Result<bool, std::string> data_file_found(std::string_view path) {
    const auto place = config::split_folder_and_name(external_import::with_slashes(path));
    if (!place) return false;
    auto folder = config::OpenFolder::open_named(place->first);
    if (!folder && folder.error().kind == config::ConfigError::Kind::Outside) return fail(folder.error().message());
    if (!folder) return false;
    const auto status = folder->status(place->second);
    if (!status && status.error().kind == config::ConfigError::Kind::Outside) return fail(status.error().message());
    if (!status || !*status) return false;
    if (S_ISLNK((*status)->st_mode))
        return fail(config::ConfigError::outside((folder->path() / place->second).string()).message());
    return S_ISREG((*status)->st_mode);
}

Result<std::string, std::string> read_text_file(std::string_view path) {
    // Opened beneath its folder, held open (itself no link): a file swapped for a link after
    // the folder was listed is not read.
    const auto place = config::split_folder_and_name(external_import::with_slashes(path));
    if (!place) return fail(std::make_error_code(std::errc::invalid_argument).message());
    auto folder = config::OpenFolder::open_named(place->first);
    if (!folder && config::missing(folder.error()))
        return fail(std::make_error_code(std::errc::no_such_file_or_directory).message());
    if (!folder) return fail(folder.error().message());
    auto bytes = folder->read_whole_file(place->second, external_import::kMaxTextBytes);
    if (!bytes) return fail(bytes.error().message());
    if (!*bytes) return fail(std::make_error_code(std::errc::no_such_file_or_directory).message());
    return domain::decode_text_file(**bytes);
}

std::string join_folder(std::string_view folder, std::string_view name) {
    if (folder.ends_with('\\') || folder.ends_with('/')) return fmt::format("{}{}", folder, name);
    return fmt::format("{}\\{}", folder, name);
}

}  // namespace ext

std::optional<std::string> move_to_backup(std::string_view file) {
    const std::string path = external_import::with_slashes(file);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "file senza cartella";
    const std::string name = path.substr(slash + 1);
    const auto failed = [](const config::ConfigError& error) {
        return fmt::format("non spostato in Backup: {}", error.message());
    };
    // The data folder held open (itself no link) and "Backup" made beneath it: a link planted
    // as "Backup", or as the file, moves nothing out of the folder nor anything into it.
    auto folder = config::OpenFolder::open_named(path.substr(0, slash));
    if (!folder) return failed(folder.error());
    auto backup = folder->make_folders("Backup");
    if (!backup) return failed(backup.error());
    const auto parts = config::split_extension(name);
    const std::string stem(parts ? parts->first : std::string_view(name));
    const std::string extension = parts ? fmt::format(".{}", parts->second) : std::string();
    // A backup of the same name from an earlier import stays: the new one takes a free name.
    for (int number = 0; number < 1000; ++number) {
        const std::string target = number == 0 ? name : fmt::format("{} ({}){}", stem, number, extension);
        auto moved = folder->rename(name, *backup, target, false);
        if (moved) return std::nullopt;
        if (moved.error().error_number == EEXIST) continue;
        if (moved.error().error_number != EXDEV && moved.error().error_number != EINVAL) return failed(moved.error());
        // Another file system (or one without the exclusive rename): a copy of the file held
        // open into a new file that takes no existing name, then the original goes.
        auto opened = folder->open_file(name);
        if (!opened) return failed(opened.error());
        if (!*opened) return failed(config::ConfigError::io(ENOENT));
        auto created = backup->create_file(target);
        if (!created && created.error().error_number == EEXIST) continue;
        if (!created) return failed(created.error());
        if (auto copied = config::copy_file_contents(**opened, *created); !copied) {
            (void)backup->remove(target);
            return failed(copied.error());
        }
        if (auto removed = folder->remove(name); !removed) return failed(removed.error());
        return std::nullopt;
    }
    return failed(config::ConfigError::io(EEXIST));
}

void external_import_step(Engine& engine, ImportJob& job) {
    using namespace external_import;
    ExternalJobState& state = *job.external;
    const auto started = std::chrono::steady_clock::now();
    const std::string computer = engine.start.site ? engine.start.site->computer_name : std::string();
    while (state.next < state.rows.size()) {
        if (job.cancelled()) break;
        write_row(engine, job, state, computer);
        if (std::chrono::steady_clock::now() - started > kSliceLimit && state.next < state.rows.size()) {
            if (engine.wake_job) engine.wake_job();
            return;
        }
    }
    finish(engine, job, state);
}

EngineResult<protocol::ExternalOptions> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::ExternalOptions&) {
    using namespace external_import;
    protocol::ExternalOptions options;
    auto definition = external_definition(engine, context.channel, "ImportDAT.txt");
    if (!definition) {
        const auto* refusal = std::get_if<CommandError::Invalid>(&definition.error().form);
        if (!refusal) return fail(std::move(definition).error());
        options.notes.push_back(refusal->reason);
        return options;
    }
    options.song_folder = kind_folder(*definition, "Song");
    options.clip_folder = kind_folder(*definition, "Clip");
    options.musicmaster_file = musicmaster_path(*definition);
    if (!definition->doc) options.notes.emplace_back("Senza ImportDAT.txt: i campi predefiniti del programma VB");
    options.available = (definition->doc || !definition->data_folder.empty()) && may_import(engine, context);
    options.config_file = domain::to_valid_utf8(definition->definition_path.string());
    options.config_found = definition->doc.has_value();
    // What the import would refuse is said now, and not counted.
    const auto refused = [&](std::optional<std::string> refusal) {
        if (refusal && std::ranges::find(options.notes, *refusal) == options.notes.end())
            options.notes.push_back(std::move(*refusal));
    };
    ext::DataFiles songs = ext::list_data_files(options.song_folder, false);
    ext::DataFiles clips = ext::list_data_files(options.clip_folder, true);
    options.song_files = songs.paths.size();
    options.clip_files = clips.paths.size();
    refused(std::move(songs.refusal));
    refused(std::move(clips.refusal));
    if (!options.musicmaster_file.empty()) {
        const Result<bool, std::string> found = ext::data_file_found(options.musicmaster_file);
        options.musicmaster_found = found && *found;
        if (!found) refused(found.error());
    }
    options.export_info = external_export_info(engine, context);
    return options;
}

EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ExternalImport&) {
    using namespace external_import;
    using Out = protocol::ImportStatus;
    ExternalDefinition definition = NUV_TRY(external_definition(engine, context.channel, "ImportDAT.txt"));
    if ((!definition.doc && definition.data_folder.empty()) || !may_import(engine, context))
        return fail(CommandError::invalid(std::string(kNoSource)));
    NUV_TRY(check_no_running_job(engine));

    auto run = std::make_shared<ImportRun>();
    run->context = context;
    run->definition = std::move(definition);
    run->now = domain::local_now();
    for (const ExternalSource source : {ExternalSource::Songs, ExternalSource::Clips}) {
        SourceRead& read = run->sources[static_cast<std::size_t>(source)];
        auto columns = imports(engine).date_columns(words(source).table);
        if (columns) read.columns = std::move(*columns);
        else read.column_error = columns.error().message();
    }
    SourceRead& musicmaster = run->sources[static_cast<std::size_t>(ExternalSource::MusicMaster)];
    musicmaster.columns = run->sources[0].columns;
    musicmaster.column_error = run->sources[0].column_error;
    run->song_keys = imports(engine).key_reader(words(ExternalSource::Songs).table, context.channel);
    run->clip_keys = imports(engine).key_reader(words(ExternalSource::Clips).table, context.channel);
    return answer_later<Out>(engine, LaterWork<Out>([run](std::stop_token stop) -> LaterTurn<Out> {
        read_records(*run, ExternalSource::Songs, stop);
        read_records(*run, ExternalSource::Clips, stop);
        read_musicmaster(*run);
        for (std::size_t source = 0; source < run->sources.size(); ++source) {
            const auto kind = static_cast<ExternalSource>(source);
            look_up_keys(run->sources[source], kind, kind == ExternalSource::Clips ? run->clip_keys : run->song_keys,
                         stop);
        }
        return [run](Engine& engine) { return external_import::ask_keys(engine, run); };
    }));
}

}  // namespace nuv::engine

#include "engine/imports/external_export.hpp"

#include "catalog/catalog_error.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/extdata/export_defs.hpp"
#include "catalog/imports_and_external_data.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/folders.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "domain/windows1252.hpp"
#include "engine/core/answer_later.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"
#include "engine/imports/external_import.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/imports/import_options.hpp"
#include "engine/recycle/recycle_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace external_export {
namespace {

namespace fs = std::filesystem;
namespace extdata = catalog::extdata;
using protocol::ImportLine;
using protocol::ImportOutcome;

constexpr std::string_view kExportKey = "MENU-TOOLS-EXPORT-MEDIA";
constexpr std::string_view kRefusal = "il canale non ha ExportDAT.txt, o l'utente non può esportare";
constexpr std::string_view kTimeFormat = "%Y-%m-%d %H:%M:%S";

constexpr std::array<extdata::ExportKind, 2> kKinds = {extdata::ExportKind::Song, extdata::ExportKind::Clip};

std::string with_slashes(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '\\', '/');
    return out;
}

// Only an absolute folder is one: an empty or relative one would put the files under the
// server's working folder (and "D:\Export" is relative here once its backslashes are slashes).
bool usable_folder(std::string_view folder) {
    return !domain::trim_white_space(folder).empty() && with_slashes(folder).starts_with('/');
}

std::string folder_of(const ExternalDefinition& definition, std::string_view word) {
    if (definition.doc)
        if (const auto entry = definition.doc->get("Folder", word)) return std::string(*entry);
    return definition.data_folder;
}

// An export writes files for other programs: read-only rights let a user see it, not run it.
bool may_export(const Engine& engine, const SessionContext& context) {
    return !context.user || user_access(engine, *context.user, context.channel, kExportKey) == Access::Full;
}

// Rows read and turned into lines per turn of the engine thread (some 25 ms of a release build).
constexpr std::size_t kRowsPerTurn = 250;

// One file to write: its path as the lines show it and its bytes.
struct ExportFile {
    std::string path;
    std::string bytes;
};

// One kind's export: what the engine's turns read, then what the worker wrote.
struct KindExport {
    extdata::ExportKind kind = extdata::ExportKind::Song;
    std::string folder;
    std::vector<ImportLine> lines;
    std::uint64_t failed = 0;
    std::uint64_t count = 0;
    std::string message;  // the log line's outcome; set when the kind ended before its files
    bool reading = false;  // rows are still to be read
    bool write = false;    // the worker creates the folder and writes the files
    extdata::ExportDefinition definition;
    std::vector<extdata::ExportFilter> filters;
    std::int64_t after_id = 0;  // the last ID read
    std::vector<ExportFile> files;

    void fail_with(std::string file, std::string text, std::string log_message) {
        ++failed;
        lines.push_back({std::move(file), ImportOutcome::Failed, std::move(text), std::nullopt});
        message = std::move(log_message);
        reading = write = false;
        files.clear();
    }
};

struct ExportRun {
    SessionContext context;
    std::string channel_key;  // of the last-export time
    domain::DateTime start;   // UTC, stored at the end
    domain::DateTime since;   // local
    std::array<KindExport, 2> kinds;
    extdata::SourceFolders folders;
};

std::string value_text(const catalog::ColumnValues& row, std::string_view column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string() : found->second.to_text();
}

// What one kind needs before its rows are read, on the engine thread.
void prepare_kind(Engine& engine, const ExternalDefinition& definition, KindExport& kind, const domain::DateTime& now) {
    const extdata::ExportKindWords& words = extdata::export_kind_words(kind.kind);
    kind.folder = folder_of(definition, words.file_prefix);
    if (!usable_folder(kind.folder))
        return kind.fail_with(kind.folder, fmt::format("{}: cartella non valida", words.label),
                              fmt::format("Invalid folder : {}", kind.folder));
    kind.definition = extdata::read_export_definition(*definition.doc, kind.kind);
    if (kind.definition.empty()) return;
    const auto columns = imports(engine).date_columns(words.table);
    if (!columns)
        return kind.fail_with("", fmt::format("{}: {}", words.label, columns.error().message()),
                              fmt::format("Error : {}", columns.error().message()));
    extdata::ExportFilters filters = extdata::read_export_filters(*definition.doc, kind.kind, *columns, now);
    for (std::string& message : filters.messages)
        kind.lines.push_back({"", ImportOutcome::Skipped, std::move(message), std::nullopt});
    kind.filters = std::move(filters.filters);
    kind.reading = kind.write = true;
}

// One page of a kind's changed rows made into files, on the engine thread: each source's
// folder is looked up once for both kinds.
void read_page(Engine& engine, ExportRun& run, KindExport& kind) {
    const extdata::ExportKindWords& words = extdata::export_kind_words(kind.kind);
    auto rows = imports(engine).rows_changed_since_page(words.table, run.context.channel, run.since, kind.filters,
                                                         kind.after_id, kRowsPerTurn);
    if (!rows)
        return kind.fail_with("", fmt::format("{}: {}", words.label, rows.error().message()),
                              fmt::format("Error : {}", rows.error().message()));
    const std::int64_t before = kind.after_id;
    for (const catalog::ColumnValues& row : *rows) {
        if (const auto id = extdata::row_integer(row, "id")) kind.after_id = std::max(kind.after_id, *id);
        std::string source = value_text(row, "source");
        if (!run.folders.contains(source)) {
            const std::optional<std::string> path = tables(engine).source_path(import::leading_number(source));
            run.folders.emplace(source, path.value_or(""));
        }
        const std::string line = extdata::write_export_rows(row, kind.definition, run.folders);
        if (line.empty()) continue;
        const std::string name = fmt::format("{}-{}.dat", words.file_prefix, value_text(row, "id"));
        kind.files.push_back({ext::join_folder(kind.folder, name), domain::encode_windows_1252(line + "\r\n")});
    }
    // A short page is the last; so is one whose rows carry no higher ID (it would come again).
    if (rows->size() < kRowsPerTurn || kind.after_id == before) kind.reading = false;
}

// The files of one kind, on the worker.
void write_kind(KindExport& kind, const std::stop_token& stop) {
    if (!kind.write) return;
    const extdata::ExportKindWords& words = extdata::export_kind_words(kind.kind);
    std::error_code error;
    fs::create_directories(with_slashes(kind.folder), error);
    if (error)
        return kind.fail_with(kind.folder, fmt::format("{}: non si crea la cartella", words.label),
                              fmt::format("Error creating folder : {}", kind.folder));
    // The folder the definition names is held open and must not itself be a link: one planted
    // in its place takes no file elsewhere.
    const auto folder = config::OpenFolder::open_named(with_slashes(kind.folder));
    if (!folder)
        return kind.fail_with(kind.folder, fmt::format("{}: {}", words.label, folder.error().message()),
                              fmt::format("Error : {}", folder.error().message()));
    // All of a kind's files in one batch: a flush per file would make a channel's first
    // export (every element) take minutes.
    std::vector<std::string> names;
    names.reserve(kind.files.size());
    for (const ExportFile& file : kind.files) names.push_back(fs::path(with_slashes(file.path)).filename().string());
    std::vector<config::FileToWrite> batch;
    batch.reserve(kind.files.size());
    for (std::size_t i = 0; i < kind.files.size(); ++i) batch.push_back({names[i], kind.files[i].bytes});
    const std::vector<config::ConfigResult<void>> written = config::write_files_atomically(*folder, batch, stop);
    for (std::size_t i = 0; i < kind.files.size(); ++i) {
        if (!written[i]) {
            ++kind.failed;
            kind.lines.push_back({kind.files[i].path, ImportOutcome::Failed, written[i].error().message(), std::nullopt});
            continue;
        }
        ++kind.count;
    }
    kind.files.clear();
    kind.files.shrink_to_fit();
}

void end_kind(KindExport& kind) {
    if (!kind.message.empty()) return;  // ended before its files
    const extdata::ExportKindWords& words = extdata::export_kind_words(kind.kind);
    if (kind.count == 0) {
        kind.lines.push_back({kind.folder, ImportOutcome::Listed, fmt::format("{}: niente da esportare", words.label),
                              std::nullopt});
        kind.message = "Nothing to export";
    } else {
        kind.lines.push_back({kind.folder, ImportOutcome::Listed,
                              fmt::format("{}: esportati {}", words.label, kind.count), std::nullopt});
        kind.message = fmt::format("Exported : {}", kind.count);
    }
}

// Stores the start of this export as the channel's last one; a configuration file that
// cannot be read is left as it is rather than replaced by the export's section alone.
void store_export_time(Engine& engine, const ExportRun& run, protocol::ImportStatus& status) {
    const std::optional<fs::path> path = main_config_path(engine);
    if (!path) return;
    const auto failed = [&](const std::string& error) {
        job_log(engine, run.context, catalog::kLogKindFailure, fmt::format("{}: {}", path->string(), error));
    };
    if (status.failed != 0) {
        job_log(engine, run.context, catalog::kLogKindFailure,
                fmt::format("Export External Data : {} errors, time not stored", status.failed));
        status.lines.push_back({"", ImportOutcome::Listed,
                                fmt::format("{} non esportati: la prossima esportazione riparte dal {}", status.failed,
                                            domain::format_date_time_pattern(run.since, "%d/%m/%Y %H:%M:%S")),
                                std::nullopt});
        return;
    }
    // Beneath the shared folder held open: a link planted as its Config folder takes neither
    // the read nor the write outside.
    const fs::path& shared = engine.start.site->shared_folder;
    auto document = config::SettingsDoc::load_beneath(shared, *path);
    if (!document) return failed(document.error().message());
    document->section_or_add("export").set(run.channel_key, domain::format_date_time_pattern(run.start, kTimeFormat));
    if (auto saved = document->save_beneath(shared, *path); !saved) failed(saved.error().message());
}

protocol::ImportStatus finish(Engine& engine, ExportRun& run) {
    protocol::ImportStatus status;
    status.table = "songs";
    for (KindExport& kind : run.kinds) {
        end_kind(kind);
        const std::string_view word = extdata::export_kind_words(kind.kind).file_prefix;
        job_log(engine, run.context, 3, fmt::format("Start Export External Data ({})", word));
        job_log(engine, run.context, 3, fmt::format("Export External Data {} : {}", word, kind.message));
        job_log(engine, run.context, 3, fmt::format("End Export External Data ({})", word));
        status.imported += kind.count;
        status.failed += kind.failed;
        for (ImportLine& line : kind.lines) status.lines.push_back(std::move(line));
    }
    status.total = status.done = status.imported + status.failed;
    store_export_time(engine, run, status);
    return status;
}

// The rows a page per turn, then the files on a worker, so that the engine answers everyone
// while a channel's 100,000 songs are read and written; the end stores the time.
Later<protocol::ImportStatus> read_rows(Engine& engine, std::shared_ptr<ExportRun> run) {
    using Out = protocol::ImportStatus;
    for (KindExport& kind : run->kinds) {
        if (!kind.reading) continue;
        read_page(engine, *run, kind);
        return LaterTurn<Out>([run](Engine& engine) { return read_rows(engine, run); });
    }
    return LaterWork<Out>([run](std::stop_token stop) -> LaterTurn<Out> {
        for (KindExport& kind : run->kinds) write_kind(kind, stop);
        return [run](Engine& engine) -> Later<Out> { return EngineResult<Out>(finish(engine, *run)); };
    });
}

}  // namespace

}  // namespace external_export

std::optional<std::filesystem::path> main_config_path(const Engine& engine) {
    if (!engine.start.site) return std::nullopt;
    return config::main_config_path(config::Folders{"", engine.start.site->shared_folder.string(), ""});
}

std::string export_channel_acronym(const Engine& engine, std::string_view channel) {
    if (domain::equals_ascii_ci(channel, "cmn")) return {};
    auto resolved = resolve_channel(engine, channel);
    return resolved ? std::move(resolved->code) : std::string();
}

domain::DateTime external_export_since(const Engine& engine, std::string_view channel) {
    const std::string key = catalog::extdata::export_time_key(export_channel_acronym(engine, channel));
    if (const std::optional<std::filesystem::path> path = main_config_path(engine))
        if (const auto document = config::SettingsDoc::load_beneath(engine.start.site->shared_folder, *path))
            if (const auto stored = catalog::extdata::parse_export_time(document->get("export", key, "")))
                return domain::utc_to_local(*stored);
    domain::DateTime today = utc_now();
    today.hour = today.minute = today.second = 0;
    today.nanosecond = 0;
    return today;
}

protocol::ExternalExportInfo external_export_info(Engine& engine, const SessionContext& context) {
    using namespace external_export;
    protocol::ExternalExportInfo info;
    const auto definition = external_definition(engine, context.channel, "ExportDAT.txt");
    if (!definition) return info;
    info.available = definition->doc.has_value() && may_export(engine, context);
    info.config_file = domain::to_valid_utf8(definition->definition_path.string());
    info.config_found = definition->doc.has_value();
    info.song_folder = folder_of(*definition, "Song");
    info.clip_folder = folder_of(*definition, "Clip");
    info.since = domain::format_date_time_pattern(external_export_since(engine, context.channel), "%d/%m/%Y %H:%M:%S");
    return info;
}

EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ExternalExport&) {
    using namespace external_export;
    using Out = protocol::ImportStatus;
    const ExternalDefinition definition = NUV_TRY(external_definition(engine, context.channel, "ExportDAT.txt"));
    if (!definition.doc || !may_export(engine, context)) return fail(CommandError::invalid(std::string(kRefusal)));

    auto run = std::make_shared<ExportRun>();
    run->context = context;
    run->channel_key = catalog::extdata::export_time_key(export_channel_acronym(engine, context.channel));
    run->since = external_export_since(engine, context.channel);
    run->start = utc_now();
    const domain::DateTime now = domain::local_now();
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        run->kinds[i].kind = kKinds[i];
        prepare_kind(engine, definition, run->kinds[i], now);
    }
    return answer_later<Out>(engine, external_export::read_rows(engine, run));
}

}  // namespace nuv::engine

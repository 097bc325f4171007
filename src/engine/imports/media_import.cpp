// "import" of media files into a grid's table or an open sheet: the checks and the start of
// the job, and the media step, which takes the files one by one: a metadata document is
// written at once; a media file gets its destination decided here and its worker started,
// and once the worker has ended its result goes to the per-file import.

#include "catalog/catalog_error.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/imports_and_external_data.hpp"
#include "catalog/mediaedit/editor_document.hpp"
#include "catalog/sheet/code_steps.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/imports/adv_import.hpp"
#include "engine/imports/import_file.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/imports/import_options.hpp"
#include "engine/imports/import_worker.hpp"
#include "engine/media/media_convert.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/media_on_disk.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <fmt/format.h>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace nuv::engine {

namespace media_import {
namespace {

namespace fs = std::filesystem;
using protocol::ImportOutcome;

// A slice of the media step ends once this much time has passed: the engine thread serves
// every command and its tick falls every 250 ms.
constexpr auto kSliceLimit = std::chrono::milliseconds(200);

// A metadata document handed to "import" is read whole; the desktop program writes some
// kilobytes.
constexpr std::uint64_t kMetadataFileLimit = 16 * 1024 * 1024;

bool equal_ascii_caseless(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool ends_with_caseless(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && equal_ascii_caseless(text.substr(text.size() - end.size()), end);
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// A desktop-form path as this computer's path.
std::string with_slashes(std::string text) {
    std::ranges::replace(text, '\\', '/');
    return text;
}

// The files to import: trimmed, empty ones dropped, a name already kept (ASCII case
// folded) dropped, in the order given. The names kept are looked up by their folded text, so
// that a long list costs its length, not its length squared (20,000 names held the engine
// 13 s when each was compared with every other).
std::vector<std::string> kept_files(const std::vector<std::string>& given) {
    std::vector<std::string> files;
    std::unordered_set<std::string> folded;
    for (const std::string& text : given) {
        std::string file = trimmed(text);
        if (file.empty() || !folded.insert(domain::ascii_lower(file)).second) continue;
        files.push_back(std::move(file));
    }
    return files;
}

// Whether an entry stands at the path beneath the import's media folder: a link there counts,
// never followed, and nothing is looked at through a link on the way or outside the folder,
// so that no file outside decides where a file goes.
bool exists_on_disk(const std::string& folder, const std::string& path) {
    const std::optional<SourcePlace> place = source_place(with_slashes(path), folder);
    return place && entry_at(*place);
}

bool same_file(const std::string& a, const std::string& b) {
    if (equal_ascii_caseless(a, b)) return true;
    std::error_code error;
    return fs::equivalent(with_slashes(a), with_slashes(b), error);
}

// The words of a refusal, for a file's line.
std::string reason_of(const CommandError& error) {
    if (const auto* invalid = std::get_if<CommandError::Invalid>(&error.form)) return invalid->reason;
    return protocol::debug_text(error);
}

domain::DateTime now_local() { return domain::local_now(); }

// A ".velmomd" file of the list: its document written into the records of its media file.
void import_metadata_file(Engine& engine, ImportJob& job, const std::string& file, const SourceCheck& source) {
    if (job.sheet) return job.push_line_text(file, ImportOutcome::Skipped, "i metadati non si importano nei segmenti");
    auto failed = [&](std::string error) {
        job_log(engine, job.context, catalog::kLogKindFailure,
                fmt::format("ERROR: Import of Metadata file \"{}\" failed.", file));
        job.push_line_text(file, ImportOutcome::Failed, std::move(error));
    };
    // The file as opened beneath its import folder.
    if (!source.opened)
        return failed(fmt::format("{}: {}", file, std::make_error_code(std::errc::no_such_file_or_directory).message()));
    const auto bytes = source.opened->read_whole(kMetadataFileLimit);
    if (!bytes) return failed(bytes.error().message());
    auto document = catalog::import::read_metadata_xml(*bytes);
    if (!document) return failed(std::move(document).error());
    const std::string media_file = trimmed(document->file_name);
    if (media_file.empty())
        return job.push_line_text(file, ImportOutcome::Skipped,
                                  "il file dei metadati non dice di quale media è (Filename)");
    std::string text = write_import_metadata(engine, job, *document, media_file, true, now_local());
    const bool written = text.starts_with("metadati scritti");
    job.push_line(file, written ? ImportOutcome::Metadata : ImportOutcome::Skipped, std::move(text));
    // Metadata written to another table than the import's: its steps now, the import's at its end.
    if (written && document->table != job.table)
        job.push_messages(after_write(engine, job.context, document->table, WriteKind::import));
}

// What is written where for a media file of a COPY or MOVE import; the file's line when the
// file is not to be imported.
struct Destination {
    std::string path;
    std::string stored_name;
    bool write = true;
};

Result<Destination, std::pair<ImportOutcome, std::string>> decide_destination(const ImportJob& job,
                                                                              const std::string& file,
                                                                              const std::optional<std::string>& code) {
    using Refusal = std::pair<ImportOutcome, std::string>;
    const std::string folder_text = with_slashes(job.source_folder);
    auto folder = subfolder_path(folder_text, job.settings.subfolder);
    if (!folder) return fail(Refusal{ImportOutcome::Failed, reason_of(folder.error())});
    std::string name = catalog::import::target_file_name(with_slashes(file), "", code);
    if (job.conversion) name = catalog::import::replace_extension(name, job.conversion->ext_to);
    const std::optional<fs::path> joined = config::join_under(*folder, {name});
    if (!joined) return fail(Refusal{ImportOutcome::Failed, fmt::format("nome di file non valido: {}", name)});
    Destination destination{joined->string(), {}, true};

    if (same_file(destination.path, file)) {
        destination.write = false;
    } else if (exists_on_disk(folder_text, destination.path)) {
        switch (job.settings.existing_file) {
            case protocol::ExistingFileMode::Overwrite: break;
            case protocol::ExistingFileMode::Original: destination.write = false; break;
            case protocol::ExistingFileMode::Skip:
                return fail(Refusal{ImportOutcome::Skipped, fmt::format("il file {} c'è già", destination.path)});
            case protocol::ExistingFileMode::Copy: {
                std::optional<std::string> free = catalog::import::free_file_name(
                    destination.path, [&](const std::string& path) { return exists_on_disk(folder_text, path); });
                if (!free)
                    return fail(Refusal{ImportOutcome::Failed, fmt::format("nessun nome libero per {}", destination.path)});
                destination.path = std::move(*free);
                break;
            }
        }
    }
    destination.stored_name = catalog::import::trim_separators(job.settings.subfolder) +
                              catalog::import::last_path_component(destination.path);
    return destination;
}

// A media file of the list: its element prepared, its destination decided and its worker
// started; or its one line when it cannot be imported.
void start_media_file(Engine& engine, ImportJob& job, const std::string& file, SourceCheck source) {
    const bool has_site = engine.start.site.has_value();
    auto element = new_import_element(engine, job, false);
    if (!element) return job.push_line(file, ImportOutcome::Failed, element.error().message());
    const std::string channel = catalog::import::field_text(element->values, "channel");
    std::optional<std::string> code;
    if (engine.general.code_mode != 0) code = catalog::import::field_text(element->values, "code");

    const bool link = job.settings.operation == protocol::ImportOperation::Link;
    Destination destination{file, catalog::mediaedit::strip_media_folder(file, job.source_folder), false};
    if (!link) {
        auto decided = decide_destination(job, file, code);
        if (!decided) {
            auto [outcome, text] = std::move(decided).error();
            return job.push_line(file, outcome, std::move(text));
        }
        destination = std::move(*decided);
    }

    WorkerInput input;
    input.destination = destination.path;
    input.source = file;
    input.opened = source.opened;
    input.source_folder = source.folder;
    input.source_name = source.name;
    input.media_folder = with_slashes(job.source_folder);
    input.subfolder = catalog::import::trim_separators(job.settings.subfolder);
    input.conversion = job.conversion;
    if (has_site) input.tools = engine.start.media_tools;
    input.progress = job.progress;
    input.cancel = job.cancel;
    input.write = destination.write;
    input.link = link;
    input.metadata = job.settings.metadata;
    input.on_end = engine.wake_job;  // the next file starts as soon as this one is done
    if (job.code_checker) {
        const std::string element_code = catalog::import::field_text(element->values, "code");
        if (!element_code.empty()) {
            input.code_checker = job.code_checker;
            input.code_check = catalog::import::CodeCheck{job.table, channel, element_code, 0};
        }
    }
    ImportFile decisions{file,          std::move(*element), channel, std::move(destination.stored_name),
                         destination.path, destination.write, std::move(source.folder), std::move(source.name)};
    job.worker.emplace(start_import_worker(std::move(input), std::move(decisions)));
}

void start_file(Engine& engine, ImportJob& job, const std::string& file) {
    constexpr std::string_view kOutside = "file fuori dalle cartelle dell'importazione";
    // Only files under the folders the engine offers are read (and, with MOVE, removed).
    const std::optional<fs::path> real = resolved_within_folders(job.import_roots, with_slashes(file));
    if (!real) return job.push_line_text(file, ImportOutcome::Failed, std::string(kOutside));
    // Only regular files, told by what opening the file without waiting gave: a FIFO held the
    // worker in its open, and with it every later import, until a restart.
    // Opened beneath the import folder that holds it, no link on the way: what the check above
    // saw may have been swapped for a link since, and the worker reads this descriptor only.
    SourceCheck source = open_import_source(job, with_slashes(file));
    if (source.link_appeared) return job.push_line_text(file, ImportOutcome::Failed, std::string(kOutside));
    if (source.not_regular) return job.push_line_text(file, ImportOutcome::Skipped, std::string(media::kNotRegularFile));
    if (ends_with_caseless(file, ".velmomd")) return import_metadata_file(engine, job, file, source);
    start_media_file(engine, job, file, std::move(source));
}


// The next file started while the one whose worker has ended is saved, so that its copy or
// conversion runs meanwhile: the database work of a file and the reading of the next one
// overlap. A metadata document waits for the save before it (it may name that file). The
// lines of a file refused at once are handed back, to follow the saved file's line.
std::vector<protocol::ImportLine> start_next_media_file(Engine& engine, ImportJob& job) {
    if (job.next_file >= job.files.size() || job.cancelled()) return {};
    const std::string& file = job.files[job.next_file];
    if (ends_with_caseless(file, ".velmomd")) return {};
    ++job.next_file;
    job.status.current = file;
    job.progress.clear();
    const std::size_t before = job.status.lines.size();
    start_file(engine, job, file);
    const auto first = job.status.lines.begin() + static_cast<std::ptrdiff_t>(before);
    std::vector<protocol::ImportLine> lines(std::make_move_iterator(first), std::make_move_iterator(job.status.lines.end()));
    job.status.lines.erase(first, job.status.lines.end());
    return lines;
}

// The request's bounds, looked at before anything else: the engine thread holds every
// client while one request is worked on, and a list without a bound held it for seconds.
EngineResult<void> check_request_bounds(const protocol::ImportRequest& request) {
    const auto refused = [](std::string text) { return fail(CommandError::invalid(std::move(text))); };
    if (request.files.size() > kMaxImportFiles)
        return refused(fmt::format("troppi file: se ne importano al massimo {} per volta", kMaxImportFiles));
    if (request.segment_files.size() > kMaxImportSegmentFiles)
        return refused(fmt::format("troppi file dei segmenti: al massimo {}", kMaxImportSegmentFiles));
    const auto too_long = [](const std::string& text) { return text.size() > kMaxImportTextBytes; };
    if (std::ranges::any_of(request.files, too_long) || std::ranges::any_of(request.segment_files, too_long) ||
        too_long(request.settings.subfolder))
        return refused(fmt::format("percorso troppo lungo: al massimo {} byte", kMaxImportTextBytes));
    if (too_long(request.settings.profile))
        return refused(fmt::format("nome del profilo troppo lungo: al massimo {} byte", kMaxImportTextBytes));
    return {};
}

}  // namespace

}  // namespace media_import

std::string write_import_metadata(Engine& engine, const ImportJob& job, const catalog::import::MetadataDocument& document,
                                  const std::string& media_file, bool match_by_name, const domain::DateTime& now) {
    catalog::import::MetadataWriteRequest request(document.table);
    request.file_name = media_file;
    request.channel = imports(engine).table_channel(document.table, job.context.channel);
    for (const auto& [name, text] : document.fields)
        request.fields.emplace_back(name, catalog::import::parse_metadata_date(name, text, now));
    request.computer = engine.start.site ? engine.start.site->computer_name : std::string();
    request.match_by_name = match_by_name;
    auto written = imports(engine).write_media_metadata(request);
    if (!written) return fmt::format("metadati non scritti: {}", written.error().message());
    write_log_entries(engine.start.site, job.context.user, written->log);
    if (written->ids.empty()) return fmt::format("metadati: nessun elemento di {} con il file", document.table);
    std::string ids;
    for (const std::int64_t id : written->ids) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    return fmt::format("metadati scritti in {} ({})", document.table, ids);
}

catalog::CatalogResult<catalog::ElementRecord> new_import_element(Engine& engine, ImportJob& job, bool read_highest) {
    catalog::NewElementRequest request{job.table,
                                       job.context.channel,
                                       engine.start.site ? engine.start.site->computer_name : std::string(),
                                       engine.general.code_mode,
                                       engine.general.code_chars,
                                       media_import::now_local(),
                                       {}};
    const bool by_highest = engine.general.code_mode == 0;
    if (by_highest && !read_highest) request.code = job.next_code;
    auto element = elements(engine).new_element(request);
    if (element && by_highest) {
        const auto code = element->values.find("code");
        job.next_code.reset();
        if (code != element->values.end()) job.next_code = catalog::sheet::numeric_increment(code->second.to_text());
    }
    return element;
}

void media_import_step(Engine& engine, ImportJob& job) {
    using namespace media_import;
    const Clock::time_point started = Clock::now();
    for (;;) {
        if (job.worker) {
            if (!worker_ended(*job.worker)) return;
            ImportedMedia media = join_import_worker(*job.worker);
            ImportFile decisions = std::move(job.worker->file);
            job.worker.reset();
            const std::string file = decisions.file;
            std::vector<protocol::ImportLine> next_lines = start_next_media_file(engine, job);
            import_file(engine, job, file, std::move(decisions), std::move(media));
            std::ranges::move(next_lines, std::back_inserter(job.status.lines));
        } else if (job.next_file >= job.files.size() || job.cancelled()) {
            return finish_import(engine, job);
        } else {
            const std::string file = job.files[job.next_file++];
            job.status.current = file;
            job.progress.clear();
            start_file(engine, job, file);
        }
        // Past the slice the engine goes back to its clients, unless only the job's end is left
        // (every file started, or a cancel): then it ends now, in the request that cancelled it.
        if (Clock::now() - started > kSliceLimit && !job.cancelled() && job.next_file < job.files.size()) return;
    }
}

EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::Import& command) {
    using namespace media_import;
    const protocol::ImportRequest& request = command.request;
    NUV_TRY(check_request_bounds(request));
    const catalog::TableRef table = NUV_TRY(media_import_table(engine, context, request.grid, request.sheet));
    NUV_TRY(check_no_running_job(engine));
    std::vector<std::string> files = kept_files(request.files);
    if (files.empty()) return fail(CommandError::invalid("nessun file da importare"));
    if (request.advertising)
        return import_commercials_lists(engine, context, request.grid, std::move(files), request.settings);

    protocol::ImportSettings settings = request.settings;
    const std::vector<catalog::MediaSource> sources = elements(engine).media_sources();
    const auto source = std::ranges::find(sources, settings.source, &catalog::MediaSource::id);
    if (source == sources.end()) return fail(CommandError::invalid(tables(engine).translate("Source not selected")));
    // A subfolder that would lead outside the source is refused before any file is touched.
    if (settings.operation != protocol::ImportOperation::Link) NUV_TRY(check_subfolder(settings.subfolder));

    std::optional<catalog::import::MediaConversionRecord> conversion;
    if (const std::string profile = trimmed(settings.profile); !profile.empty()) {
        const auto profiles = NUV_TRY(imports(engine).media_conversions());
        const auto found = std::ranges::find_if(
            profiles, [&](const auto& record) { return equal_ascii_caseless(record.name, profile); });
        if (found != profiles.end() && found->enable) conversion = *found;
    }

    if (settings.operation == protocol::ImportOperation::Link) settings.subfolder.clear();
    if (!table->has(catalog::TableTrait::NameFormats)) settings.name_format = protocol::NameFormat::Default;
    if (request.sheet) settings.metadata = false;

    SessionContext job_context = context;
    job_log(engine, job_context, 3, fmt::format("Start import Media ({})", tables(engine).table_name(table.name())));

    auto job = std::make_shared<ImportJob>(table);
    job->sheet = request.sheet;
    job->status.table = table.name();
    job->status.total = files.size();
    if (request.sheet) job->status.source = std::to_string(settings.source);
    job->context = std::move(job_context);
    job->segment_files = request.segment_files;
    job->settings = std::move(settings);
    job->source_folder = source->path;
    job->files = std::move(files);
    job->import_roots = import_folders(engine);
    if (engine.start.site) job->administrator_roots.push_back(engine.start.site->shared_folder.lexically_normal());
    for (const fs::path& folder : engine.start.import_folders) job->administrator_roots.push_back(folder.lexically_normal());
    job->conversion = std::move(conversion);
    if (!job->sheet) {  // an import into a sheet saves no element
        auto checker = imports(engine).code_checker(job->table);
        if (checker) job->code_checker = std::move(*checker);
    }
    start_import_job(engine, std::move(job));
    return import_status_of(*engine.import_job);
}

}  // namespace nuv::engine

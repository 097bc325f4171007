#include "engine/imports/import_worker.hpp"

#include "catalog/import/media_fields.hpp"
#include "catalog/import/metadata_document.hpp"
#include "config/files.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/media/media_convert.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/process_runner.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

namespace nuv::engine {

namespace {

namespace fs = std::filesystem;

std::string with_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The destination's folder, up to and including its last separator ("" without one).
std::string folder_of(const std::string& path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// A metadata document is a few fields of text; a bigger file beside a media file is no
// document of ours and must not take the server's memory.
constexpr std::uint64_t kMetadataDocumentLimit = std::uint64_t{4} << 20;

// The cover picture of the file as a JPEG in the "Metadata" folder beside it (`folder`).
void save_cover(const WorkerInput& input, const config::OpenedFile& file, const config::OpenFolder& folder,
                std::uint64_t stream, ImportedMedia& result) {
    const std::string jpeg = fmt::format("{}.jpg", random_hex_id());
    const std::string name = "Metadata\\" + jpeg;
    const std::string beside = folder_of(input.destination);
    auto metadata = folder.make_folders("Metadata");
    if (!metadata) {
        result.notes.push_back(fmt::format("copertina non salvata: {}", metadata.error().message()));
        return;
    }
    if (auto failed = media::extract_cover(input.tools, file, stream, *metadata, jpeg, input.cancel.get())) {
        result.notes.push_back(fmt::format("copertina non salvata: {}", *failed));
        return;
    }
    result.cover = ImportedMedia::Cover{std::make_shared<const config::OpenFolder>(std::move(*metadata)), jpeg};
    result.image = (input.link ? beside : input.subfolder) + name;
}

// The file's own metadata document, looked for in the folder that holds it.
void find_metadata(const WorkerInput& input, ImportedMedia& result) {
    if (!input.source_folder) return;
    auto entries = input.source_folder->entries();
    if (!entries) return;
    std::vector<std::string> names;
    for (config::FolderEntry& entry : *entries) names.push_back(std::move(entry.name));
    const auto companion = metadata_companion(input.source_name, names);
    if (!companion) return;
    ImportedMetadata found;
    found.path = (input.source_folder->path() / *companion).string();
    const auto text = input.source_folder->read_whole_file(*companion, kMetadataDocumentLimit);
    if (text && !*text) return;  // gone since the folder was listed
    if (!text) {
        found.document = text.error().message();
    } else if (auto document = catalog::import::read_metadata_xml(**text)) {
        found.document = std::move(*document);
    } else {
        found.document = document.error();
    }
    result.metadata = std::move(found);
}

// The folder of the destination beneath the media folder's descriptor (the media folder
// itself no link, none on the way below it; the folders made when `make`), and its name.
config::ConfigResult<config::FolderAndName> destination_folder(const WorkerInput& input, bool make) {
    const std::string working = with_slashes(input.destination);
    std::string media = with_slashes(input.media_folder);
    while (media.size() > 1 && media.ends_with('/')) media.pop_back();
    if (media.empty() || !working.starts_with(media + "/")) return fail(config::ConfigError::outside(working));
    const std::string below = working.substr(media.size() + 1);
    // Refused before the media folder is made for it.
    if (!config::split_folder_and_name(below)) return fail(config::ConfigError::outside(working));
    auto root = config::OpenFolder::open_named(media);
    if (!root && make && config::missing(root.error())) {
        std::error_code ignored;
        fs::create_directories(media, ignored);
        root = config::OpenFolder::open_named(media);
    }
    if (!root) return fail(std::move(root).error());
    return root->parent_of(below, make);
}

// Whether a probe read the file as media: the program ran, understood the file and found at
// least one stream in it.
bool is_media(const std::optional<media::MediaProbe>& probe) { return probe && probe->streams > 0; }

std::string not_media_text(const std::string& source) {
    return fmt::format("{}: non è un file multimediale (ffprobe non vi trova flussi audio o video): non si importa",
                       source);
}

// Why the source would not fit in its destination's folder: the room left there (statvfs of
// the folder held open, as an unprivileged writer has it) against the source's size, the
// size a conversion's output is taken to have as well. None when it fits, or when the system
// does not tell the room left (the copy then says what happens).
std::optional<std::string> space_shortage(const config::OpenedFile& source, const config::FolderAndName& target) {
    struct statvfs room {};
    if (::fstatvfs(target.folder.fd(), &room) != 0) return std::nullopt;
    const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
    if (source.size() <= free) return std::nullopt;
    return fmt::format("spazio insufficiente in {}: il file è di {} byte e ne restano liberi {}",
                       target.folder.path().string(), source.size(), free);
}

// The new element's code checked on a thread of its own while the worker copies and probes,
// the database reading the table meanwhile. Nothing to wait for without a check, or when no
// thread could be had: the save then checks the code alone.
std::future<std::optional<std::int64_t>> start_code_check(const WorkerInput& input) {
    if (!input.code_checker || !input.code_check) return {};
    try {
        return std::async(std::launch::async, [checker = input.code_checker, check = *input.code_check] {
            auto free_up_to = checker->code_free_up_to(check);
            return free_up_to ? *free_up_to : std::nullopt;
        });
    } catch (const std::system_error&) {
        return {};
    }
}

// The check's answer; none when it failed in any way (the save's own check covers it).
std::optional<std::int64_t> code_check_answer(std::future<std::optional<std::int64_t>>& check) {
    if (!check.valid()) return std::nullopt;
    try {
        return check.get();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

SourceCheck open_import_source(const ImportJob& job, const std::string& file) {
    SourceCheck check;
    const std::optional<std::pair<std::string, std::string>> split = config::split_folder_and_name(file);
    const auto is_administrators = [&](const fs::path& root) {
        return std::find(job.administrator_roots.begin(), job.administrator_roots.end(), root) !=
               job.administrator_roots.end();
    };
    for (const fs::path& root : job.import_roots) {
        std::string text = root.string();
        while (text.size() > 1 && text.ends_with('/')) text.pop_back();
        if (!split || !(split->first == text || split->first.starts_with(text + "/"))) continue;
        const std::string below = split->first == text ? std::string() : split->first.substr(text.size() + 1);
        auto opened_root = is_administrators(root) ? config::OpenFolder::open_root(root) : config::OpenFolder::open_named(root);
        auto folder = opened_root ? opened_root->folder(below) : std::move(opened_root);
        if (!folder) {
            check.link_appeared = folder.error().kind == config::ConfigError::Kind::Outside;
            return check;
        }
        auto opened = folder->open_file(split->second);
        check.folder = std::make_shared<const config::OpenFolder>(std::move(*folder));
        check.name = split->second;
        if (!opened) {
            check.link_appeared = opened.error().kind == config::ConfigError::Kind::Outside;
            check.not_regular = opened.error().error_number == EISDIR || opened.error().error_number == EINVAL;
            return check;
        }
        if (*opened) check.opened = std::make_shared<const config::OpenedFile>(std::move(**opened));
        return check;
    }
    check.link_appeared = true;
    return check;
}

std::optional<std::string> metadata_companion(const std::string& file_name, const std::vector<std::string>& names) {
    std::optional<std::string> first;
    for (const std::string& name : names)
        if (catalog::import::is_metadata_companion(file_name, name) && (!first || name < *first)) first = name;
    return first;
}

ImportedMedia run_import_worker(const WorkerInput& input) {
    ImportedMedia result;
    std::future<std::optional<std::int64_t>> code_check = start_code_check(input);
    const std::string working = with_slashes(input.destination);
    const bool probing = input.tools.ffprobe || input.tools.ffmpeg;
    // Without a cancel, a probe ends at its time limit; with one, at once, and the file is not
    // imported (a copy already written stays where it is: it may have replaced a file there).
    const auto cancelled = [&](bool copied) {
        result.error = copied ? fmt::format("{}: importazione annullata (la copia resta in {})", input.source, working)
                              : fmt::format("{}: importazione annullata", input.source);
        return result;
    };
    // The source read as media before anything is written: a file no program reads as media
    // (a sparse file of zeros, a document under a media name) is no element's file, and a
    // copy of it would fill the media folder for nothing.
    std::optional<media::MediaProbe> source_probe;
    if (probing && input.opened && (input.link || input.write)) {
        source_probe = media::probe_media(input.tools, *input.opened, input.cancel.get());
        if (!source_probe && input.cancel->load()) return cancelled(false);
        if (!is_media(source_probe)) {
            result.error = not_media_text(input.source);
            return result;
        }
    }
    // The file that becomes the element's, and the folder that holds it: for LINK the source
    // where it lies, else the destination beneath the media folder.
    std::shared_ptr<const config::OpenedFile> file;
    std::optional<config::OpenFolder> folder;
    if (input.link) {
        file = input.opened;
        if (input.source_folder)
            if (auto held = input.source_folder->duplicate()) folder = std::move(*held);
    } else {
        auto placed = destination_folder(input, input.write);
        if (input.write) {
            const auto progress = [&input](float percent) { input.progress.set(percent); };
            std::optional<std::string> failed;
            if (!input.opened) failed = fmt::format("{} : File not copied : {}", input.source, os_error_text(ENOENT));
            else if (!placed) failed = fmt::format("{} : File not copied : {}", input.source, placed.error().message());
            else if (auto short_of = space_shortage(*input.opened, *placed))
                failed = fmt::format("{} : File not copied : {}", input.source, *short_of);
            else
                failed = media::convert_media_file(*input.opened, placed->folder, placed->name,
                                                   input.conversion ? &*input.conversion : nullptr, input.tools,
                                                   progress, *input.cancel);
            if (failed) {
                result.error = std::move(failed);
                return result;
            }
        }
        if (placed) {
            if (auto opened = placed->folder.open_file(placed->name); opened && *opened)
                file = std::make_shared<const config::OpenedFile>(std::move(**opened));
            folder = std::move(placed->folder);
        }
    }
    // A plain copy holds what the source's probe read; a conversion's output and a file that
    // was already in place (kept as the element's file, as it is) are read themselves.
    const bool converted = input.write && input.conversion;
    if (source_probe && !converted) result.probe = std::move(source_probe);
    else if (file) result.probe = media::probe_media(input.tools, *file, input.cancel.get());
    if (!result.probe && input.cancel->load()) return cancelled(input.write);
    if (!result.probe && probing) result.notes.emplace_back("dati del media non letti dal file");
    if (result.probe && result.probe->cover_stream && file && folder)
        save_cover(input, *file, *folder, *result.probe->cover_stream, result);
    if (input.metadata) find_metadata(input, result);
    result.code_free_up_to = code_check_answer(code_check);
    return result;
}

ImportWorker start_import_worker(WorkerInput input, ImportFile file) {
    std::function<void()> on_end = std::move(input.on_end);
    std::packaged_task<ImportedMedia()> task([input = std::move(input)] { return run_import_worker(input); });
    ImportWorker worker;
    worker.result = task.get_future();
    worker.file = std::move(file);
    try {
        worker.thread = std::thread([task = std::move(task), on_end = std::move(on_end)]() mutable {
            task();
            if (on_end) on_end();
        });
    } catch (const std::system_error&) {
        // No thread: the task is dropped unrun, so its result holds a broken promise and the
        // join reports the file's internal failure.
    }
    return worker;
}

bool worker_ended(const ImportWorker& worker) {
    return worker.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

ImportedMedia join_import_worker(ImportWorker& worker) {
    if (worker.thread.joinable()) worker.thread.join();
    try {
        return worker.result.get();
    } catch (...) {
        // Whatever stopped the worker (a failed allocation, a broken promise), the file fails
        // alone and the job goes on.
        ImportedMedia failed;
        failed.error = "errore interno del lavoro sul file";
        return failed;
    }
}

}  // namespace nuv::engine

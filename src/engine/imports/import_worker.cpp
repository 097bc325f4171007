#include "engine/imports/import_worker.hpp"

#include "catalog/import/media_fields.hpp"
#include "catalog/import/metadata_document.hpp"
#include "config/files.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/media/media_convert.hpp"
#include "engine/site/media_probe.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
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

// The names of the entries of a folder; none when it cannot be listed.
std::optional<std::vector<std::string>> folder_names(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    if (error) return std::nullopt;
    std::vector<std::string> names;
    for (auto end = fs::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) break;
        names.push_back(entries->path().filename().string());
    }
    return names;
}

// A metadata document is a few fields of text; a bigger file beside a media file is no
// document of ours and must not take the server's memory.
constexpr std::uint64_t kMetadataDocumentLimit = std::uint64_t{4} << 20;

void save_cover(const WorkerInput& input, const std::string& working, std::uint64_t stream, ImportedMedia& result) {
    const std::string name = fmt::format("Metadata\\{}.jpg", random_hex_id());
    const std::string folder = folder_of(input.destination);
    const std::string cover = with_slashes(folder + name);
    if (auto failed = media::extract_cover(input.tools, working, stream, cover, input.cancel.get())) {
        result.notes.push_back(fmt::format("copertina non salvata: {}", *failed));
        return;
    }
    result.cover = cover;
    result.image = (input.link ? folder : input.subfolder) + name;
}

void find_metadata(const WorkerInput& input, ImportedMedia& result) {
    const fs::path source = fs::path(with_slashes(input.source));
    const auto names = folder_names(source.parent_path());
    if (!names) return;
    const auto companion = metadata_companion(source.filename().string(), *names);
    if (!companion) return;
    ImportedMetadata found;
    found.path = (source.parent_path() / *companion).string();
    auto text = config::read_whole_file(found.path, kMetadataDocumentLimit);
    if (!text) {
        found.document = text.error().message();
    } else if (!*text) {
        return;  // gone since the folder was listed
    } else if (auto document = catalog::import::read_metadata_xml(**text)) {
        found.document = std::move(*document);
    } else {
        found.document = document.error();
    }
    result.metadata = std::move(found);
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

OpenedSource::~OpenedSource() {
    if (fd_ >= 0) ::close(fd_);
}

SourceCheck open_import_source(const fs::path& real) {
    SourceCheck check;
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        check.link_appeared = errno == ELOOP;
        return check;
    }
    auto opened = std::make_shared<OpenedSource>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return check;
    if (!S_ISREG(info.st_mode)) {
        check.not_regular = true;
        return check;
    }
    // Reads of a regular file wait as reads do.
    if (::fcntl(fd, F_SETFL, 0) != 0) return check;
    check.opened = std::move(opened);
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
    if (input.write) {
        const auto progress = [&input](float percent) { input.progress.set(percent); };
        if (auto failed = media::convert_media_file(input.source, working,
                                                    input.conversion ? &*input.conversion : nullptr, input.tools,
                                                    progress, *input.cancel,
                                                    input.opened ? input.opened->fd() : -1)) {
            result.error = std::move(failed);
            return result;
        }
    }
    // Without a cancel, a probe ends at its time limit; with one, at once, and the file is not
    // imported (a copy already written stays where it is: it may have replaced a file there).
    result.probe = media::probe_media(input.tools, working, input.cancel.get());
    if (!result.probe && input.cancel->load()) {
        result.error = input.write ? fmt::format("{}: importazione annullata (la copia resta in {})", input.source, working)
                                   : fmt::format("{}: importazione annullata", input.source);
        return result;
    }
    if (!result.probe && (input.tools.ffprobe || input.tools.ffmpeg))
        result.notes.emplace_back("dati del media non letti dal file");
    if (result.probe && result.probe->cover_stream) save_cover(input, working, *result.probe->cover_stream, result);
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

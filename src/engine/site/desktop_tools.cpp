/*
 * Finds the desktop tools under the desktop folder, builds their command lines and starts them.
 * The launchers first resolve their executable through program_path, so a refused or missing
 * program ends there with no process started. The updater and the export go through launch and run
 * detached; the fingerprint deletions have to follow one another, so a detached thread works
 * through them in run_fingerprint_deletes. A log line comes back only for what fails before the
 * launcher returns, as the worker hands back no result.
 */
#include "engine/site/desktop_tools.hpp"

#include "config/files.hpp"
#include "config/folders.hpp"
#include "engine/site/process_runner.hpp"

#include <fmt/format.h>

#include <system_error>
#include <thread>
#include <utility>

namespace nuv::engine {

namespace {

constexpr std::string_view kMarkerUpdater = "Faltrim.exe";
constexpr std::string_view kDatabaseExport = "Hosmer.exe";
constexpr std::string_view kVideoEditor = "Quimbo.exe";
constexpr std::string_view kAudioEditorFolder = "x86";
constexpr std::string_view kAudioEditor = "Drennal.exe";
constexpr std::string_view kFingerprintFolder = "Pirelta";
constexpr std::string_view kFingerprintTool = "PireltaCVSA.exe";


// The channel stays empty, so format_log_line writes no channel part. The path is put before the
// error because the system's message alone would not tell which tool failed.
catalog::LogEntry start_failure(const std::filesystem::path& path, std::string_view error) {
    return {"", fmt::format("{}: {}", path.string(), error), catalog::kLogKindFailure};
}

std::optional<catalog::LogEntry> launch(const Site& site, std::string_view executable,
                                        const std::vector<std::string>& arguments) {
    const std::optional<std::filesystem::path> path = program_path(site, {executable});
    // A tool that is not installed gives the same empty result as a successful start, so a caller
    // cannot tell the two apart.
    if (!path) return std::nullopt;
    const Result<void, StartError> started = start_detached(*path, arguments);
    if (started) return std::nullopt;
    return start_failure(*path, started.error().message());
}

}  // namespace

std::optional<std::filesystem::path> program_path(const Site& site,
                                                  std::initializer_list<std::string_view> components) {
    if (!site.desktop_folder) return std::nullopt;
    std::optional<std::filesystem::path> path = config::join_under(*site.desktop_folder, components);
    // The whole joined path is tested, so a control character in the desktop folder's own name
    // refuses it too.
    if (!path || program_path_refusal(path->native())) return std::nullopt;
    std::error_code error;
    const std::filesystem::file_status found = std::filesystem::status(*path, error);
    // Tests the status already fetched; the overload that takes a path would ask the system a
    // second time.
    if (error || !std::filesystem::exists(found)) return std::nullopt;
    return path;
}

std::string shared_folder_argument(const Site& site) {
    std::string folder = site.shared_folder.string();
    const std::size_t end = folder.find_last_not_of("/\\");
    // For "/mnt/nuv/" the last character to keep is at index 7, so the text is cut from 8 and
    // gives "/SF:/mnt/nuv".
    folder.erase(end == std::string::npos ? 0 : end + 1);
    return "/SF:" + folder;
}

std::string marker_command(const Site& site) { return "BNS-CFW-" + site.site_id; }

std::optional<catalog::LogEntry> launch_marker_updater(const Site& site) {
    // An unknown broadcast address still leaves a bare "/BA:", so the tool is given four arguments
    // in either case.
    return launch(site, kMarkerUpdater,
                  {shared_folder_argument(site), "/CK:" + marker_command(site),
                   "/BA:" + site.broadcast_address.value_or(""), "/MODE:0"});
}

std::optional<catalog::LogEntry> launch_db_export(const Site& site) {
    return launch(site, kDatabaseExport, {shared_folder_argument(site)});
}

std::optional<std::filesystem::path> media_editor_path(const Site& site, bool audio) {
    return audio ? program_path(site, {kAudioEditorFolder, kAudioEditor}) : program_path(site, {kVideoEditor});
}

std::optional<catalog::LogEntry> launch_fingerprint_delete(const Site& site,
                                                           std::span<const catalog::ElementMedia> removed) {
    if (removed.empty()) return std::nullopt;
    const std::optional<std::filesystem::path> tool = program_path(site, {kFingerprintFolder, kFingerprintTool});
    // Unlike launch, a missing tool is reported here, since the elements' fingerprints then stay
    // stored.
    if (!tool)
        return catalog::LogEntry{"", fmt::format("Application not found: {}", kFingerprintTool),
                                 catalog::kLogKindFailure};
    std::vector<std::string> ids;
    ids.reserve(removed.size());
    for (const catalog::ElementMedia& element : removed) ids.push_back(element.universal_id);
    // The wait is spelled out because a default argument does not apply when std::thread calls the
    // function.
    try {
        // The worker owns copies of all it uses: the engine may change its Site meanwhile.
        std::thread(run_fingerprint_deletes, *tool, site.fingerprint_server, std::move(ids), FingerprintWait{})
            .detach();
    } catch (const std::system_error& error) {
        return start_failure(*tool, error.code().message());
    }
    return std::nullopt;
}

void run_fingerprint_deletes(const std::filesystem::path& tool, const std::string& server,
                             const std::vector<std::string>& universal_ids, FingerprintWait wait) {
    std::vector<ChildProcess> left_running;
    for (const std::string& id : universal_ids) {
        // Drops the earlier runs that have ended meanwhile, so the list does not grow with every
        // slow run of a long deletion.
        std::erase_if(left_running, [](ChildProcess& run) { return run.has_ended(); });
        const std::vector<std::string> arguments{server, id, "del"};
        Result<ChildProcess, StartError> started = ChildProcess::start(tool, arguments);
        if (!started) continue;
        ChildProcess run = std::move(started).value();
        const auto began = std::chrono::steady_clock::now();
        bool ended = false;
        // With the defaults, 20 s at one look per 100 ms, a run is looked at about 200 times at
        // most. The steady clock keeps a change of the system time from stretching or cutting the
        // wait.
        while (std::chrono::steady_clock::now() - began < wait.limit) {
            if (run.has_ended()) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(wait.poll);
        }
        // A run that ends during the last sleep also lands here; the next round's sweep or the
        // final wait picks it up.
        if (!ended) left_running.push_back(std::move(run));
    }
    for (ChildProcess& run : left_running) run.wait();
}

std::filesystem::path computer_config_path(const Site& site) {
    return config::computer_config_path(config::Folders{"", site.shared_folder.string(), site.computer_name});
}

}  // namespace nuv::engine

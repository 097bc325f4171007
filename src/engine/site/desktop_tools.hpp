#pragma once
// The desktop program's tools that the server starts when its own work calls for them: the
// marker updater after saved marks changed, the database export after saves and deletions,
// the media editors for a sheet's file, and the fingerprinting tool, which forgets the
// fingerprints of removed elements. They live in the desktop program folder (--vb); without
// the folder, or without a tool's executable, the server does without the tool.
//
// The engine thread never waits for a tool: the launchers start it detached and return as
// soon as it runs; the fingerprint deletions, which must run one after another, run on a
// worker thread of their own. The results are lines for the engine log, for failures only:
// none means there is nothing to log (the tool started, or it is not installed).

#include "catalog/elements/deletion.hpp"
#include "catalog/tables/log_entry.hpp"
#include "engine/site/site.hpp"

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// The desktop program folder joined with the components, one by one; none without the
// folder, when a component is not a plain name, when the path holds a control character
// (program_path_refusal), or when nothing is there (links followed, any error of the question
// counts as nothing).
std::optional<std::filesystem::path> program_path(const Site& site,
                                                  std::initializer_list<std::string_view> components);

// "/SF:" and the shared folder without its trailing "/" and "\" (all of them: a folder made
// only of separators gives "/SF:").
std::string shared_folder_argument(const Site& site);

// "BNS-CFW-{site id}": the command of the change notices a save leaves for the marker
// updater, which is started with it as its key.
std::string marker_command(const Site& site);

// Starts "Faltrim.exe" with "/SF:{shared}", "/CK:" and the marker command, "/BA:{broadcast
// address}" (empty when unknown) and "/MODE:0". A start that fails gives the kind-8 line
// "{path}: {system error}".
std::optional<catalog::LogEntry> launch_marker_updater(const Site& site);

// Starts "Hosmer.exe" with "/SF:{shared}"; failures as the marker updater's.
std::optional<catalog::LogEntry> launch_db_export(const Site& site);

// The audio editor {folder}/x86/Drennal.exe when `audio`, else the video editor
// {folder}/Quimbo.exe; none when it is not installed.
std::optional<std::filesystem::path> media_editor_path(const Site& site, bool audio);

// Starts the deletion of the stored fingerprints of the removed elements (their universal
// ids, in list order, empty ones included) on a detached worker thread and returns at once.
// Nothing for an empty list. Without the tool {folder}/Pirelta/PireltaCVSA.exe: the kind-8
// line "Application not found: PireltaCVSA.exe". When no thread can be had the deletions
// are skipped with the kind-8 line "{path}: {system error}".
std::optional<catalog::LogEntry> launch_fingerprint_delete(const Site& site,
                                                           std::span<const catalog::ElementMedia> removed);

// How long the fingerprint worker waits for one run, and how often it looks.
struct FingerprintWait {
    std::chrono::milliseconds limit{20'000};
    std::chrono::milliseconds poll{100};
};

// The worker's loop: for each id in order, runs `tool` with the server text, the id and
// "del", and waits for it up to the limit, so that at most one run is waited for at a time.
// A run that cannot start is passed over; a run still going at the limit is left running
// and the next id follows. The worker writes no log. Before it returns it reaps every run
// it left behind, waiting for those still going: a run that never ends keeps its worker.
void run_fingerprint_deletes(const std::filesystem::path& tool, const std::string& server,
                             const std::vector<std::string>& universal_ids, FingerprintWait wait = {});

// {shared}/Config/Computer/{computer}/Zentaro_Configuration.xml: this computer's own
// configuration (config::computer_config_path).
std::filesystem::path computer_config_path(const Site& site);

}  // namespace nuv::engine

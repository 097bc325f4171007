#pragma once
// The commercials import: the lists of spots a traffic system delivered are read in the
// command; the codes the common channel lacks become new commercials, whose media files a
// worker thread finds in the chosen source folder and probes; the job's slices then insert
// them and write each broadcast day's commercial document into the channel's lists folder
// for the playout. The job takes the engine's single slot like a media import; its part
// below is what makes it a commercials import.

#include "catalog/advimport/spot_lists.hpp"
#include "catalog/tables/table_ref.hpp"
#include "config/open_folder.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/media_tools.hpp"
#include "protocol/replies/import_outputs.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nuv::config {
class SettingsDoc;
}  // namespace nuv::config

namespace nuv::engine {

// What the worker found for one new commercial.
struct ProbeResult {
    std::optional<media::MediaProbe> probe;  // none when the file could not be probed
    std::string stored_name;                 // the Filename: the subfolder ("a\b\") and the file name
    // The code cannot name a file of the media folder (it holds "/", "\", ":" or ".."): no
    // file was looked for, and the line says so.
    bool unusable_code = false;
};

// The worker's input: copies, so that it shares nothing with the engine but the cancel flag.
struct ProbeInput {
    std::vector<std::string> codes;      // of the new commercials, in order
    std::filesystem::path folder;        // the media folder on this computer
    std::string default_extension;       // ".mp3" or ".mpg"
    std::string subfolder;               // as stored: "" or "a\b\"
    MediaTools tools;                    // none without a site: nothing is probed
    CancelFlag cancel;
    std::function<void()> on_end;        // called last on the worker thread, when set
};

// The body of the worker: one result per code, in order, until the cancel flag is seen.
// The folder is listed once; its entries are matched to the codes by name, ASCII case
// ignored, as the station's Windows computers find them.
std::vector<ProbeResult> probe_new_commercials(const ProbeInput& input);

// The running worker and its result (the exception it threw, when it ended abnormally).
struct ProbeWorker {
    std::thread thread;
    std::future<std::vector<ProbeResult>> result;
};

// A new commercial: a code the common channel lacks, with the title of its first spot.
struct NewCommercial {
    std::string code;
    std::string title;
};

// A list whose name begins "Zut_FileJoin_": the lists folder's run joined it from the
// per-day files, and the import consumes it.
struct JoinedList {
    // The folder it was read in, held open, and its name there: it is removed where it was
    // read, never through a link planted on its path since.
    std::shared_ptr<const config::OpenFolder> folder;
    std::string name;
    std::vector<std::optional<domain::Date>> days;  // of its spots, each once
};

// The commercials part of the slot's job.
struct CommercialsJobState {
    CommercialsJobState() = default;
    CommercialsJobState(const CommercialsJobState&) = delete;
    CommercialsJobState& operator=(const CommercialsJobState&) = delete;
    // Stops and joins a worker still probing (the slot replaced, the engine's end).
    ~CommercialsJobState();

    std::vector<catalog::advimport::AdvSpot> spots;  // every list's, by date, then time
    std::string lists_folder;  // the channel's PathImportAdv; empty on the common channel
    std::vector<NewCommercial> new_commercials;
    std::vector<ProbeResult> results;  // the worker's, once joined
    std::optional<ProbeWorker> worker;
    std::uint64_t next = 0;  // the next result to insert
    // Removed when the job ends, not when it is cancelled nor when a day document of their
    // spots could not be written: until then they are the only copy of their spots.
    std::vector<JoinedList> joined_lists;
    CancelFlag cancel;  // the job's
};

// Whether the commercials' lists are imported into the table (commercials, in any case).
bool is_adv_import_table(catalog::TableRef table);

// Whether a grid of the table offers the commercials import to the caller: the table is
// commercials, the engine has a shared folder, the caller may write commercials, and the
// session's channel is the common channel or has a lists folder (PathImportAdv).
bool adv_import_available(Engine& engine, const SessionContext& context, catalog::TableRef table);

// The table a commercials import goes into: the grid's, when it takes a media import and the
// commercials import is available there. Invalid "la pubblicità si importa nelle commercial,
// sul canale comune o su un canale con la cartella delle liste" otherwise.
EngineResult<catalog::TableRef> check_adv_import_target(Engine& engine, const SessionContext& context,
                                                  std::optional<std::uint64_t> grid);

// "import" with advertising set, after the checks common to every import (no job running, the
// files trimmed and without repeats): the lists read, the new codes found, the worker started
// and the job put in the slot. Refusals leave the slot as it was and the lists where they are.
EngineResult<protocol::ImportStatus> import_commercials_lists(Engine& engine, const SessionContext& context,
                                                              std::optional<std::uint64_t> grid,
                                                              std::vector<std::string> files,
                                                              const protocol::ImportSettings& settings);

// The advertising branch of "import_options".
EngineResult<protocol::ImportOptions> adv_import_options(Engine& engine, const SessionContext& context,
                                                         std::optional<std::uint64_t> grid);

// The commercials step of the poll: joins the finished worker, inserts commercials for at
// most 200 ms, then writes the day documents and ends the job.
void commercials_import_step(Engine& engine, ImportJob& job);

// The keys a commercials import keeps for the next one: Import_Adv's Source, Import's
// SubFolder, and Import_Adv's Folder (the folder of the first list) when there are files.
void set_adv_import_settings(config::SettingsDoc& doc, const protocol::ImportSettings& settings,
                             const std::vector<std::string>& files);

}  // namespace nuv::engine

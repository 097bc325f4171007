#pragma once
// The engine's single long job: a media import, the commercials import, the external-data
// import, a send to other channels or a channel copy, each with its own part in the job and
// its own step. The slot belongs to the engine thread: the tick and every "import_status"
// advance the job one slice (at most 200 ms of work), so the engine goes on answering
// everyone while a job runs. The long
// work on one media file (copy or conversion, probe, cover, companion metadata) runs on a
// worker thread of its own, which shares with the engine only the progress cell and the
// cancel flag and hands its result back through its join.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/import/code_check.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/import/metadata_document.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/media_tools.hpp"
#include "protocol/commands/import_commands.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/import_outputs.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace nuv::engine {

struct CommercialsJobState;  // adv_import.hpp
struct ChannelCopyJobState;  // transfers/channel_copy_job.hpp
struct SendJobState;         // transfers/send_job.hpp
struct ExternalJobState;     // external_import.hpp

// The progress of the current file, 0 to 100, written by the worker's copy or conversion
// and read by "import_status"; absent until the worker reports. A handle: its copies (the
// job's and the worker's) share one cell under one lock.
class JobProgress {
public:
    void set(float percent) const { set(std::optional<float>(percent)); }
    void set(std::optional<float> percent) const {
        const std::lock_guard lock(cell_->mutex);
        cell_->percent = percent;
    }
    void clear() const { set(std::nullopt); }
    std::optional<float> get() const {
        const std::lock_guard lock(cell_->mutex);
        return cell_->percent;
    }

private:
    struct Cell {
        std::mutex mutex;
        std::optional<float> percent;
    };
    std::shared_ptr<Cell> cell_ = std::make_shared<Cell>();
};

// Set on the engine thread ("import_cancel", the owner's session gone, the engine's end);
// read by the worker between blocks of its copy or of its program's output. Shared by the
// job and its worker.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The decisions the media step takes for one media file before its worker starts, which the
// per-file import needs after the join.
struct ImportFile {
    std::string file;                // as the command listed it (trimmed)
    catalog::ElementRecord element;  // the new element's starting record
    std::string channel;             // the new element's "channel" field
    std::string stored_name;         // the Filename the element gets (backslashes)
    std::string destination;         // full path (backslashes); for LINK the file itself
    bool write = false;              // the worker writes the destination from the file
    // The folder holding the file, opened beneath its import folder, and the file's name in
    // it: a move removes the source there. None when the file could not be opened.
    std::shared_ptr<const config::OpenFolder> source_folder{};
    std::string source_name{};
};

// What the worker hands to the per-file import for one file.
struct ImportedMetadata {
    std::string path;  // the companion document beside the source file
    // The document as read, or why it could not be read or parsed.
    std::variant<catalog::import::MetadataDocument, std::string> document;
};

struct ImportedMedia {
    std::optional<media::MediaProbe> probe;  // read from the destination
    std::vector<std::string> notes;          // remarks for the file's line, in order
    // Writing the destination failed; nothing else is set. The destination is left as it
    // was (the worker writes a temporary name and renames it only on success).
    std::optional<std::string> error;
    std::optional<std::string> image;  // the Image field: the cover relative to the source folder
    // The cover picture written: the "Metadata" folder it was made in, held open, and its
    // name there, so that a cover that goes is removed where it was written, never through a
    // link planted on its path since.
    struct Cover {
        std::shared_ptr<const config::OpenFolder> folder;
        std::string name;
    };
    std::optional<Cover> cover;
    std::optional<ImportedMetadata> metadata;  // the file's own document, when looked for and found
    // The new element's code was found free among the rows up to this ID (the worker's
    // check); none when it was not checked, was taken or the check failed.
    std::optional<std::int64_t> code_free_up_to;
};

// The running worker of the job's current file: its thread, its result (ready once the
// worker returned, or holding what it threw) and the decisions taken before it started.
struct ImportWorker {
    std::thread thread;
    std::future<ImportedMedia> result;
    ImportFile file;
};

// The one job of the slot. A job that has ended stays, with its final status, until a new
// job replaces it.
struct ImportJob {
    explicit ImportJob(catalog::TableRef target) : table(target) {}
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;
    // Cancels and joins a worker still running, so that neither the slot nor the engine's end
    // leaves a joinable thread behind (which would end the process).
    ~ImportJob();

    std::optional<std::uint64_t> sheet;  // the open sheet a media import fills; none for a grid
    protocol::ImportStatus status;
    SessionContext context;  // of the request that started the job
    catalog::TableRef table;  // the target
    std::vector<std::string> segment_files;
    // The first position of each name among segment_files (ASCII case folded), for the names
    // up to indexed_segments: each file of a sheet import is looked up here, where a search of
    // the list cost the files times the segments.
    std::unordered_map<std::string, std::size_t> segment_positions;
    std::size_t indexed_segments = 0;
    protocol::ImportSettings settings;  // as adjusted by the start
    std::string source_folder;          // the chosen media source's folder
    std::vector<std::string> files;     // trimmed, without duplicates
    // The folders the job may read files from, read once at its start (import_folders), and
    // those of them that are the administrator's (the shared folder, --import-folder), which
    // are opened following links; a media source's folder must not be a link itself.
    std::vector<std::filesystem::path> import_roots;
    std::vector<std::filesystem::path> administrator_roots;
    std::optional<catalog::import::MediaConversionRecord> conversion;
    // Checks the codes of the new elements of an import into a grid's table on the workers,
    // so that their saves on the engine thread do not read the whole table; none for a
    // sheet, or where the catalog gives none (each save then checks its code alone).
    std::shared_ptr<catalog::import::CodeChecker> code_checker;
    std::optional<ImportWorker> worker;
    // The part of a commercials import (adv_import.hpp); it stops its own worker.
    std::shared_ptr<CommercialsJobState> commercials;
    // The part of a channel copy (transfers/channel_copy_job.hpp); it joins its own worker.
    std::shared_ptr<ChannelCopyJobState> channel_copy;
    // The part of a send to other channels (transfers/send_job.hpp); it joins its own worker.
    std::shared_ptr<SendJobState> send;
    // The part of an external-data import (external_import.hpp).
    std::shared_ptr<ExternalJobState> external;
    // The step of a job that a module above the imports runs in the slot (a send, a channel
    // copy), which poll_import_job calls in place of the imports' own steps.
    void (*step)(Engine& engine, ImportJob& job) = nullptr;
    // A job with no part is a media import.
    JobProgress progress;
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    std::size_t next_file = 0;
    // Numbering by the highest code: the code the job's next new element takes. The highest
    // code is read once, for the first file (each reading scans the table's codes); a save
    // that finds its code taken meanwhile reads it again (new_import_element).
    std::optional<std::string> next_code;

    // Appends a line and counts it: "listed" counts nothing; every other outcome counts as
    // done and as imported (inserted, overwritten, metadata), skipped or failed.
    void push_line(std::string file, protocol::ImportOutcome outcome, std::string text,
                   std::optional<std::int64_t> id = std::nullopt);
    // A line without element: counted skipped when the outcome is skipped, failed otherwise.
    void push_line_text(std::string file, protocol::ImportOutcome outcome, std::string text);
    // The messages of what failed after the job's writes (its exports), as failed lines that
    // count no element.
    void push_messages(std::vector<std::string> messages);

    bool cancelled() const { return cancel->load(); }

    // The position of the first of segment_files named `name`, ASCII case ignored.
    std::optional<std::size_t> segment_position(std::string_view name);
};

// The job in the slot when the caller may see it: its user (both absent, or equal) started
// it. Invalid "nessuna importazione" for an empty slot, "l'importazione in corso è di un
// altro utente" otherwise.
EngineResult<ImportJob*> current_import_job(Engine& engine, const SessionContext& context);

// Invalid "c'è già un'importazione in corso: aspetta che finisca" while the slot's job runs;
// every starter asks before it fills the slot, whoever asks.
EngineResult<void> check_no_running_job(const Engine& engine);

// Puts a new job in the slot (dropping an ended one) and runs its first slice.
void start_import_job(Engine& engine, std::shared_ptr<ImportJob> job);

// A running import into a grid's table writes it file by file and announces it once, at its
// end: until then the open grids of that table are not read again for the change stamps it
// leaves (reading 100,000 rows holds the engine thread for half a second, every time).
bool job_writes_table(const Engine& engine, catalog::TableRef table);

// Advances the slot's job by one slice; run by the tick, by "import_status" and by every
// starter right after it filled the slot.
void poll_import_job(Engine& engine);

// The media step's slice (media_import.cpp).
void media_import_step(Engine& engine, ImportJob& job);

// A new element of the job's table for the next file, with its code: from the job's
// numbering when the station numbers by the highest code, after a new reading of the
// highest code when `read_highest` is true or the job has none yet (media_import.cpp).
catalog::CatalogResult<catalog::ElementRecord> new_import_element(Engine& engine, ImportJob& job, bool read_highest);

// The common end of a media or commercials import: the status closed, the end line logged,
// the database export started and the table announced when something was imported (grid
// imports only), the import settings saved.
void finish_import(Engine& engine, ImportJob& job);

// One line of the engine log with the job's channel and user; dropped without a site.
void job_log(Engine& engine, const SessionContext& context, std::uint8_t kind, std::string text);

// Writes a metadata document's fields (each converted by parse_metadata_date with `now`)
// into every record of its table that holds `media_file` and says how it went: "metadati
// scritti in {table} ({ids})", "metadati: nessun elemento di {table} con il file" or
// "metadati non scritti: {error}". The records are looked for in the channel that holds the
// table's rows for the job's channel. The catalog's log lines go to the engine log.
std::string write_import_metadata(Engine& engine, const ImportJob& job, const catalog::import::MetadataDocument& document,
                                  const std::string& media_file, bool match_by_name, const domain::DateTime& now);

// The status as the caller sees it: the progress cell read while a worker runs.
protocol::ImportStatus import_status_of(const ImportJob& job);

EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ImportStatus& command);
EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ImportCancel& command);
// What one "import" may carry, refused before anything else is looked at: more files than a
// person picks in the dialog (a folder lists at most 5,000 entries), more segment files than
// a sheet shows, texts longer than a path of this computer.
inline constexpr std::size_t kMaxImportFiles = 10'000;
inline constexpr std::size_t kMaxImportSegmentFiles = 10'000;
inline constexpr std::size_t kMaxImportTextBytes = 4'096;

// "import": a media import of an open grid's table or of an open sheet.
EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::Import& command);

}  // namespace nuv::engine

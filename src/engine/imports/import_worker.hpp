#pragma once
// The work of one media file of a media import, on a thread of its own so that the engine
// thread goes on serving commands: the source read as media first (with a program to read it,
// a source in which ffprobe finds no stream, or that it cannot read, fails "{source}: non è
// un file multimediale (...)" and is neither copied nor linked), its size checked against the
// room left in the destination's folder ("spazio insufficiente in {folder}: ..."), the
// destination written (copied or converted), the media data read from it, the cover picture
// saved beside it in "Metadata", and the file's own metadata document found next to the
// source. The worker owns its input, touches no engine
// state and shares only the job's progress cell and cancel flag; its result comes back once,
// through the join, after the engine has seen that the thread ended.

#include "engine/imports/import_job.hpp"
#include "engine/site/media_tools.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

// A file of the import list opened for reading on the engine thread, beneath the import
// folder that holds it (config/open_folder.hpp: no link on the way, the file itself
// included), and found to be a regular file there: the worker copies, probes and reads beside
// it what was looked at, whatever takes the name meanwhile.
struct SourceCheck {
    std::shared_ptr<const config::OpenedFile> opened;   // a regular file, opened; none otherwise
    std::shared_ptr<const config::OpenFolder> folder;   // the folder holding it, when it opened
    std::string name;                                    // the file's name in that folder
    bool not_regular = false;    // opened, and a folder, a FIFO or a device: not imported
    bool link_appeared = false;  // a link met on the way, or the path lies in no import folder
};

// Opens `file` (an absolute path, '/' separated) beneath the first of the job's import
// folders that holds it by its text, without waiting: a FIFO or a device is never read, and no
// program is run on it. A path that cannot be opened (not there, no permission) gives neither
// flag: the file's work reports it.
SourceCheck open_import_source(const ImportJob& job, const std::string& file);

// Everything a worker needs, owned by it.
struct WorkerInput {
    std::string destination;  // where the file is to be (backslashes allowed); for LINK the file itself
    std::string source;       // the file the command named
    // The source as opened on the engine thread, with the folder holding it and its name there,
    // when it was. The worker reads and probes that descriptor, and writes beneath the media
    // folder's: no name is opened again by path.
    std::shared_ptr<const config::OpenedFile> opened;
    std::shared_ptr<const config::OpenFolder> source_folder;
    std::string source_name;
    std::string media_folder;  // the folder of the destination's media source
    std::string subfolder;    // the settings' subfolder as trimmed for stored names ("a\b\" or "")
    std::optional<catalog::import::MediaConversionRecord> conversion;
    MediaTools tools;         // none of the two without a site
    JobProgress progress;     // the job's shared cells
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    bool write = false;       // the destination is to be written from the source
    bool link = false;        // the operation is LINK
    bool metadata = false;    // look for the file's own metadata document
    // The new element's code, checked beside the copy and the probe (both or neither).
    std::shared_ptr<catalog::import::CodeChecker> code_checker;
    std::optional<catalog::import::CodeCheck> code_check;
    // Called on the worker's thread as the very last thing, once the result is ready: the
    // media step wakes the engine thread with it, so that the next file does not wait for
    // the next tick.
    std::function<void()> on_end;
};

// The worker's work, run to its end on the calling thread.
ImportedMedia run_import_worker(const WorkerInput& input);

// Starts the worker of one file on a thread of its own (the job's destructor cancels and
// joins one still running).
ImportWorker start_import_worker(WorkerInput input, ImportFile file);
// Whether the worker has returned, asked without waiting.
bool worker_ended(const ImportWorker& worker);
// Joins an ended worker and gives its result; a worker that stopped without one gives the
// failure "errore interno del lavoro sul file".
ImportedMedia join_import_worker(ImportWorker& worker);

// The name of the file's own metadata document among the names of its folder: the first,
// in ascending order, that is the file's name (with its extension), ".", something, and
// ".velmomd" (compared in lower case); none when no name belongs to the file.
std::optional<std::string> metadata_companion(const std::string& file_name, const std::vector<std::string>& names);

}  // namespace nuv::engine

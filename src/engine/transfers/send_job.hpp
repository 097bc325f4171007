#pragma once
// Sending chosen elements of a grid to other channels as the engine's single job: each
// (element, channel) pair is one catalog send (a new copy, or a refresh of the copy the
// channel holds), in slices of at most 200 ms on the engine thread; then the media files the
// new copies need are copied on a worker thread, the export files that depend on the copied
// rows are rewritten and the open grids are told.
//
// A media file at a copy's target is never written in place: a file that another element
// names stays (the copy's line says so), any other is copied under a temporary name beside
// the target and renamed over it once complete. A cancel stops the records between pairs; the
// file copies of the copies already committed go on, and the job ends only once their worker
// has ended and its lines are in.

#include "catalog/send/send_records.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/transfers/transfer_worker.hpp"
#include "protocol/commands/transfer_commands.hpp"
#include "protocol/replies/import_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

// One (element, channel) pair of a send.
struct SendItem {
    std::optional<std::int64_t> overwrite;  // the copy the pair refreshes; none: a new copy
    std::string title;                      // for the labels and the lines
    std::string channel;                    // the target; empty for the common channel
    std::int64_t id = 0;                    // the element sent
    bool skip = false;                      // the channel holds a copy and the user said skip
};

// A media file a committed copy needs, with the target channel; `refused` when it must not
// be copied (the target is another element's file), with the reason. Each path lies in the
// folder of its media source, which the copy reads and writes beneath.
struct SentFile {
    std::string from;  // as the catalog gives it (backslashes kept)
    std::string to;
    std::string channel;
    std::optional<std::string> refused;
    std::optional<std::string> from_folder{};  // the source's media folder
    std::optional<std::string> to_folder{};    // the target channel's media folder
};

// What became of one file: its paths as given, and the failure's text, if any.
struct SentFileResult {
    std::string from;
    std::string to;
    std::string channel;
    std::optional<std::string> error;
};

// The body of the file-copy worker: each file in order, the refused ones reported as they
// are. Backslashes become slashes to reach the file system. The source is opened beneath its
// media folder and the copy is written beneath the target's (config/open_folder.hpp): either
// folder itself a link, a link on the way beneath it, or a path that leaves it refuses the
// file, so a file or folder swapped for a link after the send checked it leads the copy
// nowhere else. The target's folders below its media folder are created as needed (the media
// folder itself when missing); the copy goes to a temporary name created there exclusively and
// replaces the target only once complete, so a failure leaves a file already there as it was.
std::vector<SentFileResult> copy_sent_files(const std::vector<SentFile>& files);

// The send part of the slot's job.
struct SendJobState {
    SendJobState(catalog::TableRef source, catalog::TableRef target) : source_table(source), target_table(target) {}

    catalog::TableRef source_table;
    catalog::TableRef target_table;
    std::vector<SendItem> items;
    std::vector<SentFile> pending_files;
    std::vector<std::string> written_channels;  // the channels that received a copy, each once
    std::uint64_t next = 0;
    std::uint64_t copied = 0;  // records inserted or refreshed
    bool duplicate_file = false;
    // The file copies; joined when the job is dropped.
    std::optional<TransferWorker<std::vector<SentFileResult>>> worker;
};

// "send": the checks, the copies the channels hold, the items, the start line, the job in the
// slot and its first slice.
EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::Send& command);

// The send's turn of the poll: records for at most 200 ms, then the file phase (the worker
// started, polled, joined and reported), then the end.
void send_step(Engine& engine, ImportJob& job);

}  // namespace nuv::engine

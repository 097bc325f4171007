#pragma once
// The channel copy: the session's channel takes whole tables from another channel of its
// kind, one table after the other, as the engine's single job. A table copy replaces up to
// hundreds of thousands of rows in one transaction and may last tens of seconds, so it runs
// on a worker thread of the job with a connection of its own (catalog::TableCopier, which
// holds copies of what it reads of the catalog): the engine thread polls it without waiting,
// goes on answering everyone, and shows how far the table's deletion and copy have come as
// the job's percent. The job's map of old to new IDs passes from one table to the next, so that a
// song copied after the properties names their copies.

#include "catalog/chcopy/remap.hpp"
#include "catalog/chcopy/table_copy.hpp"
#include "catalog/tables/log_entry.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/transfers/transfer_worker.hpp"
#include "protocol/commands/transfer_commands.hpp"
#include "protocol/replies/import_outputs.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuv::engine {

// One table copy of a job.
struct ChannelCopyItem {
    std::optional<std::int64_t> group;  // the property group; only for properties
    std::string table;                  // as the copy's table list names it
    std::string caption;                // the job's current step and the head of its lines
    std::string log_suffix;             // after the table's name in the log lines
};

// What the worker of one table hands back: the copy's outcome or why it failed. The job's
// map grew (in place) only when the copy succeeded.
struct TableCopyDone {
    catalog::CatalogResult<catalog::TableCopyOutcome> outcome;
};

// The channel-copy part of the slot's job.
struct ChannelCopyJobState {
    std::string source;  // the acronym copied from, as the channel list writes it
    std::vector<ChannelCopyItem> items;
    std::vector<catalog::TableRef> changed_tables;  // each once, in the order first changed
    // Handed to each table's worker, read by nothing else while a worker runs.
    std::shared_ptr<catalog::chcopy::IdMap> map = std::make_shared<catalog::chcopy::IdMap>();
    std::uint64_t next = 0;  // the next item
    catalog::TableCopier copier;
    // The table being copied; joined when the job is dropped (the engine's end waits for the
    // table's transaction to end rather than leave a thread behind).
    std::optional<TransferWorker<TableCopyDone>> worker;
};

// Removes the events files of elements whose events went (a table copy's, a send's), through
// the site; the lines for the engine log.
std::vector<catalog::LogEntry> remove_copied_events_files(const Site& site,
                                                          std::span<const catalog::EventsFileRemoval> removals);

// "channel_copy": the checks, the items in the copy's table order, the start line, the job in
// the slot and its first turn.
EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ChannelCopy& command);

// The channel copy's turn of the poll: joins a table's worker that has ended and reports the
// table, then starts the next table's worker, or ends the job after the last table, a cancel
// or a failing table.
void channel_copy_step(Engine& engine, ImportJob& job);

}  // namespace nuv::engine

/*
 * Copies chosen tables from another channel into the session's channel as a background job. The
 * command checks the whole request, lists the items to copy and hands the job to the engine;
 * channel_copy_step then runs once per turn, starting one table on a worker thread and reporting
 * it in a later turn when the worker has ended. Job status, log and events files are touched only
 * on the engine's side, while the worker gets its own request and returns an outcome. A failed
 * table or a cancellation ends the job, but tables already copied stay copied and are still
 * announced.
 */
#include "engine/transfers/channel_copy_job.hpp"

#include "catalog/chcopy/copy_tables.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/events_files.hpp"
#include "engine/transfers/transfer_options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace nuv::engine {

namespace channel_copy_job {
namespace {

using protocol::ImportOutcome;

// Table names from the request are compared without regard to ASCII case.
bool requested(const std::vector<std::string>& tables, std::string_view name) {
    return std::ranges::any_of(tables, [&](const std::string& table) { return domain::equals_ascii_ci(table, name); });
}

// Added to the start and end log lines of a properties item, so that two runs over the same table
// can be told apart.
std::string_view group_log_suffix(std::int64_t group) {
    return group == 0 ? " for (songs)" : " (for clips, commercials or dcp)";
}

// The items in the order of the copy's table list, whatever the request's order and repeats;
// properties once per group that a requested media table needs, or a note why none.
void build_items(ChannelCopyJobState& state, const std::vector<std::string>& tables, std::vector<std::string>& notes) {
    // Walking the catalog's list rather than the request gives the fixed order and drops repeats:
    // a table asked for twice still makes one item.
    for (const catalog::chcopy::CopyTable& entry : catalog::chcopy::channel_copy_tables()) {
        if (!requested(tables, entry.table.name())) continue;
        if (entry.table != "properties") {
            state.items.push_back({std::nullopt, std::string(entry.table.name()), std::string(entry.caption), ""});
            continue;
        }
        // The groups are worked out from the whole request, not from this entry, because it is the
        // other requested tables that decide which properties are needed.
        const std::vector<catalog::chcopy::PropertyGroup> groups = catalog::chcopy::table_group_label(tables);
        if (groups.empty())
            notes.push_back(fmt::format("{}: si copiano solo con canzoni, clip, pubblicità o cinema", entry.caption));
        for (const catalog::chcopy::PropertyGroup& group : groups)
            state.items.push_back({group.group_type, std::string(entry.table.name()),
                                   fmt::format("{} {}", entry.caption, group.label),
                                   std::string(group_log_suffix(group.group_type))});
    }
}

std::string computer_name(const Engine& engine) {
    return engine.start.site ? engine.start.site->computer_name : std::string();
}

// The copy of one table on a worker thread: it reports how far the deletion and the copy
// have come as the job's percent and asks the engine thread for a turn as it ends.
void start_table(Engine& engine, ImportJob& job, ChannelCopyJobState& state, const ChannelCopyItem& item) {
    // The request holds what the worker needs by value, so the thread does not reach into the
    // engine or the job for it.
    catalog::TableCopyRequest request{item.table, item.group, state.source, job.context.channel, computer_name(engine)};
    job.progress.set(0.0f);
    // The progress cell is captured by value, so the callback keeps no reference to the job. 30
    // rows of 120 give 25 percent; a total of zero counts as 100 and avoids dividing by zero.
    catalog::TableCopyProgress progress = [cell = job.progress](std::uint64_t done, std::uint64_t total) {
        cell.set(total == 0 ? 100.0f : static_cast<float>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
    };
    // Copier, map and progress are captured by value as well, while the request moves in. The map
    // is reached through a handle, so each table's copy is given the same one.
    state.worker.emplace(TransferWorker<TableCopyDone>::start(
        [copier = state.copier, request = std::move(request), map = state.map, progress = std::move(progress)] {
            return TableCopyDone{copier(request, *map, progress)};
        },
        engine.wake_job));
}

// The events files of a copied table: the target's old elements' removed, the copies' written.
void write_events_files(Engine& engine, const ImportJob& job, const catalog::TableCopyOutcome& outcome) {
    if (!engine.start.site) return;
    const Site& site = *engine.start.site;
    // Removal comes before saving, so that a file just written for a copy cannot be deleted by the
    // cleanup of the old elements. The lines of both are gathered and written to the log in one
    // go.
    std::vector<catalog::LogEntry> log = remove_copied_events_files(site, outcome.events_to_remove);
    for (const catalog::CopiedEvents& copied : outcome.events_to_save) {
        EventsFileSaved saved = save_events_file(site, copied.table, copied.element_id, job.context.channel,
                                                 fmt::format("IDElement {}", copied.element_id), copied.events);
        for (catalog::LogEntry& line : saved.lines) log.push_back(std::move(line));
    }
    write_log_entries(engine.start.site, job.context.user, log);
}

// Keeps each table once: properties copied for two groups are two items, but the grids are told of
// one changed table.
void add_changed(ChannelCopyJobState& state, catalog::TableRef table) {
    if (std::ranges::find(state.changed_tables, table) == state.changed_tables.end())
        state.changed_tables.push_back(table);
}

// Reports the table the ended worker copied; false when the copy failed, which stops the job.
bool report_table(Engine& engine, ImportJob& job, ChannelCopyJobState& state, const ChannelCopyItem& item,
                  std::optional<TableCopyDone> done) {
    const std::string sql_name = tables(engine).table_name(item.table);
    bool copied = true;
    // An empty `done` means that the worker ended without giving a result, and is reported as an
    // internal error; otherwise the failure's own message is used.
    if (!done || !done->outcome) {
        const std::string error = done ? done->outcome.error().message() : std::string("copia interrotta (errore interno)");
        job_log(engine, job.context, 8, fmt::format("Import Table : {} : {}", sql_name, error));
        job.push_line(sql_name, ImportOutcome::Failed,
                      fmt::format("{}: non copiata (nessuna riga cambiata): {}", item.caption, error));
        copied = false;
    } else if (const catalog::TableCopyOutcome& outcome = *done->outcome; outcome.note) {
        // A note means that the table was passed over, not that it failed: the line says skipped,
        // no table is marked as changed and the job goes on.
        job.push_line(sql_name, ImportOutcome::Skipped, fmt::format("{}: non copiata, {}", item.caption, *outcome.note));
    } else {
        std::string text = fmt::format("{}: tolte {}, copiate {}", item.caption, outcome.removed, outcome.copied);
        if (outcome.details != 0) text += fmt::format(", dettagli {}", outcome.details);
        if (outcome.events != 0) text += fmt::format(", eventi {}", outcome.events);
        job.push_line(sql_name, ImportOutcome::Inserted, std::move(text));
        write_events_files(engine, job, outcome);
        // The copy's tables are the catalog's own names, each a table of the table of tables.
        if (const std::optional<catalog::TableRef> table = catalog::TableRef::named(item.table)) {
            add_changed(state, *table);
            // A table with a details table changes both, so grids showing the details must be told
            // too.
            if (const catalog::chcopy::CopyTable* entry = catalog::chcopy::find_copy_table(*table); entry && entry->details)
                add_changed(state, entry->details->table);
        }
    }
    // Logged after a failure or a skip as well, so each start line of a table gets its end line.
    job_log(engine, job.context, 3, fmt::format("End Import Table : {}{}", sql_name, item.log_suffix));
    return copied;
}

// The end of the job: the tables not reached as skipped lines, the end line, the desktop
// program's database export and the grids told of the tables changed.
void finish(Engine& engine, ImportJob& job, ChannelCopyJobState& state, std::string_view stop_reason) {
    // `next` already stands past the table last reported, so a failed table is not listed a second
    // time as skipped. When all the tables were reached the loop does not run and the empty reason
    // is not shown.
    for (; state.next < state.items.size(); ++state.next) {
        const ChannelCopyItem& item = state.items[state.next];
        job.push_line(tables(engine).table_name(item.table), ImportOutcome::Skipped,
                      fmt::format("{}: non copiata, {}", item.caption, stop_reason));
    }
    job_log(engine, job.context, 3,
            fmt::format("End Import from channel {} to channel {}", state.source, job.context.channel));
    // A job that changed nothing launches no export and tells no grid. One stopped halfway still
    // does both for the tables copied before the stop.
    if (!state.changed_tables.empty()) {
        if (engine.start.site)
            if (const std::optional<catalog::LogEntry> line = launch_db_export(*engine.start.site))
                job_log(engine, job.context, line->kind, line->text);
        for (const catalog::TableRef table : state.changed_tables)
            job.push_messages(after_write(engine, job.context, table, WriteKind::channel_copy));
    }
    // The lines and messages are pushed before the job is marked as no longer running, so its
    // final status is complete; the current table and percent are cleared because no copy is under
    // way.
    job.status.running = false;
    job.status.current.clear();
    job.status.percent.reset();
    job.progress.clear();
    job.status.cancelled = job.cancelled();
}

}  // namespace

}  // namespace channel_copy_job

// Returns the log lines instead of writing them, which lets the caller put them ahead of the lines
// about the files saved.
std::vector<catalog::LogEntry> remove_copied_events_files(const Site& site,
                                                          std::span<const catalog::EventsFileRemoval> removals) {
    std::vector<EventsFileTarget> targets;
    targets.reserve(removals.size());
    for (const catalog::EventsFileRemoval& removal : removals)
        targets.emplace_back(events_target::Element{removal.table, removal.channel, removal.element_id});
    return remove_events_file(site, targets);
}

// Nothing is started until the source, the tables, the rights and the absence of another job have
// all been checked: one table that is not allowed refuses the whole request.
EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ChannelCopy& command) {
    using namespace channel_copy_job;
    auto checked = channel_copy_check(engine, context);
    if (!checked) return fail(CommandError::invalid(std::move(checked).error()));
    // The source must be among the channels the check offers. The job later uses the code as found
    // there, not in the letter case the request typed.
    const auto source = std::ranges::find_if(
        checked->channels, [&](const auto& channel) { return domain::equals_ascii_ci(channel.first, command.source); });
    if (source == checked->channels.end())
        return fail(CommandError::invalid(fmt::format(
            "non si importa dal canale {} (dev'essere un altro canale dello stesso tipo)", command.source)));
    if (command.tables.empty()) return fail(CommandError::invalid("scegli almeno una tabella"));
    for (const std::string& table : command.tables) {
        const auto offered = std::ranges::find_if(
            checked->tables, [&](const auto& copyable) { return domain::equals_ascii_ci(copyable.first, table); });
        if (offered == checked->tables.end())
            return fail(CommandError::invalid(fmt::format("la tabella {} non si importa in questo canale", table)));
        // Being offered is not enough: the copy removes rows of the target table, so the session
        // must also be allowed to replace it.
        if (!may_replace_table(engine, context, offered->first))
            return fail(CommandError::invalid(fmt::format("{}: sola lettura", offered->first)));
    }
    NUV_TRY(check_no_running_job(engine));

    auto state = std::make_shared<ChannelCopyJobState>();
    state->source = source->first;
    // Obtained before anything is logged or started, so a failure here answers the command and
    // leaves no job behind.
    state->copier = NUV_TRY(transfers(engine).table_copier());
    std::vector<std::string> notes;
    build_items(*state, command.tables, notes);

    job_log(engine, context, 3, fmt::format("Start Import from channel {} to channel {}", state->source, context.channel));
    auto job = std::make_shared<ImportJob>(catalog::TableRef("channel"));
    job->status.table = "channel";
    job->status.total = state->items.size();
    // The notes become lines at once. If only properties were asked for, there are no items: the
    // total is 0, the note explains why and the first step finishes the job.
    for (std::string& note : notes)
        job->status.lines.push_back(protocol::ImportLine{"", ImportOutcome::Skipped, std::move(note), std::nullopt});
    job->context = context;
    // The state is moved into the job here, so its item count and source had to be read before
    // this point.
    job->channel_copy = std::move(state);
    job->step = channel_copy_step;
    start_import_job(engine, std::move(job));
    // `job` was moved away, so the first status is read from the job the engine now holds.
    return import_status_of(*engine.import_job);
}

// One turn of the job. With two tables, the first turn starts item 0 and sets `next` to 1; the
// turn after its worker ends reports item 0 and starts item 1; the one after that reports item 1,
// finds `next` equal to 2 and finishes.
void channel_copy_step(Engine& engine, ImportJob& job) {
    using namespace channel_copy_job;
    ChannelCopyJobState& state = *job.channel_copy;
    if (state.worker) {
        // A turn can come while the copy is still going; returning here keeps join from blocking
        // the engine thread.
        if (!state.worker->ended()) return;
        std::optional<TableCopyDone> done = state.worker->join();
        state.worker.reset();
        job.progress.clear();
        // `next` was advanced when the table was started, so the one being reported is just before
        // it.
        const ChannelCopyItem& item = state.items[state.next - 1];
        if (!report_table(engine, job, state, item, std::move(done))) return finish(engine, job, state, "fermata per l'errore");
    }
    // Tested before the cancellation, so when no table is left there is none to report as
    // cancelled.
    if (state.next == state.items.size()) return finish(engine, job, state, "");
    // Looked at between tables: a copy already under way is waited for and reported before the job
    // stops.
    if (job.cancelled()) return finish(engine, job, state, "annullata");
    // The reference stays valid while the worker runs, as the item list is not changed after the
    // job has started.
    const ChannelCopyItem& item = state.items[state.next++];
    job.status.current = item.caption;
    job_log(engine, job.context, 3,
            fmt::format("Start Import Table : {}{}", tables(engine).table_name(item.table), item.log_suffix));
    start_table(engine, job, state, item);
}

}  // namespace nuv::engine

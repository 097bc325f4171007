/*
 * Turns a send command into a queue of (element, channel) pairs and works through it in turns of
 * the engine's poll. Titles and existing copies are looked up once, when the command arrives, so
 * later turns need only the job's state. A turn first sends pairs through the catalog and collects
 * the media files their copies need; once the pairs are done, a worker copies those files while
 * further turns poll it. Questions to the catalog are settled on the engine thread beforehand, and
 * the worker gets its own copy of the file list. The closing step follows the last pair or the
 * worker's results.
 */
#include "engine/transfers/send_job.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/elements/media_paths.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/recycle/bin_paths.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/media/media_convert.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/events_files.hpp"
#include "engine/site/media_on_disk.hpp"
#include "engine/site/process_runner.hpp"
#include "engine/transfers/channel_copy_job.hpp"
#include "engine/transfers/transfer_options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <utility>

namespace nuv::engine {

namespace send_job {
namespace {

namespace fs = std::filesystem;
using protocol::ImportOutcome;

// The clock is read after a pair has been sent, so a turn may overrun this limit by the length of
// its last pair, and a slow pair still makes progress. Skipped pairs do not look at the clock.
constexpr auto kSliceLimit = std::chrono::milliseconds(200);
constexpr std::string_view kInUse = "usato da un altro elemento";
constexpr std::string_view kBadPath = "percorso non valido (passa per una cartella \"..\")";
constexpr std::string_view kOutside = "il file è fuori dalla cartella della sua sorgente";

std::string channel_label(std::string_view channel) { return channel.empty() ? "comune" : std::string(channel); }

// The file of this computer a path of the catalog names; none for a path through a ".."
// folder, which the send neither reads nor writes (a file name from the database must not
// lead a copy out of the media folders).
std::optional<std::string> local_path(std::string_view path) { return catalog::local_file_path(path, std::nullopt); }

// The grid's title of each id, "ID {}" for an id without a row or a title column.
std::vector<std::string> titles_of(const OpenGrid& grid, catalog::TableRef source_table, const std::vector<std::int64_t>& ids) {
    const grid::GridData& data = *grid.data;
    std::optional<std::size_t> column = data.column_index(source_table->send.name_column());
    if (!column) column = data.column_index("title");
    std::vector<std::string> titles;
    // One title per ID, in the order of the IDs: the handler pairs titles[i] with ids[i], so an ID
    // without a row must still add an entry. With IDs 7 and 9 and no row for 9, the result is the
    // title of 7 and then "ID 9".
    for (const std::int64_t id : ids) {
        const std::optional<std::size_t> row = data.find_row_by_value(domain::Value::integer(id));
        // The column index is tested against the row's own cells, so a short row falls back to the
        // ID instead of being read past its end.
        if (row && column && *column < data.rows[*row].cells.size())
            titles.push_back(data.rows[*row].cells[*column].to_text());
        else
            titles.push_back(fmt::format("ID {}", id));
    }
    return titles;
}

// Whether the file at a copy's target may be replaced: a file that another element names
// (the copy itself aside) stays. Asked on the engine thread, which alone reaches the catalog.
std::optional<std::string> refusal(Engine& engine, catalog::TableRef target_table, std::int64_t copy,
                                   const catalog::FileCopy& file) {
    const std::optional<std::string> from = local_path(file.from);
    const std::optional<std::string> to = local_path(file.to);
    if (!from || !to) return std::string(kBadPath);
    // Looked at beneath the target's folder, where the copy is written: an entry there counts
    // (a link too, which the copy would replace), and nothing is looked at through a link on
    // the way or outside the folder.
    const std::optional<SourcePlace> place = source_place(file.to, file.to_folder);
    // With nothing at the target there is nothing to protect. A target that does not lie in its
    // folder also passes here; the worker repeats the lookup and fails that file with kOutside.
    if (!place || !entry_at(*place)) return std::nullopt;
    const std::string files[] = {file.to};
    // The copy's record is committed by now and names this file itself, so it is left out as an
    // owner; otherwise its own reference would block the file it needs.
    auto users = transfers(engine).file_users(files, catalog::FileOwner{target_table, copy});

    // A failed lookup refuses the file as well: without an answer, the file at the target might
    // belong to another element.
    if (!users) return users.error().message();
    if (!users->empty() && users->front()) return std::string(kInUse);
    return std::nullopt;
}

void write_events_files(Engine& engine, const ImportJob& job, const SendItem& item, const catalog::SendOutcome& outcome) {
    if (!engine.start.site) return;
    const Site& site = *engine.start.site;
    // Removals come before saves, so that a removal naming the same file as a save cannot delete
    // what was just written. The log lines of both are gathered and written together at the end.
    std::vector<catalog::LogEntry> log = remove_copied_events_files(site, outcome.events_to_remove);
    for (const catalog::SentEvents& sent : outcome.events_to_save) {
        EventsFileSaved saved = save_events_file(site, sent.table, sent.element_id, item.channel, sent.title, sent.events);
        for (catalog::LogEntry& line : saved.lines) log.push_back(std::move(line));
    }
    write_log_entries(engine.start.site, job.context.user, log);
}

// One pair through the catalog: its log lines, events files, exports and line.
void send_item(Engine& engine, ImportJob& job, SendJobState& state, const SendItem& item, const std::string& label) {
    job_log(engine, job.context, 0, fmt::format("Copy record to channel : {}", item.channel));
    catalog::SendRequest request(state.source_table, state.target_table);
    // An ID here makes the catalog refresh that copy; none makes it insert a new one. The wording
    // of the log and of the status line below follows the same choice.
    request.existing_copy = item.overwrite;
    request.channel = item.channel;
    request.update_name = engine.start.site ? engine.start.site->computer_name : std::string();
    request.source_id = item.id;
    request.code_mode = static_cast<std::uint64_t>(engine.general.code_mode);
    request.copy_files = state.duplicate_file;
    auto sent = transfers(engine).send_element(request);
    // A failure ends this pair alone. It leaves the counter, the written channels and the pending
    // files as they were, and the next pair is still sent.
    if (!sent) {
        const std::string error = sent.error().message();
        job_log(engine, job.context, 8,
                fmt::format("Error insert record : Table={} ID={} ERR={}", state.target_table, item.id, error));
        job.push_line(label, ImportOutcome::Failed, fmt::format("non copiato: {}", error));
        return;
    }
    const catalog::SendOutcome& outcome = *sent;
    ++state.copied;
    const bool overwrote = item.overwrite.has_value();
    job_log(engine, job.context, overwrote ? 4 : 2,
            fmt::format("Record {} : {} ID={} [{}]", overwrote ? "modified" : "inserted",
                        tables(engine).table_name(state.target_table.name()), outcome.new_id, item.channel));
    write_events_files(engine, job, item, outcome);

    std::string text = fmt::format("{} \"{}\" (ID {})", overwrote ? "sovrascritto" : "inserito", item.title, outcome.new_id);
    if (outcome.rows_copied != 0) text += fmt::format(", dettagli {}", outcome.rows_copied);
    if (outcome.events_copied != 0) text += fmt::format(", eventi {}", outcome.events_copied);
    for (const std::string& note : outcome.notes) text += fmt::format("; {}", note);
    // The record is announced at once by its ID. The follow-up for whole channels waits for
    // finish, so it runs once at the end of the send and not again for each pair.
    const std::int64_t copy[] = {outcome.new_id};
    for (const std::string& note :
         after_write(engine, job.context, state.target_table, WriteKind::sent_copy, WriteDetails::of_records(copy)))
        text += fmt::format("; {}", note);
    if (std::ranges::find(state.written_channels, item.channel) == state.written_channels.end())
        state.written_channels.push_back(item.channel);
    // The refusal is settled now and travels with the file as text, because the worker cannot ask
    // the catalog. A refused file is queued too, so that its reason appears among the results.
    for (const catalog::FileCopy& file : outcome.file_copies)
        state.pending_files.push_back(
            {file.from, file.to, item.channel, refusal(engine, state.target_table, outcome.new_id, file),
             file.from_folder, file.to_folder});
    job.push_line(label, overwrote ? ImportOutcome::Overwritten : ImportOutcome::Inserted, std::move(text), outcome.new_id);
}

// The worker's results as log lines and status lines; they count no element.
void report_files(Engine& engine, ImportJob& job, const std::vector<SentFileResult>& results) {
    for (const SentFileResult& result : results) {
        if (!result.error) {
            job_log(engine, job.context, 0, fmt::format("File copied: {} to file: {} [{}]", result.from, result.to, result.channel));
            job.status.lines.push_back(
                {result.from, ImportOutcome::Listed, fmt::format("copiato in {}", result.to), std::nullopt});
        } else {
            job_log(engine, job.context, 8,
                    fmt::format("Problem with copy of file: {} to file: {} [{}] {}", result.from, result.to,
                                result.channel, *result.error));
            job.status.lines.push_back({result.from, ImportOutcome::Failed,
                                        fmt::format("non copiato in {}: {}", result.to, *result.error), std::nullopt});
        }
    }
}

void finish(Engine& engine, ImportJob& job, SendJobState& state) {
    // After a full run `next` already equals the number of items and this does nothing. After a
    // cancel it gives each untouched pair a line: with 5 pairs and a cancel after 2, `next` is 2
    // and three lines follow.
    for (; state.next < state.items.size(); ++state.next) {
        const SendItem& item = state.items[state.next];
        job.push_line_text(fmt::format("{} → {}", item.title, channel_label(item.channel)), ImportOutcome::Skipped,
                           "non copiato, annullato");
    }
    // When no pair was written, because they failed, were skipped or were cancelled, no follow-up
    // for the tables is needed.
    if (state.copied > 0) {
        // The files that mirror the target table are those of the channels written to.
        job.push_messages(
            after_write(engine, job.context, state.target_table, WriteKind::send, WriteDetails::of_channels(state.written_channels)));
        if (state.source_table == state.target_table) {
            // The rows that came with each element (a rule's, a show's episodes) were written too.
            for (const catalog::SendDetail& rule : state.target_table->send.details)
                job.push_messages(after_write(engine, job.context, catalog::detail_table(rule), WriteKind::send,
                                              WriteDetails::of_channels(state.written_channels)));
            if (state.target_table == "shows")
                job.push_messages(after_write(engine, job.context, "shows_episodes", WriteKind::send,
                                              WriteDetails::of_channels(state.written_channels)));
        }
    }
    job_log(engine, job.context, 0, fmt::format("End send of {} to {}", state.source_table, state.target_table));
    job.status.running = false;
    job.status.current.clear();
    // Read at the end, so a cancel that arrived during the file copies is reported too, even
    // though the pairs had been sent by then.
    job.status.cancelled = job.cancelled();
}

}  // namespace

}  // namespace send_job

namespace send_job {
namespace {

// The target's media folder, made when missing (the folders above it are the disk's layout),
// opened: never a link itself.
config::ConfigResult<config::OpenFolder> target_media_folder(const std::string& folder) {
    auto opened = config::OpenFolder::open_named(folder);
    // Only a missing folder is worth creating. Any other failure, such as a folder that is a link,
    // is handed back as it is.
    if (opened || !config::missing(opened.error())) return opened;
    std::error_code error;
    // The error code is not looked at: if the folder could not be made, the second opening fails
    // and its error is the one reported.
    fs::create_directories(folder, error);
    return config::OpenFolder::open_named(folder);
}

// One file: read beneath its source's folder, written beneath the target's; the failure's text.
std::optional<std::string> copy_sent_file(const SentFile& file, const std::atomic<bool>& never) {
    if (!local_path(file.from) || !local_path(file.to)) return std::string(kBadPath);
    const std::optional<SourcePlace> from = source_place(file.from, file.from_folder);
    const std::optional<SourcePlace> to = source_place(file.to, file.to_folder);
    if (!from || !to) return std::string(kOutside);
    // The source is opened before any target folder is made, so a missing or refused source leaves
    // no empty folders behind. The result has two levels: an error, or a success that holds no
    // file when the source does not exist.
    auto source = open_source_file(file.from, file.from_folder);
    if (!source) return source.error().message();
    if (!*source) return fmt::format("{} : File not copied : {}", from->folder + "/" + from->relative, os_error_text(ENOENT));
    auto root = target_media_folder(to->folder);
    if (!root) {
        if (root.error().kind == config::ConfigError::Kind::Outside) return root.error().message();
        return fmt::format("{}: {}", to->folder, root.error().message());
    }
    // Splits the path at its last slash: "a/b/c.mp3" gives the folders "a/b" and the name "c.mp3",
    // while "c.mp3" alone gives no folders and lies directly in the media folder.
    const std::size_t slash = to->relative.rfind('/');
    const std::string below = slash == std::string::npos ? std::string() : to->relative.substr(0, slash);
    const std::string name = slash == std::string::npos ? to->relative : to->relative.substr(slash + 1);
    auto folder = root->make_folders(below);
    if (!folder) return folder.error().message();
    // The text returned is the reason of a failure; none means that the file is in place.
    return media::convert_media_file(**source, *folder, name, nullptr, MediaTools{}, {}, never);
}

}  // namespace

}  // namespace send_job

// Runs on the worker's thread and uses nothing but its argument, so it needs no lock. It gives one
// result per file, in the same order, and a failing file does not stop those after it.
std::vector<SentFileResult> copy_sent_files(const std::vector<SentFile>& files) {
    // The copies of committed records must reach their targets: a cancel does not stop them.
    const std::atomic<bool> never{false};
    std::vector<SentFileResult> results;
    results.reserve(files.size());
    for (const SentFile& file : files) {
        // The error starts out as the refusal, if there is one, and then the copy is not tried at
        // all.
        SentFileResult result{file.from, file.to, file.channel, file.refused};
        if (!result.error) result.error = send_job::copy_sent_file(file, never);
        results.push_back(std::move(result));
    }
    return results;
}

EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::Send& command) {
    using namespace send_job;
    PreparedSend prepared = NUV_TRY(prepare_send(engine, context, command.grid, command.ids, command.table, command.channels));
    // Asked before the job is built or the start line is logged, so a send that meets a running
    // job ends with an error and leaves no trace.
    NUV_TRY(check_no_running_job(engine));
    const std::vector<catalog::SentCopy> existing = NUV_TRY(
        transfers(engine).find_sent_copy(prepared.source_table, prepared.target_table, prepared.ids, prepared.channels));
    const OpenGrid* grid = NUV_TRY(owned_grid(engine, context, command.grid));
    const std::vector<std::string> titles = titles_of(*grid, prepared.source_table, prepared.ids);

    auto state = std::make_shared<SendJobState>(prepared.source_table, prepared.target_table);
    state->duplicate_file = command.duplicate_file;
    // The channel is the outer loop: one channel gets its elements before the next begins, so 3
    // elements and 2 channels make 6 items, the first 3 for the first channel. A cancel therefore
    // leaves whole channels untouched rather than a few elements missing in each.
    for (const std::string& channel : prepared.channels) {
        for (std::size_t i = 0; i < prepared.ids.size(); ++i) {
            SendItem item{std::nullopt, titles[i], channel, prepared.ids[i], false};
            const auto copy = std::ranges::find_if(existing, [&](const catalog::SentCopy& found) {
                return found.id == item.id && domain::equals_ascii_ci(found.channel, channel);
            });
            // A pair without an existing copy is plainly inserted. With one, Overwrite stores the
            // ID to refresh and Skip marks the pair; under any other mode both stay unset and a
            // further copy is inserted beside the first.
            if (copy != existing.end()) {
                if (command.copies == protocol::DuplicateFileMode::Overwrite) item.overwrite = copy->copy;
                else if (command.copies == protocol::DuplicateFileMode::Skip) item.skip = true;
            }
            state->items.push_back(std::move(item));
        }
    }

    std::vector<std::string> labels;
    for (const std::string& channel : prepared.channels) labels.push_back(channel_label(channel));
    job_log(engine, context, 0,
            fmt::format("Send {} element(s) of {} to {} of channel(s) {}", prepared.ids.size(), prepared.source_table,
                        prepared.target_table, fmt::join(labels, ", ")));
    auto job = std::make_shared<ImportJob>(prepared.target_table);
    job->status.table = prepared.target_table.name();
    // The total counts pairs, the skipped ones included, and must be read before `state` is moved
    // into the job below.
    job->status.total = state->items.size();
    job->context = context;
    job->send = std::move(state);
    job->step = send_step;
    start_import_job(engine, std::move(job));
    // `job` was moved into the slot, so the status is read from there.
    return import_status_of(*engine.import_job);
}

void send_step(Engine& engine, ImportJob& job) {
    using namespace send_job;
    SendJobState& state = *job.send;
    const auto started = std::chrono::steady_clock::now();
    // The worker's presence tells the two phases apart: without it the turn sends records, with it
    // the turn waits for files and sends no more.
    if (!state.worker) {
        while (state.next < state.items.size() && !job.cancelled()) {
            // `next` moves on before the pair is sent, so a failed pair is not tried again and
            // finish starts its cancelled lines at the first pair not yet touched.
            const SendItem& item = state.items[state.next++];
            const std::string label = fmt::format("{} → {}", item.title, channel_label(item.channel));
            job.status.current = label;
            if (item.skip) {
                job.push_line_text(label, ImportOutcome::Skipped, "il canale ne ha già una copia: saltato");
                continue;
            }
            send_item(engine, job, state, item, label);
            // Returning here after the last pair is fine: the next turn finds the queue empty and
            // goes straight on to the files or the end.
            if (std::chrono::steady_clock::now() - started > kSliceLimit) return;
        }
        // The files of the copies committed so far, also after a cancel: those records name
        // them already.
        if (!state.pending_files.empty()) {
            job.status.current = fmt::format("copia di {} file", state.pending_files.size());
            // The lambda takes its own copy of the list, so the worker shares no data with the
            // job's state while both threads run.
            state.worker.emplace(TransferWorker<std::vector<SentFileResult>>::start(
                [files = state.pending_files] { return copy_sent_files(files); }, engine.wake_job));
            return;
        }
    } else {
        // A worker still busy ends the turn at once; joining it now would block the engine thread
        // for as long as the copying lasts.
        if (!state.worker->ended()) return;
        std::optional<std::vector<SentFileResult>> results = state.worker->join();
        if (results) report_files(engine, job, *results);
        state.pending_files.clear();
    }
    // Reached when no files were pending or when the worker has been joined, so the job does not
    // end with copies still under way.
    finish(engine, job, state);
}

}  // namespace nuv::engine

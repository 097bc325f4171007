/*
 * Keeps the engine's one import slot moving and its status in order. A command puts a job in with
 * start_import_job, poll_import_job then gives it one step at a time according to its kind, and
 * finish_import closes the status and does the work that follows a write. Requests for the status
 * or a cancel poll as well before they answer. Cancelling only raises a shared flag, which the
 * steps and the worker have to look at. start_import_job replaces the slot without looking, so
 * check_no_running_job belongs before it.
 */
#include "engine/imports/import_job.hpp"

#include "catalog/tables/log_entry.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/imports/adv_import.hpp"
#include "engine/imports/external_import.hpp"
#include "engine/imports/import_settings.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>
#include <utility>

namespace nuv::engine {

// The flag goes up before the join so that the worker can end early. The join cannot be left out:
// destroying a std::thread that is still joinable ends the whole process.
ImportJob::~ImportJob() {
    if (worker && worker->thread.joinable()) {
        cancel->store(true);
        worker->thread.join();
    }
}

void ImportJob::push_line(std::string file, protocol::ImportOutcome outcome, std::string text,
                          std::optional<std::int64_t> id) {
    using protocol::ImportOutcome;
    // A Listed line is shown but not counted. Any other outcome raises done and exactly one of
    // imported, skipped and failed, so an Overwritten file adds 1 to done and 1 to imported.
    if (outcome != ImportOutcome::Listed) ++status.done;
    switch (outcome) {
        case ImportOutcome::Listed: break;
        case ImportOutcome::Inserted:
        case ImportOutcome::Overwritten:
        case ImportOutcome::Metadata: ++status.imported; break;
        case ImportOutcome::Skipped: ++status.skipped; break;
        case ImportOutcome::Failed: ++status.failed; break;
    }
    status.lines.push_back(protocol::ImportLine{std::move(file), outcome, std::move(text), id});
}

// For files that were not imported: whatever is not Skipped counts as failed, and the line carries
// no ID.
void ImportJob::push_line_text(std::string file, protocol::ImportOutcome outcome, std::string text) {
    ++status.done;
    if (outcome == protocol::ImportOutcome::Skipped) ++status.skipped;
    else ++status.failed;
    status.lines.push_back(protocol::ImportLine{std::move(file), outcome, std::move(text), std::nullopt});
}

// These lines belong to no file, so they show as Failed without changing done or failed.
void ImportJob::push_messages(std::vector<std::string> messages) {
    for (std::string& message : messages)
        status.lines.push_back(protocol::ImportLine{"", protocol::ImportOutcome::Failed, std::move(message), std::nullopt});
}

// Looks the name up without regard to ASCII case. The index grows with the list, each call adding
// only the names appended since the last one, so segment_files may be appended to or replaced by a
// shorter list, but not edited in place.
std::optional<std::size_t> ImportJob::segment_position(std::string_view name) {
    // A list given anew (shorter than what was indexed) is indexed again.
    if (indexed_segments > segment_files.size()) {
        segment_positions.clear();
        indexed_segments = 0;
    }
    // try_emplace keeps the first position of a repeated name: for "A.mp3", "b.mp3", "a.mp3" a
    // search for "a.mp3" gives 0.
    for (; indexed_segments < segment_files.size(); ++indexed_segments)
        segment_positions.try_emplace(domain::ascii_lower(segment_files[indexed_segments]), indexed_segments);
    const auto found = segment_positions.find(domain::ascii_lower(name));
    if (found == segment_positions.end()) return std::nullopt;
    return found->second;
}

EngineResult<ImportJob*> current_import_job(Engine& engine, const SessionContext& context) {
    if (!engine.import_job) return fail(CommandError::invalid("nessuna importazione"));
    // Users are compared, not sessions, so the same user can follow the job from another session.
    if (engine.import_job->context.user != context.user)
        return fail(CommandError::invalid("l'importazione in corso è di un altro utente"));
    return engine.import_job.get();
}

// A finished job stays in the slot, where its status can still be read, and does not stand in the
// way of a new one.
EngineResult<void> check_no_running_job(const Engine& engine) {
    if (engine.import_job && engine.import_job->status.running)
        return fail(CommandError::invalid("c'è già un'importazione in corso: aspetta che finisca"));
    return {};
}

void start_import_job(Engine& engine, std::shared_ptr<ImportJob> job) {
    // Must be set before the poll below, which passes over a job that is not running; that poll
    // already performs the first step.
    job->status.running = true;
    engine.import_job = std::move(job);
    poll_import_job(engine);
}

void poll_import_job(Engine& engine) {
    // Held here: the job stays alive through its step whatever the step does to the slot.
    const std::shared_ptr<ImportJob> job = engine.import_job;
    if (!job || !job->status.running) return;
    // A job whose session logged out or expired is cancelled: nobody follows it any more.
    if (job->context.session && !engine.sessions.contains(*job->context.session)) job->cancel->store(true);
    // Each kind to its own step; the media step last.
    if (job->commercials) return commercials_import_step(engine, *job);
    if (job->step) return job->step(engine, *job);
    if (job->external) return external_import_step(engine, *job);
    media_import_step(engine, *job);
}

// An import into a sheet's segments does not save to the catalog table, so it does not count here.
bool job_writes_table(const Engine& engine, catalog::TableRef table) {
    const ImportJob* job = engine.import_job.get();
    return job && job->status.running && !job->sheet && job->table == table;
}

void job_log(Engine& engine, const SessionContext& context, std::uint8_t kind, std::string text) {
    if (!engine.start.site) return;
    const catalog::LogEntry entry{context.channel, std::move(text), kind};
    append_log_entry(*engine.start.site, domain::local_now(), context.user, entry);
}

void finish_import(Engine& engine, ImportJob& job) {
    job.status.running = false;
    job.status.current.clear();
    job.status.percent.reset();
    // Copied at the end, so a cancel that came at any time before this shows in the final status.
    job.status.cancelled = job.cancelled();
    job_log(engine, job.context, 3, fmt::format("End import {} ({})", job.commercials ? "Adv" : "Media", tables(engine).table_name(job.table.name())));
    // With nothing imported, or with segments that went only to a sheet, there is no table change
    // to export or follow up.
    if (job.status.imported != 0 && !job.sheet) {
        if (engine.start.site)
            if (const std::optional<catalog::LogEntry> line = launch_db_export(*engine.start.site))
                job_log(engine, job.context, line->kind, line->text);
        job.push_messages(after_write(engine, job.context, job.table, WriteKind::import));
    }
    // Reached after a cancel or failed files too, so the settings are saved whatever the outcome.
    save_import_settings(engine, job);
}

// The percentage is filled into the returned copy only; the job's own status is left untouched.
protocol::ImportStatus import_status_of(const ImportJob& job) {
    protocol::ImportStatus status = job.status;
    if (status.running && (job.worker || job.channel_copy)) status.percent = job.progress.get();
    return status;
}

namespace import_job {
namespace {

EngineResult<protocol::ImportStatus> answer_status(Engine& engine, const SessionContext& context) {
    // The owner is checked before the poll, so another user's request gets the error and does not
    // advance the job.
    NUV_TRY(current_import_job(engine, context));
    poll_import_job(engine);
    // The slot may hold another job now.
    const ImportJob* job = NUV_TRY(current_import_job(engine, context));
    return import_status_of(*job);
}

}  // namespace

}  // namespace import_job

EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ImportStatus&) {
    return import_job::answer_status(engine, context);
}

EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ImportCancel&) {
    ImportJob* job = NUV_TRY(current_import_job(engine, context));
    // Set before answer_status, whose poll lets the step see the flag at once. The answer can
    // still say running when the job needs more steps to end.
    job->cancel->store(true);
    return import_job::answer_status(engine, context);
}

}  // namespace nuv::engine

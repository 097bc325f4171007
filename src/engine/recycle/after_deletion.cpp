/*
 * Works through a finished deletion in two steps. With a site, it removes the events files, starts
 * the outside tools and writes the collected log lines; then it turns the deleted media into
 * RemovedFiles and hands them to recycle_move_file, whose answer becomes notes.
 */
#include "engine/recycle/after_deletion.hpp"

#include "catalog/elements/deletion.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/recycle/recycle_files.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/events_files.hpp"
#include "protocol/replies/transfer_outputs.hpp"

namespace nuv::engine {

void deleted_records_after_write(Engine& engine, const SessionContext& context, catalog::TableRef,
                                 const WriteDetails& details, std::vector<std::string>& notes) {
    // The deletion must be set in the details: it is read without a check.
    const catalog::DeleteOutcome& outcome = *details.deletion;
    if (const std::optional<Site>& site = engine.start.site) {
        // A copy, because the outcome is const and the lines of the steps below join the catalog's
        // own, which stay first.
        std::vector<catalog::LogEntry> log = outcome.log;
        const std::vector<EventsFileTarget> targets = events_file_targets(outcome.files);
        for (catalog::LogEntry& entry : remove_events_file(*site, targets)) log.push_back(std::move(entry));
        if (!outcome.deleted.empty()) {
            if (auto entry = launch_db_export(*site)) log.push_back(std::move(*entry));
            if (auto entry = launch_fingerprint_delete(*site, outcome.media)) log.push_back(std::move(*entry));
        }
        const domain::DateTime now = domain::local_now();
        for (const catalog::LogEntry& entry : log) append_log_entry(*site, now, context.user, entry);
    }
    if (outcome.media.empty()) return;
    std::vector<catalog::RemovedFiles> released;
    released.reserve(outcome.media.size());
    for (const catalog::ElementMedia& media : outcome.media)
        released.push_back({media.title, media.source, media.file_name, media.audio_file, media.radio_audio_file,
                            media.universal_id});
    // No owner is passed: the records are already deleted, so a record that still names a file is
    // another one and keeps it in place.
    for (std::string& line : recycled_files_lines(recycle_move_file(engine, context, released, std::nullopt)))
        notes.push_back(std::move(line));
}

}  // namespace nuv::engine

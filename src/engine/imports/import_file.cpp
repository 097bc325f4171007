/*
 * Takes one file whose worker has ended and makes it either a segment of an open sheet or an
 * element of the catalog. Control enters at import_file, which turns away media with an error and
 * then chooses the branch by job.sheet. Both branches look for something already using the stored
 * name, apply the job's duplicate mode, map the media's fields onto starting values, store the
 * result, and only then let a moved source file go. The job is the shared state: its settings
 * steer the choices, its segment names grow as files arrive, and its status receives the line and
 * the counts.
 */
#include "engine/imports/import_file.hpp"

#include "catalog/catalog.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "config/open_folder.hpp"
#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/sessions.hpp"
#include "engine/imports/import_options.hpp"
#include "engine/sheets/state.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/process_runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace nuv::engine {

namespace {

using catalog::ColumnValues;

constexpr std::uint8_t kLogJobStep = 3;
constexpr std::uint8_t kLogFailure = 8;

// The cover picture saved for a file that is not imported goes with it, removed beneath the
// folder it was written in.
void remove_cover(const ImportedMedia& media) {
    // Without a folder there is nothing to remove beneath. The result of the removal is dropped,
    // so a cover that stays behind does not change the file's line.
    if (!media.cover || !media.cover->folder) return;
    (void)media.cover->folder->remove(media.cover->name);
}

// After a move the source file goes, but only when the worker wrote the destination from it:
// a file used where it is, or an existing destination kept ("original"), leaves the source
// as the only copy of what was imported.
void remove_moved_source(Engine& engine, const ImportJob& job, const std::string& file, const ImportFile& decided,
                         std::vector<std::string>& notes) {
    // Both branches call this after their last skip or failure return, so a file that was not
    // imported keeps its source.
    if (job.settings.operation != protocol::ImportOperation::Move || !decided.write) return;
    job_log(engine, job.context, kLogJobStep, fmt::format("[IMPORTCTX] Deleting source file: {}", file));
    // Removed beneath the folder the source was opened in: never through a link planted since.
    if (!decided.source_folder) {
        // The missing folder is reported with the system's text for ENOENT, as a note: the import
        // itself still counts as done.
        notes.push_back(fmt::format("file d'origine non tolto: {}", os_error_text(ENOENT)));
    } else if (auto removed = decided.source_folder->remove(decided.source_name); !removed) {
        // A failed removal only adds a note too. The new element or segment is already stored, so
        // the outcome stays Inserted or Overwritten.
        notes.push_back(fmt::format("file d'origine non tolto: {}", removed.error().message()));
    }
}

// The notes follow the head in order, each after "; ": head "A" with notes "x" and "y" gives "A;
// x; y", and no notes leave the head as it is.
std::string line_text(std::string head, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) head += "; " + note;
    return head;
}

// A missing duration, or one that is not held as an integer, gives 0, so the line shows a zero
// length instead of the import failing over it.
std::int64_t duration_of(const ColumnValues& values) {
    const auto found = values.find("duration");
    if (found == values.end()) return 0;
    const std::int64_t* integer = found->second.if_int();
    return integer ? *integer : 0;
}

// A skip takes back the cover but not the destination the worker wrote, so the skip lines use this
// to tell the user that the copy is there.
std::string copied_note(const ImportFile& decided) { return decided.write ? " (il file è stato copiato)" : ""; }

catalog::import::MediaFieldInput field_input(const Engine& engine, const ImportJob& job, const std::string& file,
                                             const ImportFile& decided, catalog::import::NameFormat name_format,
                                             const ImportedMedia& media, const domain::DateTime& now) {
    catalog::import::MediaFieldInput input(job.table);
    input.file_path = file;
    input.stored_name = decided.stored_name;
    // The same text of the source number that import_into_table gives to find_by_file; the two
    // must stay alike for a later import to find this element by its file.
    input.source = std::to_string(job.settings.source);
    input.text_case = engine.general.string_type;
    input.universal_id = random_hex_id();
    input.image = media.image;
    // The caller reads the clock once and passes it in, so that the mapped fields and, for a
    // table, the save and its log entries carry one moment.
    input.now = now;
    input.name_format = name_format;
    return input;
}

// B: a new or changed segment of the open sheet, sent to the client with the job's status.
void import_into_sheet(Engine& engine, ImportJob& job, const std::string& file, const ImportFile& decided,
                       const ImportedMedia& media) {
    // The channel's kind picks the segment columns further down, so a segment cannot be built
    // without it.
    const auto channel = resolve_channel(engine, job.context.channel);
    if (!channel) {
        remove_cover(media);
        job.push_line(file, protocol::ImportOutcome::Failed, "canale non trovato");
        return;
    }
    // job.sheet holds a value here, because import_file comes to this branch only then. The tab
    // itself may have been closed since the job began, so it is looked up for each file.
    const auto tab = engine.tabs.find(*job.sheet);
    if (tab == engine.tabs.end() || tab->second.kind != TabKind::Sheet) {
        remove_cover(media);
        job.push_line(file, protocol::ImportOutcome::Failed, "la scheda è stata chiusa");
        return;
    }
    // The cast is valid only because the kind was checked just above; keep the two together.
    auto& sheet = static_cast<OpenSheet&>(*tab->second.state);
    const ColumnValues sheet_values = sheet.record.values;
    const domain::LengthFormat length_format = sheet.length_format;

    // A position counted from 0 among the job's segment names, or none when the name is new. The
    // texts for the user count from 1, so position 0 is shown as segment 1.
    const std::optional<std::size_t> position = job.segment_position(decided.stored_name);
    protocol::ImportedSegment segment;
    segment.file = file;
    bool media_only = false;
    if (position) {
        switch (job.settings.duplicate) {
        case protocol::DuplicateMode::Skip:
            remove_cover(media);
            job.push_line(file, protocol::ImportOutcome::Skipped,
                          fmt::format("c'è già il segmento {} con il file {}{}", *position + 1, decided.stored_name,
                                      copied_note(decided)),
                          std::nullopt);
            return;
        // A copy becomes a further segment that names the one it resembles, while an overwrite
        // names the one to fill again. At most one of copy_of and replace is set, and neither for
        // a new name.
        case protocol::DuplicateMode::Copy: segment.copy_of = *position; break;
        case protocol::DuplicateMode::Overwrite: segment.replace = *position; break;
        }
        // Skip has returned by now, so this holds for a copy and an overwrite alike: both send the
        // media's columns only and leave the sheet's imported_segments as it is.
        media_only = true;
    }

    const domain::DateTime now = domain::local_now();
    // The names use the default format here, not the job's name_format as for a table. A file
    // without a probe is mapped from an empty MediaProbe.
    const ColumnValues mapped = catalog::import::map_media_fields(
        decided.element.values,
        field_input(engine, job, file, decided, catalog::import::NameFormat::Default, media, now),
        media.probe.value_or(catalog::import::MediaProbe{}));
    // The sheet's own values come in after the file's mapping, so this step works on the mapped
    // result and not on the starting element.
    const ColumnValues values = catalog::import::apply_metadata_fields(mapped, sheet_values);

    for (const catalog::sheet::Field& column : catalog::sheet::segment_fields(channel->kind)) {
        // Lowered for the comparison with the media columns only; the segment keeps the column
        // name as the layout spells it.
        const std::string lower = domain::ascii_lower(column.name);
        // A segment filled again from a file takes only the media's own columns.
        if (media_only && std::ranges::find(catalog::import::kImportedMediaColumns, lower) ==
                              catalog::import::kImportedMediaColumns.end())
            continue;
        // The text uses the length format of the open sheet, copied above, so the new segment
        // reads like the rest of that sheet.
        segment.values[column.name] = catalog::sheet::format_value(column, values, length_format);
    }
    if (!media_only) {
        // The index is taken before the values are appended: with 3 entries stored, "imported"
        // becomes 3 and the values land at index 3. Appending first would make it point one past
        // them.
        segment.values["imported"] = domain::JsonValue::integer(static_cast<std::uint64_t>(sheet.imported_segments.size()));
        sheet.imported_segments.push_back(values);
    }
    std::size_t number = 0;
    if (segment.replace) {
        number = *segment.replace + 1;
    } else {
        // Appending the name lets a later file of this job with the same stored name find this
        // segment as its duplicate. With 4 names before, the new segment is number 5. A replaced
        // segment already has its name in the list, so nothing is added for it.
        job.segment_files.push_back(decided.stored_name);
        number = job.segment_files.size();
    }

    std::vector<std::string> notes = media.notes;
    remove_moved_source(engine, job, file, decided, notes);
    domain::LengthStyle style;
    style.format = length_format;
    const std::string text = line_text(
        fmt::format("segmento {} → {} ({})", number, decided.stored_name, domain::format_length(duration_of(values), style)),
        notes);
    // Read from segment.replace before the segment is moved into the status on the next line.
    const protocol::ImportOutcome outcome = segment.replace ? protocol::ImportOutcome::Overwritten : protocol::ImportOutcome::Inserted;
    job.status.segments.push_back(std::move(segment));
    job.push_line(file, outcome, text, std::nullopt);
}

// C: the file's element inserted, or replaced, in the catalog.
void import_into_table(Engine& engine, ImportJob& job, const std::string& file, const ImportFile& decided,
                       const ImportedMedia& media) {
    catalog::ElementsAndSheets& catalog = elements(engine);
    const std::string source = std::to_string(job.settings.source);
    // Two layers: the outer result fails when the lookup itself failed, and the inner optional is
    // empty when no element uses the file. Hence the double dereference for the ID below.
    const auto existing = imports(engine).find_by_file(job.table, decided.stored_name, source, decided.channel);
    if (!existing) {
        remove_cover(media);
        job.push_line(file, protocol::ImportOutcome::Failed, existing.error().message(), std::nullopt);
        return;
    }
    // These two are set together or not at all. Unset, they mean a new element from here on, also
    // when an element with the file exists and the mode is Copy.
    std::optional<std::int64_t> replaced;
    std::optional<catalog::ElementRecord> current;
    if (*existing) {
        switch (job.settings.duplicate) {
        case protocol::DuplicateMode::Skip:
            remove_cover(media);
            job.push_line(file, protocol::ImportOutcome::Skipped,
                          fmt::format("c'è già l'elemento {} con il file {}{}", **existing, decided.stored_name,
                                      copied_note(decided)),
                          **existing);
            return;
        case protocol::DuplicateMode::Overwrite: {
            auto read = catalog.read_element(job.table, **existing, job.context.channel);
            if (!read) {
                remove_cover(media);
                job.push_line(file, protocol::ImportOutcome::Failed, read.error().message(),
                              **existing);
                return;
            }
            // The element may be gone between the lookup and this read. Then both stay unset and
            // the file is saved as a new element.
            if (*read) {
                replaced = **existing;
                current = std::move(**read);
            }
            break;
        }
        case protocol::DuplicateMode::Copy: break;
        }
    }

    const domain::DateTime now = domain::local_now();
    // An overwrite starts from the element's present values, so that fields the mapping does not
    // touch keep them. This is a reference into current or decided, so neither may be moved from
    // before the mapping has run.
    const ColumnValues& start = current ? current->values : decided.element.values;
    ColumnValues mapped = catalog::import::map_media_fields(
        start, field_input(engine, job, file, decided, job.settings.name_format, media, now),
        media.probe.value_or(catalog::import::MediaProbe{}));
    std::vector<std::string> notes = media.notes;

    // Stays unset for tables other than programs, and for a replaced program with several
    // segments.
    std::optional<std::vector<ColumnValues>> segments;
    // A new program gets one segment made from the mapped fields; a replaced one with 0 or 1
    // segments gets its single segment built again over the old one, if there is one. With 3
    // segments it is unclear which the file belongs to, so they are left and a note gives the
    // number.
    if (job.table == "programs") {
        if (!current) segments = std::vector<ColumnValues>{catalog::import::media_field_names(mapped, std::nullopt)};
        else if (current->segments.size() <= 1)
            segments = std::vector<ColumnValues>{catalog::import::media_field_names(
                mapped, current->segments.empty() ? std::nullopt : std::optional(current->segments.front()))};
        else notes.push_back(fmt::format("il programma ha {} segmenti: lasciati come sono", current->segments.size()));
    }

    catalog::ElementSave save(job.table);
    save.id = replaced;
    // The ID travels in save.id, set just above, so it is kept out of the field list.
    save.values = next_field_except_id(mapped);
    save.record_channel = decided.channel;
    save.updater = engine.start.site ? engine.start.site->computer_name : std::string();
    save.user = job.context.user.value_or("");
    save.channel = job.context.channel;
    if (engine.start.site) save.marker_command = marker_command(*engine.start.site);
    save.segments = std::move(segments);
    // The worker found the new element's code free among the rows up to an ID: the save
    // looks only above it. A replaced element keeps its own code, which was not checked.
    if (!replaced) save.code_free_up_to = media.code_free_up_to;
    save.now = now;
    auto saved = catalog.save_element(save);
    // The job numbers its new elements from one reading of the highest code; an element
    // created elsewhere meanwhile may hold the code: read the highest code again, once.
    if (!saved && !replaced && engine.general.code_mode == 0 && saved.error().message() == catalog::kCodeTakenMessage) {
        // The flag asks for the fresh reading of the highest code. Only the new element's code is
        // taken from it; the other fields stay as they were mapped.
        auto fresh = new_import_element(engine, job, true);
        // When the fresh reading fails, found is an empty iterator that must not be compared; the
        // test below checks fresh first for that reason.
        const auto found = fresh ? fresh->values.find("code") : ColumnValues::const_iterator();
        if (fresh && found != fresh->values.end()) {
            const domain::Value& code = found->second;
            // The code must change in two places: mapped supplies the code shown in the file's
            // line, while save.values is a separate copy made earlier, and that copy is what gets
            // written.
            mapped.insert_or_assign("code", code);
            for (catalog::FieldValue& field : save.values)
                if (domain::equals_ascii_ci(field.name, "code")) field.value = code;
            save.code_free_up_to.reset();  // a code no one checked yet
            // There is no loop: if this second save fails as well, its error goes through the
            // ordinary failure path below.
            saved = catalog.save_element(save);
        }
    }
    if (!saved) {
        // The return below comes before remove_moved_source, so after a failed save the source
        // file of a move is still in place.
        remove_cover(media);
        job_log(engine, job.context, kLogFailure,
                fmt::format("Error insert record : Table={} ERR={}", job.table, saved.error().message()));
        job.push_line(file, protocol::ImportOutcome::Failed, saved.error().message(),
                      replaced);
        return;
    }
    if (const Site* site = engine.start.site ? &*engine.start.site : nullptr) {
        for (const catalog::LogEntry& line : saved->log) append_log_entry(*site, now, job.context.user, line);
        // One launch serves all the notices of the save, whatever their number.
        if (saved->notices > 0)
            if (auto line = launch_marker_updater(*site)) append_log_entry(*site, now, job.context.user, *line);
    }
    // Keeps the ID of the first file saved by the job, be it new or replaced; later files leave it
    // alone.
    if (!job.status.first_id) job.status.first_id = saved->id;

    // Metadata comes after the save, and neither an unreadable document nor the result of writing
    // it undoes the element: both end up as notes in the line.
    if (media.metadata) {
        if (const std::string* error = std::get_if<std::string>(&media.metadata->document)) {
            notes.push_back(fmt::format("{}: {}", media.metadata->path, *error));
        } else {
            const auto& document = std::get<catalog::import::MetadataDocument>(media.metadata->document);
            notes.push_back(write_import_metadata(engine, job, document, decided.stored_name, false, now));
        }
    }
    remove_moved_source(engine, job, file, decided, notes);

    // Needed only for the format of the length shown. The element is saved by now, so a channel
    // that cannot be resolved falls back to milliseconds and is no failure.
    const auto channel = resolve_channel(engine, job.context.channel);
    domain::LengthStyle style;
    style.format = channel ? channel->length_format : domain::LengthFormat::Millisecond;
    const std::string text =
        line_text(fmt::format("{} → {} ({})", import::row_text(mapped, "code"), decided.stored_name,
                              domain::format_length(duration_of(mapped), style)),
                  notes);
    job.push_line(file, replaced ? protocol::ImportOutcome::Overwritten : protocol::ImportOutcome::Inserted, text,
                  saved->id);
}

}  // namespace

std::vector<catalog::FieldValue> next_field_except_id(const ColumnValues& values) {
    std::vector<catalog::FieldValue> fields;
    fields.reserve(values.size());
    // The name is compared exactly, in lower case, and the other fields keep the order of the map.
    for (const auto& [name, value] : values)
        if (name != "id") fields.push_back({name, value});
    return fields;
}

void import_file(Engine& engine, ImportJob& job, const std::string& file, ImportFile decided, ImportedMedia media) {
    // Nothing is stored for such a file and its source is not removed; the error goes both to the
    // engine log and into the line.
    if (media.error) {
        job_log(engine, job.context, kLogFailure, fmt::format("[IMPORTCTX] {}", *media.error));
        job.push_line(file, protocol::ImportOutcome::Failed, *media.error, std::nullopt);
        return;
    }
    if (job.sheet) import_into_sheet(engine, job, file, decided, media);
    else import_into_table(engine, job, file, decided, media);
}

}  // namespace nuv::engine

/*
 * Puts a job's import choices into the computer's configuration file. save_import_settings loads
 * the whole document, has one of two setters change it depending on job.commercials, and writes
 * the document back, so what the setter does not touch is carried over. set_media_import_settings
 * edits the document in memory only; the disk changes at save_beneath. A failed load or save ends
 * in the job's log and is not returned to the caller.
 */
#include "engine/imports/import_settings.hpp"

#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/table_traits.hpp"
#include "engine/imports/adv_import.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/site/desktop_tools.hpp"

#include <filesystem>
#include <fmt/format.h>

namespace nuv::engine {

namespace import_settings {
namespace {

// The wire word of a choice: the operations and the name formats are saved as the dialog
// sends them ("COPY", "ARTIST-TITLE").
template <class E>
std::string choice_word(E value) {
    // The enumerator's value is the index into names, so both must keep the same order.
    return std::string(protocol::ChoiceInfo<E>::names[static_cast<std::size_t>(value)]);
}

const char* existing_file_key(protocol::ExistingFileMode mode) {
    switch (mode) {
        case protocol::ExistingFileMode::Overwrite: return "OVERWRITE";
        case protocol::ExistingFileMode::Copy: return "COPY";
        case protocol::ExistingFileMode::Original: return "ORIGINAL";
        case protocol::ExistingFileMode::Skip: return "SKIP";
    }
    // Reached only by a value that is none of the enumerators; with no default label, the compiler
    // can warn when a new mode has no case.
    return "COPY";
}

const char* duplicate_key(protocol::DuplicateMode mode) {
    switch (mode) {
        case protocol::DuplicateMode::Overwrite: return "OVERWRITE";
        case protocol::DuplicateMode::Copy: return "COPY";
        case protocol::DuplicateMode::Skip: return "SKIP";
    }
    return "SKIP";
}

}  // namespace

}  // namespace import_settings

std::string folder_of(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    // The separator itself is dropped: "music/new/a.mp3" gives "music/new", while "/a.mp3" gives
    // an empty text, its separator being at 0.
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

void set_media_import_settings(config::SettingsDoc& doc, const protocol::ImportSettings& settings,
                               catalog::TableRef table, const std::vector<std::string>& files) {
    using namespace import_settings;
    config::SettingsSection& section = doc.section_or_add("Import");
    section.set("ConversionMediaProfile", settings.profile);
    section.set("Operation", choice_word(settings.operation));
    section.set("Source", std::to_string(settings.source));
    section.set("SubFolder", settings.subfolder);
    // Without files the key is not set, so a folder saved earlier stays; front() also needs a
    // non-empty list.
    if (!files.empty()) section.set("Folder", folder_of(files.front()));
    // For other tables the name format saved earlier is left as it was.
    if (table->has(catalog::TableTrait::NameFormats))
        section.set("Name-Songs", choice_word(settings.name_format));
    section.set("ExistingFile", existing_file_key(settings.existing_file));
    section.set("Duplicate", duplicate_key(settings.duplicate));
}

void save_import_settings(Engine& engine, const ImportJob& job) {
    if (!engine.start.site) return;
    const std::filesystem::path path = computer_config_path(*engine.start.site);
    auto fail_line = [&](const config::ConfigError& error) {
        job_log(engine, job.context, catalog::kLogKindFailure, fmt::format("{}: {}", path.string(), error.message()));
    };
    // The computer's own file, beneath the shared folder with no link on its way.
    const std::filesystem::path& shared = engine.start.site->shared_folder;
    auto doc = config::SettingsDoc::load_beneath(shared, path);
    // Returning here keeps save_beneath from running without a loaded document.
    if (!doc) return fail_line(doc.error());
    if (job.commercials) set_adv_import_settings(*doc, job.settings, job.files);
    else set_media_import_settings(*doc, job.settings, job.table, job.files);
    if (auto saved = doc->save_beneath(shared, path); !saved) fail_line(saved.error());
}

}  // namespace nuv::engine

/*
 * Copies catalog rows into files of the shared folder once a write has changed them. Each
 * after-write step takes the same parameters, does nothing when the engine has no site, and adds
 * failures to the caller's notes instead of returning them. Table rows go from channel_table_rows
 * to export_table_text, while the media sources are built into an XML document by
 * write_source_configuration. In the helpers that return an optional string for the outcome of a
 * write, an empty optional means success and a string is the error's text.
 */
#include "engine/setup/table_exports.hpp"

#include "catalog/filters/filter_queries.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/table_text/table_text.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "catalog/tables/table_traits.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

namespace nuv::engine {

namespace table_exports {
namespace {

// The empty code does not match here, so in settings_export_channel it goes on to resolve_channel.
bool is_all_or_common(std::string_view code) {
    return domain::equals_ascii_ci(code, "ALL") || domain::equals_ascii_ci(code, "CMN");
}

bool owes(catalog::TableRef table, catalog::WriteStep step) { return catalog::includes(table->after_write, step); }

// Turns the folder's result round: a value is a failure, so callers can test and return it in one
// `if (auto failed = ...)`.
std::optional<std::string> write(const config::OpenFolder& folder, std::string_view name, std::string_view bytes) {
    if (auto written = folder.write_atomically(name, bytes); !written) return written.error().message();
    return std::nullopt;
}

}  // namespace

}  // namespace table_exports

std::optional<std::string> export_table_text(const std::filesystem::path& shared, const std::filesystem::path& folder,
                                             const catalog::TableRows& table) {
    namespace here = table_exports;
    // Beneath the shared folder held open: a link planted in place of Data, Database or a
    // channel's folder is refused, and neither Schema.ini nor a table's file is read or
    // written outside.
    const auto opened = config::folder_beneath(shared, folder, true);
    if (!opened) return opened.error().message();
    constexpr std::string_view kSchemaIni = "Schema.ini";
    // When the read gives nothing, the old schema counts as empty text, so an export does not need
    // an existing Schema.ini.
    const std::string old_schema = read_text_utf8_or_cp1252(*opened, kSchemaIni).value_or("");
    catalog::table_text::TableTextFiles files = catalog::table_text::table_text_files(old_schema, table);
    // The name comes from the database: it must name one file of the folder.
    if (!config::is_safe_path_component(files.table_file_name))
        return fmt::format("{}: nome di file non valido", files.table_file_name);
    if (files.schema_ini)
        if (auto failed = here::write(*opened, kSchemaIni, *files.schema_ini)) return failed;
    return here::write(*opened, files.table_file_name, files.table_file);
}

std::vector<std::string> export_setup_table(Engine& engine, catalog::TableRef table) {
    std::vector<std::string> notes;
    // Both steps leave their context and details parameters unnamed, so empty ones are enough. A
    // step that starts to read them would need real values here.
    const SessionContext none;
    if (table_exports::owes(table, catalog::WriteStep::SetupTableText))
        setup_table_text_after_write(engine, none, table, {}, notes);
    // Not an else: a table that owes both files gets both, and a failure noted by the first step
    // does not stop the second.
    if (table_exports::owes(table, catalog::WriteStep::SourceConfiguration))
        source_configuration_after_write(engine, none, table, {}, notes);
    return notes;
}

void setup_table_text_after_write(Engine& engine, const SessionContext&, catalog::TableRef table, const WriteDetails&,
                                  std::vector<std::string>& notes) {
    if (!engine.start.site) return;
    // No channel is given, so the rows are not narrowed to one. There are three outcomes: an error
    // becomes a note, an empty optional writes nothing and leaves no note, and rows are exported.
    auto rows = filters(engine).channel_table_rows(table, std::nullopt);
    if (!rows) {
        notes.push_back(fmt::format("{}: {}", table, rows.error().message()));
    } else if (*rows) {
        const std::filesystem::path& shared = engine.start.site->shared_folder;
        if (auto failed = export_table_text(shared, shared / "Data" / "Database", **rows))
            notes.push_back(fmt::format("{}.txt: {}", (*rows)->table, *failed));
    }
}

// The table is not looked at: every call rewrites the file from all the sources, so the caller
// decides when it is owed.
void source_configuration_after_write(Engine& engine, const SessionContext&, catalog::TableRef, const WriteDetails&,
                                      std::vector<std::string>& notes) {
    if (!engine.start.site) return;
    if (auto failed = write_source_configuration(daily_playlists(engine), engine.start.site->shared_folder))
        notes.push_back(fmt::format("Source_Configuration.xml: {}", *failed));
}

void settings_tables_after_write(Engine& engine, const SessionContext& context, catalog::TableRef, const WriteDetails& details,
                                 std::vector<std::string>& notes) {
    // The record's own channel wins over the session's. With neither, the export covers every
    // channel: a change made on a session at "CMN" with no record channel rewrites the files of
    // each channel except ALL and CMN.
    const std::optional<std::string> channel =
        details.record_channel ? details.record_channel : settings_export_channel(engine, context.channel);
    for (std::string& note : export_settings_tables(engine, channel)) notes.push_back(std::move(note));
}

std::vector<std::string> export_settings_tables(Engine& engine, const std::optional<std::string>& channel) {
    std::vector<std::string> notes;
    if (!engine.start.site) return notes;
    std::vector<std::string> channels;
    if (channel && !channel->empty()) {
        channels.push_back(*channel);
    } else {
        for (const catalog::ChannelChoice& choice : tables(engine).channel_choices())
            if (!table_exports::is_all_or_common(choice.code)) channels.push_back(choice.code);
    }
    const std::filesystem::path base = engine.start.site->shared_folder / "Data" / "Database";
    for (const std::string& acronym : channels) {
        const int mode = setup(engine).hosmer_mode(acronym);
        // Mode 0 is read as 1 and other modes pass unchanged: 0 gives 1, 2 stays 2.
        const catalog::ChannelRows whose{acronym, static_cast<std::uint8_t>(mode == 0 ? 1 : mode)};
        auto rows = filters(engine).channel_table_rows("settings", whose);
        if (!rows) {
            notes.push_back(fmt::format("settings: {}", rows.error().message()));
            // One channel's failure is noted and the loop goes on, so the remaining channels still
            // get their files.
            continue;
        }
        // No rows object means nothing to export: no folder is made, no note is added, and a file
        // already there stays.
        if (!*rows) continue;
        // The acronym comes from the database and becomes a folder: one plain name only.
        const auto folder = config::join_under(base, {acronym});
        // A refused folder name takes the same path as a failed write, so both end as one note
        // that names the channel.
        std::optional<std::string> failed = folder ? export_table_text(engine.start.site->shared_folder, *folder, **rows)
                                                   : std::optional<std::string>("sigla del canale non valida come nome di cartella");
        if (failed) notes.push_back(fmt::format("{}\\{}.txt: {}", acronym, (*rows)->table, *failed));
    }
    return notes;
}

std::optional<std::string> settings_export_channel(const Engine& engine, std::string_view channel) {
    // Tested before resolving, so these two codes give none whatever resolve_channel would make of
    // them. settings_tables_after_write passes that none on, and it then means every channel.
    if (table_exports::is_all_or_common(channel)) return std::nullopt;
    auto resolved = resolve_channel(engine, channel);
    if (!resolved) return std::nullopt;
    return resolved->code;
}

std::optional<std::string> write_source_configuration(catalog::DailyPlaylists& catalog,
                                                      const std::filesystem::path& shared) {
    auto sources = catalog.sources();
    if (!sources) return sources.error().message();
    // Starts empty instead of from the existing file, so a source deleted from the catalog also
    // disappears from the XML.
    config::SettingsDoc document;
    for (const catalog::SourceRecord& source : *sources) {
        // The id names the section, so source 7 becomes "Row7" with ID "7". Ids must be unique,
        // since section_or_add is asked for the same name again when one repeats.
        config::SettingsSection& section = document.section_or_add(fmt::format("Row{}", source.id));
        section.set("ID", std::to_string(source.id));
        section.set("Type", std::to_string(source.kind));
        section.set("Name", source.name);
        section.set("Path", source.path);
        section.set("Path1", source.path1);
        section.set("Path2", source.path2);
        section.set("Path3", source.path3);
        section.set("CommandIN", source.command_in);
    }
    // Saved once, after all sections are filled. A failure to read the sources has already
    // returned above, leaving the old file untouched.
    if (auto saved = document.save_beneath(shared, shared / "Config" / "Source_Configuration.xml"); !saved)
        return saved.error().message();
    return std::nullopt;
}

}  // namespace nuv::engine

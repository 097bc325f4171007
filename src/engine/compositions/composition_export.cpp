// The file of a stored composition in the shared folder, where the playout system and the
// desktop program read it: built from what the catalog holds (so the file always matches
// the database, whoever asks for it: the save, the send job), never from an open tab.

#include "catalog/compositions_and_playlists.hpp"
#include "catalog/composition/composition_xml.hpp"
#include "config/files.hpp"
#include "engine/clocks/clock_export.hpp"
#include "engine/compositions/commands.hpp"
#include "engine/compositions/composition_tabs.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/events_files.hpp"

#include <fmt/format.h>

namespace nuv::engine {

namespace {

std::string not_written(std::string_view reason) {
    return fmt::format("XML della composizione non scritto: {}", reason);
}

}  // namespace

std::optional<std::filesystem::path> composition_file_path(const Site& site, std::string_view channel,
                                                           std::string_view description) {
    // The description is a file name that other programs stored too: one that is not a
    // plain name ("..", "a/b", "c:\x") names no file here rather than one somewhere else.
    if (!config::is_safe_path_component(description)) return std::nullopt;
    return events_file_path(site, events_target::Document{std::string(channel), "Compositions", std::string(description)});
}

std::optional<std::string> export_composition_xml(Engine& engine, std::int64_t id, std::string_view previous_name,
                                                  std::optional<std::string_view> user) {
    if (!engine.start.site) return std::nullopt;
    auto read = compositions_and_playlists(engine).read_composition(id);
    if (!read) return not_written(read.error().message());
    if (!*read) return std::nullopt;
    const catalog::CompositionRecord& stored = **read;
    const std::optional<std::filesystem::path> path =
        composition_file_path(*engine.start.site, stored.channel, stored.description);
    if (!path) return not_written("il nome non è un nome di file");

    export_log(engine, stored.channel, fmt::format("Start export composition {}", path->string()));
    const std::optional<std::string> failure = write_export_file(*engine.start.site, catalog::composition::export_xml(stored), *path);
    export_log(engine, stored.channel, fmt::format("End export composition {} ({})", path->string(), failure ? -1 : 1));
    if (failure) return not_written(*failure);
    // A stored previous name that is no file name names no file here: it is skipped, never taken
    // for a file elsewhere.
    if (previous_name.empty()) return std::nullopt;
    const std::optional<std::filesystem::path> old =
        composition_file_path(*engine.start.site, stored.channel, previous_name);
    if (old && !same_export_file(*old, *path)) {
        std::vector<catalog::LogEntry> log;
        remove_export_file(*engine.start.site, *old, stored.channel, log);
        write_log_entries(engine.start.site, user, log);
    }
    return std::nullopt;
}

void composition_file_after_write(Engine& engine, const SessionContext& context, catalog::TableRef,
                                  const WriteDetails& details, std::vector<std::string>& notes) {
    const std::optional<std::string_view> user =
        context.user ? std::optional<std::string_view>(*context.user) : std::nullopt;
    for (const std::int64_t id : details.ids)
        if (std::optional<std::string> failure = export_composition_xml(engine, id, details.previous_name, user))
            notes.push_back(std::move(*failure));
}

}  // namespace nuv::engine

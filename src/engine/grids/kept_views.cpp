/*
 * Each operation first asks store_of whether the key leads to a view store; if so it works on
 * files, otherwise on the engine's memory_views map. A call without a name means the unnamed view,
 * which has its own path in the store and its own key shape in the map. Saving and deleting report
 * failures through EngineResult, while loading turns an unreadable view into none. initial_view
 * builds on load_view and, with a store, on the record that remember_last_view writes and
 * delete_view clears.
 */
#include "engine/grids/kept_views.hpp"

#include "domain/text.hpp"
#include "grid/saved_views.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace nuv::engine {

namespace {

// A view file that cannot be read (a link on its way, a FIFO in its place, broken XML) is no
// view, as a missing one.
std::optional<grid::View> view_of(const config::ConfigResult<std::optional<config::SettingsDoc>>& document) {
    // Two levels are tested: the read itself may have failed, or it may have succeeded and found
    // no document.
    if (!document || !*document) return std::nullopt;
    return grid::view_from_settings(**document);
}

std::optional<grid::View> read_view_file(const config::ViewStore& store, const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    return view_of(store.read_view(*path));
}

// The refusal of a view file's write or removal: a link met names its own path, any other
// failure the file's.
CommandError view_file_failure(const std::filesystem::path& path, const config::ConfigError& error) {
    if (error.kind == config::ConfigError::Kind::Outside) return CommandError::invalid(error.message());
    return CommandError::internal(fmt::format("{}: {}", path.string(), error.message()));
}

const config::ViewStore* store_of(const ViewKey& key) {
    // Null both when the key has no pointer and when the grid's optional is empty. The result
    // points into that optional.
    return key.store && *key.store ? &**key.store : nullptr;
}

}  // namespace

ViewKey view_key(const OpenGrid& grid, const SessionContext& context) {
    // The key borrows the address of grid.views, so it must not outlive the grid.
    return ViewKey{context.user.value_or(""), grid.name, grid.suffix, &grid.views};
}

bool valid_view_name(std::string_view name) {
    // Trimming only serves the test for emptiness: the length is that of the whole name, in bytes,
    // and an accepted name keeps its outer spaces.
    if (domain::trim_white_space(name).empty() || name.size() > kMaxViewNameBytes) return false;
    return name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

bool valid_view_suffix(std::string_view suffix) {
    // all_of is true of an empty range, which is how the empty suffix passes.
    return suffix.size() <= kMaxViewSuffixBytes && std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

CommandError invalid_view_name(std::string_view name) {
    return CommandError::invalid(fmt::format("nome di vista non valido: {}", name));
}

std::optional<grid::View> load_view(const Engine& engine, const ViewKey& key, std::optional<std::string_view> name) {
    if (const config::ViewStore* store = store_of(key)) {
        // A name that breaks the rule loads as no view here, where save_view refuses it with an
        // error.
        if (name) return valid_view_name(*name) ? read_view_file(*store, store->view_path(key.table, key.suffix, *name))
                                                : std::nullopt;
        return read_view_file(*store, store->last_view_path(key.table, key.suffix));
    }
    const std::string table = key.table + key.suffix;
    // A named view has an empty owner, so that all users meet the same entry; the unnamed one has
    // the user as owner and an empty name.
    const MemoryViewKey memory = name ? MemoryViewKey{"", table, std::string(*name)} : MemoryViewKey{key.user, table, ""};
    const auto found = engine.memory_views.find(memory);
    if (found == engine.memory_views.end()) return std::nullopt;
    return found->second;
}

EngineResult<void> save_view(Engine& engine, const ViewKey& key, std::optional<std::string_view> name,
                             const grid::View& view) {
    // Checked before the choice of store or memory, so both accept the same names.
    if (name && !valid_view_name(*name))
        return fail(invalid_view_name(*name));
    if (const config::ViewStore* store = store_of(key)) {
        const std::optional<std::filesystem::path> path =
            name ? store->view_path(key.table, key.suffix, *name) : store->last_view_path(key.table, key.suffix);
        if (!path) return fail(CommandError::internal("cartella delle viste non disponibile"));
        if (auto saved = store->write_view(*path, grid::view_to_settings(view)); !saved)
            return fail(view_file_failure(*path, saved.error()));
        return {};
    }
    const std::string table = key.table + key.suffix;
    // Assignment through the index replaces a view already kept under the same key.
    engine.memory_views[name ? MemoryViewKey{"", table, std::string(*name)} : MemoryViewKey{key.user, table, ""}] = view;
    return {};
}

std::optional<grid::View> initial_view(const Engine& engine, const ViewKey& key) {
    if (auto unnamed = load_view(engine, key, std::nullopt)) return unnamed;
    const config::ViewStore* store = store_of(key);
    // Without a store there is neither a last-view record nor a default view to try.
    if (!store) return std::nullopt;
    if (const std::optional<std::string> last = store->read_last_view(key.table, key.suffix)) {
        // A recorded name whose view no longer loads falls through to the default view.
        if (auto named = load_view(engine, key, *last)) return named;
    }
    return view_of(store->read_default_view(key.table, key.suffix));
}

std::vector<std::string> list_views(const Engine& engine, const ViewKey& key) {
    if (const config::ViewStore* store = store_of(key)) return store->list_views(key.table, key.suffix);
    const std::string table = key.table + key.suffix;
    std::vector<std::string> names;
    // The test for a non-empty name matters for a session without a user: its unnamed view has an
    // empty owner too and would otherwise be listed as a blank name.
    for (const auto& [memory, view] : engine.memory_views)
        if (memory.owner.empty() && memory.table == table && !memory.name.empty()) names.push_back(memory.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void remember_last_view(const ViewKey& key, std::string_view name) {
    // Without a store nothing is recorded, so initial_view then offers the unnamed view or none.
    if (const config::ViewStore* store = store_of(key)) (void)store->set_last_view(key.table, key.suffix, name);
}

EngineResult<void> delete_view(Engine& engine, const ViewKey& key, std::string_view name) {
    if (const config::ViewStore* store = store_of(key)) {
        if (const auto path = store->view_path(key.table, key.suffix, name)) {
            if (auto removed = store->remove_view(*path); !removed) return fail(view_file_failure(*path, removed.error()));
        }
        // Reached only when the removal did not fail, so a refused deletion keeps the record. A
        // record of another view, or no record at all, compares unequal and is left alone.
        if (store->read_last_view(key.table, key.suffix) == name)
            (void)store->set_last_view(key.table, key.suffix, std::nullopt);
        return {};
    }
    // Named views in memory are shared by every user: the name alone finds them.
    engine.memory_views.erase(MemoryViewKey{"", key.table + key.suffix, std::string(name)});
    return {};
}

}  // namespace nuv::engine

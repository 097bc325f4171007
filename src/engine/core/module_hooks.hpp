#pragma once
// What the engine's shared machinery asks of the modules without knowing them. The core
// declares the hooks and calls them; each module's hook is its own function, and the host,
// the one place that knows every module, lists them (host/module_hook_list.cpp), as it lists
// their commands in the routes table. So no file of the core includes a module.

#include "catalog/tables/table_traits.hpp"
#include "engine/core/command_errors.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::domain {
class Value;
}  // namespace nuv::domain

namespace nuv::grid {
struct GridData;
}  // namespace nuv::grid

namespace nuv::protocol {
struct Deleted;
}  // namespace nuv::protocol

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct WriteDetails;

// A module whose tables' grid rows are not the catalog's rows as read.
struct GridSource {
    // Whether the source has the rows of that table's grids.
    bool (*serves)(std::string_view table) = nullptr;
    // Reloads an open grid of a served table from where its rows live, instead of the
    // catalog; whether it ran. Null: the grid reloads from the catalog.
    bool (*refresh)(Engine& engine, std::uint64_t grid) = nullptr;
    // Rewrites the rows of a served table read from the catalog (no parent's children) into
    // what a user reads, in place. Null: the rows as read.
    void (*decorate)(Engine& engine, std::string_view table, grid::GridData& rows) = nullptr;
    // The grid command "delete" on a grid of a served table: the chosen rows (by their id
    // cells) removed where they live, with the module's own checks. Null: the catalog's
    // deletion of the table's records.
    EngineResult<protocol::Deleted> (*remove)(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                              std::span<const domain::Value> ids) = nullptr;
};

// A step run once as the engine starts, after the users and rights were read and the record
// locks an earlier run left behind were released.
using StartStep = void (*)(Engine& engine);

// A step owed after a write to a table whose row of the table of tables names it
// (core/after_write.hpp), run by the module that owns the file or the state it keeps in step.
struct AfterWriteStep {
    catalog::WriteStep step = catalog::WriteStep::NoSteps;
    // A step of the records written (their ids), not of the table as a whole.
    bool of_record = false;
    // Runs the step for the written table; what went wrong joins the notes.
    void (*run)(Engine& engine, const SessionContext& context, std::string_view table, const WriteDetails& details,
                std::vector<std::string>& notes) = nullptr;
};

struct ModuleHooks {
    std::span<const GridSource> grid_sources;
    std::span<const StartStep> start_steps;
    // In the order their notes are given.
    std::span<const AfterWriteStep> after_write;
};

// The hooks of every module (host/module_hook_list.cpp).
const ModuleHooks& module_hooks();

// The first module's source that serves the table and has that hook; none when the catalog
// does that work for the table.
template <class Hook>
const GridSource* grid_source(std::string_view table, Hook GridSource::*hook) {
    for (const GridSource& source : module_hooks().grid_sources)
        if (source.*hook && source.serves(table)) return &source;
    return nullptr;
}

}  // namespace nuv::engine

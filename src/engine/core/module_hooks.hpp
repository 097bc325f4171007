#pragma once
// What the engine's shared machinery asks of the modules without knowing them. The core
// declares the hooks and calls them; each module's hook is its own function, and the host,
// the one place that knows every module, lists them (host/module_hook_list.cpp), as it lists
// their commands in the routes table. So no file of the core includes a module.

#include "catalog/tables/table_ref.hpp"
#include "engine/core/command_errors.hpp"

#include <cstdint>
#include <memory>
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

// The rows of a grid that a module reads itself: the table the grid is of, and its rows.
struct SourceRows {
    catalog::TableRef table;
    std::shared_ptr<const grid::GridData> rows;
};

// A module that takes part in the grids of some tables: their rows are not the catalog's
// rows as read, or the module offers something on them.
struct GridSource {
    // Whether the source has the rows of that table's grids.
    bool (*serves)(catalog::TableRef table) = nullptr;
    // Opens a grid of a served table (no parent) under the id the grid gets next, from
    // where its rows live. Null: the catalog's rows.
    EngineResult<SourceRows> (*open)(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                     std::uint64_t grid) = nullptr;
    // Lets go of what the module keeps for a grid of a served table that closes.
    void (*close)(Engine& engine, std::uint64_t grid) = nullptr;
    // Reloads an open grid of a served table from where its rows live, instead of the
    // catalog; whether it ran. Null: the grid reloads from the catalog.
    bool (*refresh)(Engine& engine, std::uint64_t grid) = nullptr;
    // Rewrites the rows of a served table read from the catalog (no parent's children) into
    // what a user reads, in place. Null: the rows as read.
    void (*decorate)(Engine& engine, catalog::TableRef table, grid::GridData& rows) = nullptr;
    // Whether a grid of the served table offers the caller the commercials import.
    bool (*offers_import)(Engine& engine, const SessionContext& context, catalog::TableRef table) = nullptr;
    // The grid command "delete" on a grid of a served table: the chosen rows (by their id
    // cells) removed where they live, with the module's own checks. Null: the catalog's
    // deletion of the table's records.
    EngineResult<protocol::Deleted> (*remove)(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                              std::span<const domain::Value> ids) = nullptr;
    // Before the catalog deletes records of a served table from a grid: the module's refusal,
    // when those records may not go. Null: any may go.
    EngineResult<void> (*check_delete)(Engine& engine, const SessionContext& context,
                                       std::span<const std::int64_t> ids) = nullptr;
};

// A step run once as the engine starts, after the users and rights were read and the record
// locks an earlier run left behind were released.
using StartStep = void (*)(Engine& engine);

// Which writes a step after a write runs for.
enum class StepOf : std::uint8_t {
    Table,           // every write to a table whose row of the table of tables names the step
    Records,         // the records a save or a sent copy wrote, of such a table
    DeletedRecords,  // the records a grid's deletion took away, of any table (the step unnamed)
};

// A step owed after a write (core/after_write.hpp), run by the module that owns the file or
// the state it keeps in step.
struct AfterWriteStep {
    catalog::WriteStep step = catalog::WriteStep::NoSteps;
    StepOf of = StepOf::Table;
    // Runs the step for the written table; what went wrong joins the notes.
    void (*run)(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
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
const GridSource* grid_source(catalog::TableRef table, Hook GridSource::*hook) {
    for (const GridSource& source : module_hooks().grid_sources)
        if (source.*hook && source.serves(table)) return &source;
    return nullptr;
}

}  // namespace nuv::engine

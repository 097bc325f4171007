#pragma once
// The engine's open grids: looking one up, reading a table's rows shared between the grids
// that show them, applying a grid's query, reloading a grid, and closing the grids nobody
// owns once they lie idle.

#include "catalog/catalog_error.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "grid/query_limits.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::catalog {
class RulesAndFilters;
}

namespace nuv::engine {

// Grids opened without a session are closed after lying idle this long, and at most this
// many are kept (the least recently used goes first).
inline constexpr std::chrono::seconds kSessionlessGridIdleLimit{43'200};
inline constexpr std::size_t kMaxSessionlessGrids = 64;
// At most this many grids of one session: a browser shows a few panes and nested lists, and
// reopens them all on a new connection; past the bound the session's least recently used
// grid is closed, so that a client that never closes its grids (20,000 of them held 1.5 GB
// for the 12 hours a session lives) costs a bounded amount while its live grids stay.
inline constexpr std::size_t kMaxGridsPerSession = 128;
// A table without a change stamp gives no sign of a change: its rows are read again for each
// grid, except that grids opened this close together share one read (thirty grids of an
// unstamped table opened at once were thirty copies, 1.5 GB).
inline constexpr std::chrono::seconds kUnstampedShareWindow{5};

// The grid of that number, whoever owns it; UnknownGrid otherwise.
EngineResult<OpenGrid*> get_open_grid(Engine& engine, std::uint64_t grid);

// The grid, when it is open and the caller owns it; UnknownGrid otherwise, so that a client
// cannot tell another session's grid from one that does not exist.
EngineResult<OpenGrid*> owned_grid(Engine& engine, const SessionContext& context, std::uint64_t grid);

struct TableRows {
    std::shared_ptr<const grid::GridData> data;
    std::optional<domain::DateTime> stamp;
};

// The rows of a table for a channel (of one parent record when given: the table is then
// the child table and the rows that record's children), shared with the grids that already hold
// them at the same change stamp, or, for a table without a stamp, read within
// kUnstampedShareWindow.
catalog::CatalogResult<TableRows> read_table_rows(Engine& engine, catalog::TableRef table, const std::string& channel,
                                                  const std::optional<std::pair<catalog::TableRef, std::int64_t>>& parent);

// A grid request within its bounds, or Invalid with the text of the bound it passed.
EngineResult<void> within_limits(const grid::LimitResult& checked);

// Applies the grid's query (and tree ids) to its rows: order, outside flags.
void apply_grid_query(OpenGrid& grid);

// Each pick of a filter tree costs the catalog reads; a message may carry far more.
inline constexpr std::size_t kMaxTreePicks = 1000;

// The ids of the rows of the table that the picks select, for the channel: none without
// picks (the catalog is not asked) or when the catalog finds no condition in them. More than
// kMaxTreePicks picks are refused before the catalog is asked.
EngineResult<grid::TreeIds> tree_filter_condition(catalog::RulesAndFilters& catalog, catalog::TableRef table,
                                                  std::string_view channel, std::span<const catalog::TreePick> picks);

// Reloads an open grid from the catalog and applies its query again; whether it ran. The
// grid's tree picks are turned into ids again, so that changed rows meet them; when that
// fails the ids of before stay. A grid whose rows a module reads itself is reloaded by it.
// Either way the grid keeps the table's change stamp read before its rows. Grids
// of document tabs are their editors' to rebuild and are never reloaded here.
bool refresh_grid(Engine& engine, std::uint64_t grid);

// Closes an open grid, whichever rule ends it: it leaves the map, then the module whose
// source serves its table lets go of what it keeps for it (a device-manager list's tab goes
// with its grid). Nothing when no grid has that id.
void close_grid(Engine& engine, std::uint64_t grid);

// The tick's part: closes the grids without a session that lay idle too long.
void close_idle_sessionless_grids(Engine& engine);

// Keeps the number of grids of the owner (a session, or none for the grids opened without
// one) within its bound, closing the least recently used first; document grids are their
// tabs' and are neither counted nor closed here.
void bound_owner_grids(Engine& engine, const std::optional<std::string>& owner);

// Closes the grids opened through a WebSocket connection that has ended.
void close_connection_grids(Engine& engine, std::uint64_t connection);

}  // namespace nuv::engine

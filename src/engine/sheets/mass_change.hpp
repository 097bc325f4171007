#pragma once
// The change of many elements at once: "open_elements" (open_elements.cpp) opens the chosen
// rows of an element grid as one sheet, every field not set and a record lock on every
// element; "save_element" on that sheet (save_elements.cpp) writes the fields the user set
// onto all of them in one catalog transaction.

#include "domain/value.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace nuv::grid {
struct GridData;
}  // namespace nuv::grid

namespace nuv::protocol::command {
struct SaveElement;
}  // namespace nuv::protocol::command

namespace nuv::engine {

struct Engine;
struct OpenSheet;
struct SessionContext;

// The record ids of the chosen id cells, each once, in the order first met. Each is the id
// cell of a row of the grid, equal as the same kind of value with the same content; the
// grid's id column is walked once against the chosen ids indexed once. Invalid "riga non
// trovata" for an id of no row (or a grid without an id column), "ID non valido" for a
// cell that is not a record id.
EngineResult<std::vector<std::int64_t>> chosen_record_ids(const grid::GridData& data,
                                                          std::span<const domain::Value> ids);

// The save of a sheet of many elements (the sheet's `ids` are not empty); closes the sheet
// unless it refuses.
EngineResult<protocol::Saved> save_elements(Engine& engine, const SessionContext& context, OpenSheet& sheet,
                                            const protocol::command::SaveElement& command);

}  // namespace nuv::engine

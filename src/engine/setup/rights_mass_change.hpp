#pragma once
// A change of many rights rows at once: the rows selected in the rights grid open as one
// sheet of three fields (user, channel, level), each starting "<NOSET>" (-1 for the level),
// that choice first in its list; its save sets on every row only what the user set and
// keeps the rest of each row. Rows are saved one by one: a refused row is a note and the
// others go on. Whatever was written is logged, read again and announced, also when a later
// row's read fails and ends the command (the tab then stays open).

#include "domain/json_value.hpp"
#include "domain/value.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/replies/setup_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <span>

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct OpenSetupSheet;

// The not-set choice of the rights dialogs: the code given with "<.. No Set ..>" ("No Set"
// translated).
protocol::OptionItem rights_not_set_option(const Engine& engine, domain::JsonValue code);

// The sheet of the chosen rows of the open rights grid (ids as rights_grid_values reads them).
EngineResult<protocol::SetupSheet> open_rights_mass_change(Engine& engine, const SessionContext& context,
                                                           std::uint64_t grid, std::span<const domain::Value> ids,
                                                           bool read_only);

// "save_setup" of a tab with ids: the caller has found the tab and refused a read-only one.
EngineResult<protocol::Saved> save_rights_mass_change(Engine& engine, const SessionContext& context,
                                                      std::uint64_t sheet, const OpenSetupSheet& tab,
                                                      const protocol::FieldValueMap& values);

}  // namespace nuv::engine

#pragma once
// The filter and rule editors: "open_element" on the grids of filters and rules hands its
// request here (open_sheets.cpp), which opens the record as a sheet tab holding the filter or
// the rule with the lists its form needs; while it is open the editor asks for the values a
// field takes ("field_values"), the choices of an archive ("filter_archive") and the count of
// the conditions on screen ("filter_count", sheet_help.cpp); "save_filter" and "save_rule"
// check and store it and close the tab (save_sheets.cpp). Every read and write goes through
// the catalog's rules-and-filters area; the checks are catalog/filters'.

#include "engine/core/command_errors.hpp"
#include "protocol/commands/filter_commands.hpp"
#include "protocol/replies/rule_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/replies/done_outcome.hpp"

#include <cstdint>
#include <optional>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// Opens a rule (none: a new rule) in a sheet tab. The caller has found the grid and checked
// the user's right on rules: read_only_right says it is read-only.
EngineResult<protocol::RuleSheet> open_rule_sheet(Engine& engine, const SessionContext& context,
                                                  std::optional<std::int64_t> id, bool read_only_right);
// The same for a filter, with the archives, rules and choices of the channel.
EngineResult<protocol::FilterSheet> open_filter_sheet(Engine& engine, const SessionContext& context,
                                                      std::optional<std::int64_t> id, bool read_only_right);

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveFilter& command);
EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveRule& command);
EngineResult<protocol::outcome::Values> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::FieldValues& command);
EngineResult<protocol::outcome::ArchiveLists> handle(Engine& engine, const SessionContext& context,
                                                     const protocol::command::FilterArchive& command);
EngineResult<protocol::FilterCountOut> handle(Engine& engine, const SessionContext& context,
                                              const protocol::command::FilterCount& command);

// The filter tree beside a grid and the picks it applies; setting picks narrows the grid's
// rows to those they select and keeps them for every reload (grid_tree_filter.cpp).
EngineResult<protocol::FilterTreeOut> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::FilterTree& command);
EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SetTreeFilter& command);

}  // namespace nuv::engine

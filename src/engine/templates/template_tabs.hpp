#pragma once
// What the template editor's commands share: the tab of the caller, its state record for the
// browser, the grid of its day rebuilt after a change, and the sessions' copies.

#include "engine/core/command_errors.hpp"
#include "engine/templates/state.hpp"
#include "grid/grid_model.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The caller's open template tab; Invalid "template non aperto (chiuso o scaduto)" otherwise.
EngineResult<OpenTemplate*> owned_template(Engine& engine, const SessionContext& context, std::uint64_t tab);

// The state the browser shows after a command, with the keys of the rows to select.
protocol::TemplateState template_state(const Engine& engine, const OpenTemplate& tab, std::vector<std::int64_t> keys);

// A begin hour as the template's grid shows it: hours, minutes and seconds, each of at least
// two digits; the hours go on past 24 (a day's clocks may run into the next day's morning)
// and a negative hour shows as 00:00:00.
std::string begin_hour_text(std::int64_t ms);

// The grid of the rows of the tab's day, by begin hour (captions through the catalog).
grid::GridData template_grid_data(Engine& engine, const OpenTemplate& tab);

// Rebuilds the grid bound to the tab, keeping the grid's query; nothing when none is open.
void refresh_template_grid(Engine& engine, const OpenTemplate& tab);

// The rows each session copied; made at the first use.
schedule::TemplateClipboard& template_clipboard(Engine& engine);

}  // namespace nuv::engine

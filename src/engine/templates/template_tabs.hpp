#pragma once
// What the template editor's commands share: the tab of the caller, its state record for the
// browser and the begin hours as its grid shows them.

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

}  // namespace nuv::engine

#pragma once
// The template editor: a weekly template of the session's channel opened in a tab
// ("open_template", "open_element" on the templates; template_tabs.cpp), changed one edit at
// a time and its whole week stored by the same command ("template_edit"; template_edits.cpp),
// its head saved ("save_template_head"; template_heads.cpp), the grid of the rows of the day
// shown (template_grid.cpp), and a stored template exported for the playout with every clock
// it uses ("export_template"; template_export.cpp). The tab itself lives in the tabs registry,
// which closes it ("close_element", the sessions' ends) and its record lock with it.

#include "engine/core/command_errors.hpp"
#include "protocol/commands/clock_commands.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <cstdint>
#include <optional>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// Opens a template (none: a new template of the session's channel) in a tab.
EngineResult<protocol::TemplateOut> open_template(Engine& engine, const SessionContext& context,
                                                  std::optional<std::int64_t> id);

EngineResult<protocol::TemplateOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::OpenTemplate& command);
EngineResult<protocol::TemplateState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::TemplateEdit& command);
EngineResult<protocol::TemplateState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SaveTemplateHead& command);
EngineResult<protocol::outcome::Exported> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ExportTemplate& command);

}  // namespace nuv::engine

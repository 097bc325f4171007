#pragma once
// The clock editor: a clock, or the clock of a show, opened in a tab ("open_clock",
// "open_show_clock", "open_element" on the clock list; clock_tabs.cpp), changed one edit at a
// time and saved to the catalog by the same command ("clock_edit"; clock_edits.cpp), its head
// saved, its note rows handed to the note form and a clock of the list copied
// ("save_clock_head", "clock_note_form", "clone_clock"; clock_heads.cpp), the grid of a tab's
// rows (clock_grid.cpp), and a stored clock exported for the playout ("export_clock";
// export_commands.hpp, clock_export.cpp). The tab itself lives in the tabs registry, which
// closes it ("close_element", the sessions' ends) and its record lock with it.

#include "engine/clocks/export_commands.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/commands/clock_commands.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <cstdint>
#include <optional>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// Opens a clock (none: a new clock of the session's channel) or a show's clock in a tab.
EngineResult<protocol::ClockOut> open_clock(Engine& engine, const SessionContext& context,
                                            std::optional<std::int64_t> id, bool show);

EngineResult<protocol::ClockOut> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::OpenClock& command);
EngineResult<protocol::ClockOut> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::OpenShowClock& command);
EngineResult<protocol::ClockState> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::ClockEdit& command);
EngineResult<protocol::ClockState> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::SaveClockHead& command);
EngineResult<protocol::NoteForm> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::ClockNoteForm& command);
EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::CloneClock& command);

}  // namespace nuv::engine

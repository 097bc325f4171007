#pragma once
// What the clock editor's commands share: the tab of the caller, its state record for the
// browser, its source tables and the lists of its forms.

#include "engine/clocks/state.hpp"
#include "engine/core/command_errors.hpp"
#include "grid/grid_model.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {
struct ClockChoices;
class TablesAndChannels;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The caller's open clock tab; Invalid "Clock non aperto (chiuso o scaduto)" otherwise.
EngineResult<OpenClock*> owned_clock(Engine& engine, const SessionContext& context, std::uint64_t tab);

// The tables a clock (or a show's clock) takes rows from, before the session's rights.
std::span<const std::string_view> clock_source_tables(bool show);

// The state the browser shows after a command: the keys to select and the notes.
protocol::ClockState clock_state(Engine& engine, const OpenClock& tab, std::vector<std::int64_t> keys,
                                 std::vector<std::string> notes);

// The execution modes in the order the editor lists them, with their translated captions.
std::vector<std::pair<std::int64_t, std::string>> clock_modes(const catalog::TablesAndChannels& texts);

// The lists of the note dialog, with the note kinds of the daily schedule (`daily_schedule`) or of
// the clock editor, and the channel's lists of `choices` (moved out of it).
protocol::NoteFormLists note_form_lists(const catalog::TablesAndChannels& texts, bool daily_schedule, bool voice_over,
                                        catalog::ClockChoices& choices);

}  // namespace nuv::engine

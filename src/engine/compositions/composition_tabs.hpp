#pragma once
// What the composition editor's commands share: the tab of the caller, its state record for
// the browser, the file it is exported to and the tables it takes rows from.

#include "engine/compositions/state.hpp"
#include "engine/core/command_errors.hpp"
#include "grid/grid_model.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct Site;

// The tables a composition takes elements from, before the session's rights.
inline constexpr std::array<std::string_view, 4> kCompositionSources = {"songs", "clips", "commercials", "announces"};

// The caller's open composition tab; Invalid "composizione non aperta (chiusa o scaduta)"
// otherwise.
EngineResult<OpenComposition*> owned_composition(Engine& engine, const SessionContext& context, std::uint64_t tab);

// The state the browser shows after a command: the keys to select and the notes.
protocol::CompositionState composition_state(const OpenComposition& tab, std::vector<std::int64_t> keys,
                                             std::vector<std::string> notes);

// {shared}/Data[/{channel}]/Compositions/{description}.xml; none when the description (or
// the channel) is not a plain file name.
std::optional<std::filesystem::path> composition_file_path(const Site& site, std::string_view channel,
                                                           std::string_view description);

}  // namespace nuv::engine

#pragma once
// The composition editor: a composition opened in a tab ("open_element" on the compositions
// grid; composition_tabs.cpp), changed in memory one edit at a time ("composition_edit";
// composition_edits.cpp), saved with its file for the playout, the removal of the file of
// its old name and the desktop program's tools ("save_composition"; composition_save.cpp),
// the grid of its rows (composition_grid.cpp), and the file of a stored composition written
// into the shared folder (composition_export.cpp), which the send job calls too. The tab
// lives in the tabs registry, which closes it ("close_element", the sessions' ends) and its
// record lock with it.

#include "catalog/tables/table_ref.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/commands/playlist_commands.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct WriteDetails;

// Opens a composition (none: a new composition of the session's channel) in a tab.
EngineResult<protocol::CompositionOut> open_composition(Engine& engine, const SessionContext& context,
                                                        std::optional<std::int64_t> id);

EngineResult<protocol::CompositionState> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::CompositionEdit& command);
EngineResult<protocol::CompositionState> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::SaveComposition& command);

// Writes the file of the stored composition into the shared folder,
// {shared}/Data[/{channel}]/Compositions/{description}.xml, between a Start and an End line of
// the engine log. Never fails: the message for the user when the file was not written
// ("XML della composizione non scritto: {reason}"); none when it was, without a shared
// folder, and for a composition the catalog no longer has. Once the file is written, the file
// of `previous_name` (the name the composition had before a rename) is removed, so that a failed
// write leaves the playout the old file to play; its "Remove file" line is logged for `user`.
std::optional<std::string> export_composition_xml(Engine& engine, std::int64_t id, std::string_view previous_name = {},
                                                  std::optional<std::string_view> user = std::nullopt);

// The step after a write (core/after_write.hpp): the file of each composition written, then
// the file of its previous name (WriteDetails::previous_name) removed.
void composition_file_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                                  std::vector<std::string>& notes);

}  // namespace nuv::engine

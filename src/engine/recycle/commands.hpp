#pragma once
// The recycle bin of media files: "recycle_file", "recycle_segment_file", "recycle_restore".

#include "engine/recycle/recycle_files.hpp"
#include "protocol/commands/transfer_commands.hpp"
#include "protocol/replies/transfer_outputs.hpp"

namespace nuv::engine {

// The files of one element of an open grid of a media table into the bin.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleFile& command);
// The files of one saved segment of the session's open program or episode sheet.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleSegmentFile& command);
// Rows of the open `recyclebin` grid put back where they came from; an occupied origin is
// answered in `exist` unless overwriting is asked.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleRestore& command);

}  // namespace nuv::engine

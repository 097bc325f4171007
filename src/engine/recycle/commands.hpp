#pragma once
// The recycle bin of media files: "recycle_file", "recycle_restore" (a sheet's
// segment goes to the bin through the sheets' "recycle_segment_file").

#include "engine/recycle/recycle_files.hpp"
#include "protocol/commands/transfer_commands.hpp"
#include "protocol/replies/transfer_outputs.hpp"

namespace nuv::engine {

// The files of one element of an open grid of a media table into the bin.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleFile& command);
// Rows of the open `recyclebin` grid put back where they came from; an occupied origin is
// answered in `exist` unless overwriting is asked.
EngineResult<protocol::Recycled> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::RecycleRestore& command);

}  // namespace nuv::engine

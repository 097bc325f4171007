#pragma once
// The commands that carry nothing ("logout", "tools_options", ...): one empty struct each,
// from the rows of commands.def whose shape is unit, for the handlers that serve them.

namespace nuv::protocol::command {

#define NUV_COMMAND_UNIT_fields(Variant)
#define NUV_COMMAND_UNIT_object_only(Variant)
#define NUV_COMMAND_UNIT_unit(Variant) \
    struct Variant {};
#define NUV_COMMAND(wire_name, Variant, shape) NUV_COMMAND_UNIT_##shape(Variant)
#include "protocol/commands/commands.def"
#undef NUV_COMMAND_UNIT_unit
#undef NUV_COMMAND_UNIT_object_only
#undef NUV_COMMAND_UNIT_fields

}  // namespace nuv::protocol::command

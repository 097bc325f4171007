#pragma once
// Command: what a client asks of the engine, one of the 117 commands of commands.def,
// read with every member typed and checked before the engine sees it. The engine
// dispatches on `form` with its visit, one handler per command, so a command without a
// handler does not compile.

#include "protocol/commands/clock_commands.hpp"
#include "protocol/commands/devmgr_commands.hpp"
#include "protocol/commands/event_commands.hpp"
#include "protocol/commands/filter_commands.hpp"
#include "protocol/commands/generate_commands.hpp"
#include "protocol/commands/grid_commands.hpp"
#include "protocol/commands/import_commands.hpp"
#include "protocol/commands/packet_commands.hpp"
#include "protocol/commands/playlist_commands.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/commands/schedule_commands.hpp"
#include "protocol/commands/session_commands.hpp"
#include "protocol/commands/sheet_commands.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "protocol/commands/transfer_commands.hpp"
#include "protocol/commands/unit_commands.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace nuv::protocol {


struct Command {
    // Command::Login and the others: the variants by the names of commands.def.
#define NUV_COMMAND(wire_name, Variant, shape) using Variant = command::Variant;
#include "protocol/commands/commands.def"

    using Form = TaggedUnionOf<void
#define NUV_COMMAND(wire_name, Variant, shape) , command::Variant
#include "protocol/commands/commands.def"
        >;

    Command() = default;
    // Out of line (command.cpp): moving or destroying the set of every command is a large
    // body of code, generated once there rather than in every file that passes a command on.
    // A command is moved from the reader to its handler, never copied.
    Command(const Command&) = delete;
    Command(Command&&) noexcept;
    Command& operator=(const Command&) = delete;
    Command& operator=(Command&&) noexcept;
    ~Command();

    Form form;
};

// The member of a command's object form that names it.
inline constexpr std::string_view kCommandTag = "cmd";

// The wire names of the commands, by index.
inline constexpr std::array command_names{
#define NUV_COMMAND(wire_name, Variant, shape) std::string_view{wire_name},
#include "protocol/commands/commands.def"
};

static_assert(command_names.size() == Command::Form::size);

// The index of the command of that wire name (exact, case-sensitive), if any.
std::optional<std::size_t> command_name_index(std::string_view name);

}  // namespace nuv::protocol

#include "engine/host/dispatcher.hpp"

#include "engine/core/command_errors.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/grids/grid_rows.hpp"
#include "engine/grids/commands.hpp"
#include "engine/grids/commands.hpp"
#include "engine/play/commands.hpp"
#include "engine/session/commands.hpp"
#include "engine/tools/commands.hpp"

#include <fmt/format.h>

#include <optional>
#include <type_traits>

namespace nuv::engine {

namespace {

namespace command = protocol::command;
using protocol::CommandOutcome;
using protocol::CommandResult;

// The commands that run only on a channel's day, not on the schedule of one Clock.
template <class Form>
constexpr bool kNeedsFullSchedule =
    std::is_same_v<Form, command::ScheduleDay> || std::is_same_v<Form, command::DeleteScheduleDay> ||
    std::is_same_v<Form, command::ScheduleImportAdv> || std::is_same_v<Form, command::ScheduleImport> ||
    std::is_same_v<Form, command::GenerateForm> || std::is_same_v<Form, command::GenerateDay>;

EngineResult<void> require_full_schedule(Engine&, const SessionContext&, std::uint64_t) {
    // Schedules open with their module; until then no tab is a schedule.
    return fail(schedule_not_open_error());
}

// Every command that names a grid reaches it only when the caller owns it: a client must
// not act through another session's grid, whatever the command.
template <class Form>
EngineResult<void> check_grid(Engine& engine, const SessionContext& context, const Form& form) {
    using Grid = std::remove_cvref_t<decltype(form.grid)>;
    if constexpr (std::is_same_v<Grid, std::optional<std::uint64_t>>) {
        if (!form.grid) return {};
        NUV_TRY(owned_grid(engine, context, *form.grid));
    } else {
        NUV_TRY(owned_grid(engine, context, form.grid));
    }
    return {};
}

template <class Form>
CommandResult run(Engine& engine, const SessionContext& context, const Form& form) {
    if constexpr (requires { form.grid; }) {
        if (auto checked = check_grid(engine, context, form); !checked) return fail(std::move(checked).error());
    }
    if constexpr (kNeedsFullSchedule<Form>) {
        if (auto guarded = require_full_schedule(engine, context, form.sheet); !guarded)
            return fail(std::move(guarded).error());
    }
    if constexpr (requires { handle(engine, context, form); }) {
        auto result = handle(engine, context, form);
        if (!result) return fail(std::move(result).error());
        return CommandOutcome(std::move(*result));
    } else {
        // The one answer of the commands whose module is not built yet; it goes when the last
        // module lands, and a command without a handler then fails to compile.
        constexpr std::size_t index = protocol::Command::Form::index_of<Form>;
        return fail(CommandError::internal(
            fmt::format("comando non ancora disponibile: {}", protocol::command_names[index])));
    }
}

}  // namespace

CommandResult dispatch(Engine& engine, const SessionContext& context, const protocol::Command& command) {
    return command.form.visit([&](const auto& form) { return run(engine, context, form); });
}

CommandResult dispatch_for_channel(Engine& engine, std::string_view channel, const protocol::Command& command) {
    const SessionContext context{std::string(channel), std::nullopt, std::nullopt};
    CommandResult result = dispatch(engine, context, command);
    engine.pending_events.clear();
    return result;
}

}  // namespace nuv::engine

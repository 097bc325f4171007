#include "engine/host/dispatcher.hpp"

#include "engine/clocks/commands.hpp"
#include "engine/compositions/commands.hpp"
#include "engine/core/not_yet.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/database/commands.hpp"
#include "engine/devmgr/commands.hpp"
#include "engine/filters/commands.hpp"
#include "engine/generation/commands.hpp"
#include "engine/grids/commands.hpp"
#include "engine/imports/commands.hpp"
#include "engine/logs/commands.hpp"
#include "engine/packets/commands.hpp"
#include "engine/play/commands.hpp"
#include "engine/playlists/commands.hpp"
#include "engine/recycle/commands.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/session/commands.hpp"
#include "engine/setup/commands.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/templates/commands.hpp"
#include "engine/tools/commands.hpp"
#include "engine/transfers/commands.hpp"
#include "protocol/replies/command_outcome.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

namespace command = protocol::command;
using protocol::CommandOutcome;
using protocol::CommandResult;

// The dispatcher's modules and checks, as command_routes.def names them.
enum class Module { session, grids, sheets, imports, transfers, packets, filters, devices, playlists,
                    compositions, clocks, templates, schedule, generation, tools, logs, play, setup };
enum class Check { none, grid, grid_when_given, full_schedule };

struct Route {
    std::string_view variant;
    Module module;
    Check check;
};

constexpr Route kRoutes[] = {
#define NUV_ROUTE(Variant, module, check) {#Variant, Module::module, Check::check},
#include "engine/host/command_routes.def"
};

constexpr std::string_view kCommandVariants[] = {
#define NUV_COMMAND(wire_name, Variant, shape) #Variant,
#include "protocol/commands/commands.def"
};

constexpr bool routes_follow_the_commands() {
    if (std::size(kRoutes) != std::size(kCommandVariants)) return false;
    for (std::size_t i = 0; i < std::size(kRoutes); ++i)
        if (kRoutes[i].variant != kCommandVariants[i]) return false;
    return true;
}
static_assert(routes_follow_the_commands(), "command_routes.def lists the commands of commands.def, in order");

template <class Form>
constexpr Check kCheck = kRoutes[protocol::Command::Form::index_of<Form>].check;

// A row's check must fit its command, and every command that names a grid has it checked.
template <class Form>
constexpr bool check_fits() {
    constexpr Check check = kCheck<Form>;
    if constexpr (requires(const Form& form) { form.grid; }) {
        using Grid = std::remove_cvref_t<decltype(std::declval<const Form&>().grid)>;
        if constexpr (std::is_same_v<Grid, std::optional<std::uint64_t>>) return check == Check::grid_when_given;
        else return std::is_same_v<Grid, std::uint64_t> && check == Check::grid;
    } else if constexpr (requires(const Form& form) { form.sheet; }) {
        return check == Check::none || check == Check::full_schedule;
    } else {
        return check == Check::none;
    }
}

template <class Form>
EngineResult<void> run_check(Engine& engine, const SessionContext& context, const Form& form) {
    static_assert(check_fits<Form>(), "the check of the command's row in command_routes.def does not fit it");
    constexpr Check check = kCheck<Form>;
    if constexpr (check == Check::grid) {
        NUV_TRY(owned_grid(engine, context, form.grid));
    } else if constexpr (check == Check::grid_when_given) {
        if (form.grid) NUV_TRY(owned_grid(engine, context, *form.grid));
    } else if constexpr (check == Check::full_schedule) {
        NUV_TRY(require_full_schedule(engine, context, form.sheet));
    }
    return {};
}

// A handler's record as the outcome; a handler that may answer with one of several kinds
// (open_element) returns a variant of their records.
template <class Record>
CommandOutcome outcome_of(Record&& record) {
    return CommandOutcome(std::forward<Record>(record));
}
template <class... Records>
CommandOutcome outcome_of(std::variant<Records...>&& records) {
    return std::visit([](auto&& record) { return CommandOutcome(std::move(record)); }, std::move(records));
}

template <class Form>
CommandResult run(Engine& engine, const SessionContext& context, const Form& form) {
    if (auto checked = run_check(engine, context, form); !checked) return fail(std::move(checked).error());
    if constexpr (requires { handle(engine, context, form); }) {
        auto result = handle(engine, context, form);
        if (!result) return fail(std::move(result).error());
        return outcome_of(std::move(*result));
    } else {
        // The one answer of the commands whose module is not built yet; it goes when the last
        // module lands, and a command without a handler then fails to compile.
        constexpr std::size_t index = protocol::Command::Form::index_of<Form>;
        return fail(not_yet::command_not_built(protocol::command_names[index]));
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

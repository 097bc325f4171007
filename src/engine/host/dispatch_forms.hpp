#pragma once
// The dispatcher's inside, shared by its parts: the routes table, the checks it runs before a
// handler, and the run of one command form. The forms are served by two parts, each of which
// includes the handlers of its own modules only, so that no one file instantiates the run of
// every command (one file of them all took over 30 s to compile). A part that lacks the
// handler of one of its forms does not compile.

#include "engine/core/open_grids.hpp"
#include "engine/host/dispatcher.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "protocol/commands/command.hpp"
#include "protocol/replies/command_outcome.hpp"

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace nuv::engine::dispatching {

namespace command = protocol::command;
using protocol::CommandOutcome;
using protocol::CommandResult;

// The dispatcher's modules, checks and effects, as command_routes.def names them.
enum class Module { session, grids, sheets, imports, transfers, packets, filters, devices, playlists,
                    compositions, clocks, templates, schedule, generation, tools, logs, play, setup };
enum class Check { none, grid, grid_when_given, full_schedule };
enum class Effect { reads, writes };

struct Route {
    std::string_view variant;
    Module module;
    Check check;
    Effect effect;
};

inline constexpr Route kRoutes[] = {
#define NUV_ROUTE(Variant, module, check, effect) {#Variant, Module::module, Check::check, Effect::effect},
#include "engine/host/command_routes.def"
};

inline constexpr std::string_view kCommandVariants[] = {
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

// The parts: the documents of the schedule (clocks, templates, compositions, playlists, the
// daily schedule and its generation, with the filters and packets they draw from), and the
// library with everything else.
enum class Part { schedule, library };

constexpr Part part_of(Module module) {
    switch (module) {
    case Module::playlists:
    case Module::compositions:
    case Module::clocks:
    case Module::templates:
    case Module::schedule:
    case Module::generation:
    case Module::filters:
    case Module::packets: return Part::schedule;
    default: return Part::library;
    }
}

template <class Form>
constexpr std::size_t kIndex = protocol::Command::Form::index_of<Form>;

template <class Form>
constexpr Check kCheck = kRoutes[kIndex<Form>].check;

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
    auto result = handle(engine, context, form);
    if (!result) return fail(std::move(result).error());
    return outcome_of(std::move(*result));
}

// The part's run of a command whose form it serves (the dispatcher sends it no other).
template <Part part>
CommandResult run_part(Engine& engine, const SessionContext& context, const protocol::Command& command) {
    return command.form.visit([&](const auto& form) -> CommandResult {
        using Form = std::remove_cvref_t<decltype(form)>;
        if constexpr (part_of(kRoutes[kIndex<Form>].module) == part) return run(engine, context, form);
        else std::abort();
    });
}

CommandResult run_schedule_part(Engine& engine, const SessionContext& context, const protocol::Command& command);
CommandResult run_library_part(Engine& engine, const SessionContext& context, const protocol::Command& command);

}  // namespace nuv::engine::dispatching

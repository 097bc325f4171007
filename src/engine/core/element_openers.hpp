#pragma once
// "open_element" on a grid row (and "open_elements" on several) opens an element sheet, unless the grid's table belongs to a
// module with a tab of its own (the rule and filter sheets, the setup sheets, the editors of
// templates, compositions, clocks and manual playlists). Those modules are hooks the core
// asks by table, listed once by the host (host/module_hook_list.cpp), so the sheets module
// names none of them.

#include "catalog/tables/table_ref.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/replies/rule_outputs.hpp"
#include "protocol/replies/setup_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace nuv::domain {
class Value;
}  // namespace nuv::domain

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The tab that opens: an element sheet, or the tab of the module the grid's table belongs
// to (the dispatcher writes whichever it is as the outcome).
using OpenedElement = std::variant<protocol::Sheet, protocol::FilterSheet, protocol::RuleSheet, protocol::ClockOut,
                                   protocol::TemplateOut, protocol::CompositionOut, protocol::PlaylistOut,
                                   protocol::SetupSheet>;

// What the row asks to open, after the grid and the user's right to its table were checked.
struct ElementToOpen {
    std::uint64_t grid = 0;
    std::optional<std::int64_t> id;  // none: a new element
    bool read_only_right = false;
};

// A module that opens the rows of its tables in a tab of its own.
struct ElementOpener {
    bool (*opens)(catalog::TableRef table) = nullptr;
    // "open_element": one row. Null: the opener opens several rows only.
    EngineResult<OpenedElement> (*open)(Engine& engine, const SessionContext& context,
                                        const ElementToOpen& element) = nullptr;
    // "open_elements": several rows of the grid (by their id cells) in one tab for a change of
    // many, after the user's right to the table was checked. Null: the element sheets' own.
    EngineResult<OpenedElement> (*open_many)(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                             std::span<const domain::Value> ids, bool read_only_right) = nullptr;
};

// The openers of every module (host/module_hook_list.cpp).
std::span<const ElementOpener> element_openers();

// The module's own outcome passed on as the tab that opened.
template <class Outcome>
EngineResult<OpenedElement> opened_as(EngineResult<Outcome> opened) {
    if (!opened) return fail(std::move(opened).error());
    return OpenedElement(std::move(*opened));
}

}  // namespace nuv::engine

#pragma once
// OpenClock: a clock, or the clock of a show, open in an editor tab, kept by the tabs
// registry (its owner, its last use, its closing) with the clock's head and rows, the lists
// read when it opened, whether it may edit and whether it holds the record lock, which it
// gives back when it closes, however it closes; and the grid that shows its rows.
// ClockCopies: the rows each session last copied or cut in any of its clock tabs.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "domain/length.hpp"
#include "engine/core/tabs.hpp"
#include "schedule/clock/clock_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

struct OpenClock final : TabState {
    std::optional<std::uint64_t> grid;  // the grid that shows the rows, once the browser opened it
    catalog::ClockRecord head;          // id 0 until a new clock's head is first saved
    std::string channel;                // the session's channel as resolved at the open
    schedule::ClockRows rows;
    std::vector<catalog::IdText> rules;  // the channel's rules
    std::vector<std::string> blocks;     // the block names of the channel's clocks
    std::vector<catalog::UserClockRight> users;
    std::optional<std::string> session;  // the owner, as the registry keeps it
    bool show = false;
    bool read_only = false;
    bool locked = false;  // holds the record lock of the clock (or show)
    bool voice_over = false;
    bool rights_editable = false;
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;

    // The table whose record lock the tab holds.
    const char* lock_table() const { return show ? "shows_clock_element" : "clock_list"; }

    // Releases the record lock this tab took and closes its grid.
    void on_close(Engine& engine) override;
    std::shared_ptr<const grid::GridData> document_rows(Engine& engine) const override;
    void bind_document_grid(Engine& engine, std::uint64_t grid_id) override;
};

struct ClockCopies {
    schedule::ClockClipboard rows;
};

}  // namespace nuv::engine

#pragma once
// OpenClock: a clock, or the clock of a show, open in an editor tab, kept by the tabs
// registry (its owner, its last use, its closing) with the clock's head and rows, the lists
// read when it opened, whether it may edit and whether it holds the record lock, which it
// gives back when it closes, however it closes; its grid is a document tab's
// (core/document_tab.hpp). Rows copied in one clock tab paste into any other of the session's.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "domain/length.hpp"
#include "engine/core/document_tab.hpp"
#include "schedule/clock/clock_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

struct OpenClock final : DocumentTab {
    using Clipboard = schedule::ClockClipboard;

    catalog::ClockRecord head;          // id 0 until a new clock's head is first saved
    std::string channel;                // the session's channel as resolved at the open
    schedule::ClockRows rows;
    std::vector<catalog::IdText> rules;  // the channel's rules
    std::vector<std::string> blocks;     // the block names of the channel's clocks
    std::vector<catalog::UserClockRight> users;
    bool show = false;
    bool read_only = false;
    bool locked = false;  // holds the record lock of the clock (or show)
    bool voice_over = false;
    bool rights_editable = false;
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;

    // The table whose record lock the tab holds.
    catalog::TableRef lock_table() const { return show ? catalog::TableRef("shows_clock_element") : catalog::TableRef("clock_list"); }

    grid::GridData grid_data(Engine& engine) const override;  // clock_grid.cpp
    catalog::TableRef rights_table() const override {
        return show ? catalog::TableRef("shows") : catalog::TableRef("clock_list");
    }

private:
    void release_lock(Engine& engine) override;
};

}  // namespace nuv::engine

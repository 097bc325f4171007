#pragma once
// OpenTemplate: a weekly template open in an editor tab, kept by the tabs registry (its owner,
// its last use, its closing) with the template's head and week rows, the ids of the week rows
// as last stored, the channel's rules its head may take, the day shown, whether it may edit
// and whether it holds the record lock, which it gives back when it closes, however it closes.
// Its grid, a document tab's (core/document_tab.hpp), shows the rows of its day. Rows copied in
// one template tab paste into any other of the session's.

#include "catalog/clocks/template_records.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "domain/length.hpp"
#include "engine/core/document_tab.hpp"
#include "schedule/template/template_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

struct OpenTemplate final : DocumentTab {
    using Clipboard = schedule::TemplateClipboard;

    catalog::TemplateRecord head;       // without its week; id 0 until a new template's head is first saved
    schedule::TemplateRows rows;
    std::vector<std::int64_t> stored_ids;     // the week rows' ids as last read or stored
    std::vector<catalog::IdText> rule_choices;  // the channel's rules
    std::int64_t day = 1;                      // 1 Monday ... 7 Sunday
    bool read_only = false;
    bool locked = false;  // holds the record lock of the template
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;

    // The rows of the tab's day, by begin hour (captions through the catalog). template_grid.cpp.
    grid::GridData grid_data(Engine& engine) const override;
    catalog::TableRef rights_table() const override { return "template"; }

private:
    void release_lock(Engine& engine) override;
};

}  // namespace nuv::engine

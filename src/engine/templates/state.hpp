#pragma once
// OpenTemplate: a weekly template open in an editor tab, kept by the tabs registry (its owner,
// its last use, its closing) with the template's head and week rows, the ids of the week rows
// as last stored, the channel's rules its head may take, the day shown, whether it may edit
// and whether it holds the record lock, which it gives back when it closes, however it closes;
// and the grid that shows the rows of its day.
// TemplateCopies: the rows each session last copied or cut in any of its template tabs.

#include "catalog/clocks/template_records.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "domain/length.hpp"
#include "engine/core/tabs.hpp"
#include "schedule/template/template_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

struct OpenTemplate final : TabState {
    std::optional<std::uint64_t> grid;  // the grid that shows the day's rows, once the browser opened it
    catalog::TemplateRecord head;       // without its week; id 0 until a new template's head is first saved
    schedule::TemplateRows rows;
    std::vector<std::int64_t> stored_ids;     // the week rows' ids as last read or stored
    std::vector<catalog::IdText> rule_choices;  // the channel's rules
    std::optional<std::string> session;       // the owner, as the registry keeps it
    std::int64_t day = 1;                      // 1 Monday ... 7 Sunday
    bool read_only = false;
    bool locked = false;  // holds the record lock of the template
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;

    // Releases the record lock this tab took and closes its grid.
    void on_close(Engine& engine) override;
    std::shared_ptr<const grid::GridData> document_rows(Engine& engine) const override;
    void bind_document_grid(Engine& engine, std::uint64_t grid_id) override;
};

struct TemplateCopies {
    schedule::TemplateClipboard rows;
};

}  // namespace nuv::engine

#pragma once
// OpenComposition: a composition open in an editor tab, kept by the tabs registry (its
// owner, its last use, its closing) with the rows being edited. Edits change only the rows
// here; the save writes them to the catalog. The tab holds the composition's record lock
// when `locked` says so and gives it back however it closes, with the grid that shows its
// rows.

#include "domain/length.hpp"
#include "engine/core/tabs.hpp"
#include "schedule/composition/composition_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuv::engine {

struct OpenComposition final : TabState {
    std::optional<std::int64_t> id;     // none until a new composition is first saved
    std::optional<std::uint64_t> grid;  // the grid that shows the rows, once the browser opened it
    std::string channel;                // the channel whose compositions the tab edits
    std::string description;            // as last loaded or saved: names the file of the last export
    schedule::CompositionRows model;
    bool read_only = false;
    bool locked = false;  // holds the record lock of compositions/id
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;

    // Releases the record lock this tab took and closes its grid.
    void on_close(Engine& engine) override;
    std::shared_ptr<const grid::GridData> document_rows(Engine& engine) const override;
    void bind_document_grid(Engine& engine, std::uint64_t grid_id) override;
};

}  // namespace nuv::engine

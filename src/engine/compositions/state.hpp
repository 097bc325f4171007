#pragma once
// OpenComposition: a composition open in an editor tab, kept by the tabs registry (its
// owner, its last use, its closing) with the rows being edited. Edits change only the rows
// here; the save writes them to the catalog. The tab holds the composition's record lock
// when `locked` says so and gives it back however it closes; its grid is a document tab's
// (core/document_tab.hpp).

#include "domain/length.hpp"
#include "engine/core/document_tab.hpp"
#include "schedule/composition/composition_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuv::engine {

struct OpenComposition final : DocumentTab {
    std::optional<std::int64_t> id;  // none until a new composition is first saved
    std::string channel;             // the channel whose compositions the tab edits
    std::string description;         // as last loaded or saved: names the file of the last export
    schedule::CompositionRows model;
    bool read_only = false;
    bool locked = false;  // holds the record lock of compositions/id
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;

    grid::GridData grid_data(Engine& engine) const override;  // composition_grid.cpp
    catalog::TableRef rights_table() const override { return "compositions"; }

private:
    void release_lock(Engine& engine) override;
};

}  // namespace nuv::engine

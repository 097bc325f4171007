#pragma once
// OpenSetupSheet: a record of a setup table (a user, a right, a channel, a source, a colour
// rule, a default graphic or mix, a property, a lookup row) open in a tab, kept by the tabs
// registry with what its save needs: the record, the form it was drawn with, whether it may
// be saved and whether it holds the record's lock, which it gives back however it closes.

#include "catalog/tables/table_ref.hpp"
#include "engine/core/tabs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

struct OpenSetupSheet final : TabState {
    explicit OpenSetupSheet(catalog::TableRef setup_table) : table(setup_table) {}

    std::optional<std::int64_t> record;  // none for a new record
    // The grid's group-type option: for the settings grids 1 selects the default mixes; the
    // save hands it to the catalog.
    std::optional<std::int64_t> settings_option;
    catalog::TableRef table;  // the setup table ("settings" for both settings tables)
    std::string form;   // the form name, which is also the stored table handed to the save
    // The rows of a change of many rights at once; empty for one record.
    std::vector<std::int64_t> ids;
    bool read_only = false;  // read-only rights, or another holder has the lock
    bool lock_held = false;  // this tab took the record's lock and gives it back

    // Releases the record lock this tab took.
    void on_close(Engine& engine) override;
};

// The general settings open in a tab: the values live in the shared folder's documents and
// nothing is locked, so the tab keeps only whether it may be saved.
struct OpenGeneralSettings final : TabState {
    bool read_only = false;  // the user's right is read only
};

}  // namespace nuv::engine

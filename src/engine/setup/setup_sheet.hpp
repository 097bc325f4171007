#pragma once
// The setup sheets: a record of a setup table (users, rights, channels, sources, colours,
// conversions, default graphics and mixes, the lookup tables) opened from its grid as a form
// whose fields, values, option lists and display rules the catalog's form definitions give,
// under the record's lock; and the rows of two setup tables rewritten for their grids, where
// the stored value is not what a user reads (a source's device tags, a colour rule for all
// elements).

#include "catalog/setup/setup_forms.hpp"
#include "catalog/tables/table_ref.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/replies/setup_outputs.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::grid {
struct GridData;
}  // namespace nuv::grid

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The sheet of the record (none: a new record) of the setup table of the open grid, kept as
// an OpenSetupSheet tab. `read_only` is the caller's right on the table. The record is
// locked under this server's name unless read-only; a lock held elsewhere opens the sheet
// read-only with its holder in `locked_by`. The lock is the last step that can fail, so that
// no refusal leaves a lock behind. Refusals: unknown_grid, "non è una tabella di base",
// "{table}: sola lettura" for a new record without the right, "elemento non trovato (forse
// cancellato)", the channel's "canale {} non trovato" and the catalog's errors.
EngineResult<protocol::SetupSheet> build_setup_sheet(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                                     std::optional<std::int64_t> id, bool read_only);

// The channel options of a user right: every channel (the empty code, "<For all channels>"),
// "ALL" ("<All>"), the common channel "CMN" ("<Common>"), then each channel of the catalog
// but ALL and CMN as "{code}    {name}"; the words translated.
std::vector<protocol::OptionItem> right_channel_options(const Engine& engine);

// The device tags of the shared folder's Config/DeviceManager/Tag.xml in file order, those
// without an id left out; none without a shared folder.
std::vector<catalog::setup::DeviceTag> read_dev_tags_file(const Engine& engine);

// Whether decorate_setup_rows rewrites the rows of the table ("source" and "colors", ASCII
// case ignored), so that the caller copies shared rows before handing them over.
bool decorates_setup_rows(catalog::TableRef table);

// Rewrites cells for display, in place: a source's CommandIN as the names of its device tags
// (ids no tag has left out; an empty cell stays), a colour rule's empty Name as "<All>"
// translated. Any other table, or a table without the column, stays as it is.
void decorate_setup_rows(Engine& engine, catalog::TableRef table, grid::GridData& data);

}  // namespace nuv::engine

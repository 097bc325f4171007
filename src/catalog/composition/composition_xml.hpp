#pragma once
// The composition file the playout system reads: a settings document with a "General"
// section (kind, category, group, dates) and one "Row{n}" section per row it can play, n
// being the row's place in the composition from 1. A media row whose element is not in the
// catalog is left out, leaving a gap in the numbering. The engine reads the saved
// composition again, builds the document here and writes it into the shared folder.

#include "catalog/composition/composition_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "config/settings_doc.hpp"

#include <string>
#include <string_view>

namespace nuv::catalog::composition {

// The document of the composition and its rows. Pure: it reads only the record.
config::SettingsDoc export_xml(const CompositionRecord& composition);

// The value stored under exactly `key` in the element's row; the empty text when it has none.
std::string element_value(const RowMap& row, std::string_view key);

}  // namespace nuv::catalog::composition

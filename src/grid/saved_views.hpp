#pragma once
// Saved views: the default layout of a grid, the layout to show for a stored view against
// the grid's current columns, and the settings-document form in which views are stored
// and shared with the desktop program:
//
//   "Sort"         "Value"         the sort text ("Title, Artist DESC"), always written
//   "Row"          "Height"        the row height, only when there is one
//   "ColumnHeader" "Height"        the header height, only when there is one
//   "Column0"...   "Name", "DisplayIndex", "Width", "Visible" ("1"/"0"), one per column
//
// Where the documents lie is the view store's business (config/view_store.hpp). Column
// names and section and key names compare ignoring ASCII case.

#include "config/settings_doc.hpp"
#include "grid/grid_model.hpp"
#include "grid/view.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::grid {

// Every column of the grid but the nested and filler ones, in column order, numbered from
// 0, with the column's width and visibility; no sort keys, no heights.
View default_view(const GridData& grid);

// The view to show for a stored view (none: the default view): the stored columns that
// name a shown column of the grid, by their stored index (stable), then the grid's other
// shown columns in column order; renumbered from 0, written as the grid writes them, a
// width of 0 replaced by the grid column's. A column the stored view lists twice is shown
// once, where it is listed first. The stored sort keys that name any column of the grid
// stay, as stored; the heights are the stored ones.
View effective_view(const std::optional<View>& stored, const GridData& grid);

// The view as a settings document (root "Settings"; the sections in the order above;
// numbers in decimal).
config::SettingsDoc view_to_settings(const View& view);

// The view of a settings document. Column sections are those named "Column" and digits
// (any case), in document order, each with a "Name" (trimmed; a section without one is
// passed over), a "DisplayIndex" (the count of columns read before when missing or no
// number), a "Width" (0 when missing or no number) and a "Visible" (hidden only when it is
// "0"). Numbers are an optional '+' and digits within 32 bits, trimmed.
View view_from_settings(const config::SettingsDoc& document);

// The keys as a sort text: each column name, with " DESC" after a descending one, joined
// with ", ".
std::string sort_text(std::span<const SortKey> keys);

// The keys of a sort text: each comma-separated piece that holds a word gives one key, its
// first word without the '[' and ']' at either end as the column, descending when the second
// word is "desc" or "descending" (any ASCII case). Also reads a table's describing columns
// ("Title, Artist") as keys.
std::vector<SortKey> split_comma_list(std::string_view text);

// The "Height" of the first section of that name, as a number of a view document; none
// without the section, the key, or a number.
std::optional<std::uint32_t> read_height(const config::SettingsDoc& document, std::string_view section);

}  // namespace nuv::grid

#pragma once
// Stand-in declarations of the grid library's saved views; the library's own header
// replaces this file.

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

View default_view(const GridData& grid);
View effective_view(const std::optional<View>& stored, const GridData& grid);
config::SettingsDoc view_to_settings(const View& view);
View view_from_settings(const config::SettingsDoc& document);
std::string sort_text(std::span<const SortKey> keys);
std::vector<SortKey> split_comma_list(std::string_view text);
std::optional<std::uint32_t> read_height(const config::SettingsDoc& document, std::string_view section);

}  // namespace nuv::grid

#pragma once
// Stand-in declarations of the grid library's CSV export; the library's own header
// replaces this file.

#include "domain/date_time.hpp"
#include "domain/length.hpp"
#include "grid/grid_model.hpp"
#include "grid/view.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuv::grid {

std::string export_grid_csv(const GridData& grid, std::span<const std::uint32_t> order, const View& view,
                            std::span<const std::size_t> positions, const domain::LengthStyle& lengths);
std::string csv_file_name(std::string_view table, const domain::DateTime& local_time);
void write_csv_row(std::string& out, std::span<const std::string> fields);

}  // namespace nuv::grid

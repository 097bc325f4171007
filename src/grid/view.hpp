#pragma once
// A grid's layout as a user arranged it: sort keys, row and header heights, and the place,
// width and visibility of each column. Plain records; saved views and the protocol convert
// them. Indexes, widths and heights are kept as the client or the file gave them: the code
// that lays a grid out saturates values out of its range.

#include "grid/query.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::grid {

struct ViewColumn {
    std::string name;  // matched against the grid's columns ignoring ASCII case
    std::uint32_t display_index = 0;  // columns are shown from the lowest index up
    std::uint32_t width = 0;          // pixels
    bool visible = false;

    friend bool operator==(const ViewColumn&, const ViewColumn&) = default;
};

struct View {
    std::vector<SortKey> sort;
    std::optional<std::uint32_t> row_height;     // pixels
    std::optional<std::uint32_t> header_height;  // pixels
    std::vector<ViewColumn> columns;

    friend bool operator==(const View&, const View&) = default;
};

}  // namespace nuv::grid

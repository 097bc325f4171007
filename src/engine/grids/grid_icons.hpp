#pragma once
// The pictures of the image columns of the editors' grids (chain, adjustable, suspendable...).
// The browser draws a cell of an image column from the `image` of the column item whose code
// equals the cell, so each picture is a whole 16 by 16 SVG document in a data URL: no image
// file and no request to the server. Nothing here fails or keeps state.

#include "grid/grid_model.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// The caption translation of the catalog (TablesAndChannels::translate).
using Translate = std::function<std::string(std::string_view)>;

// The SVG document of `content` (the elements inside the root) as a data URL. Only '<', '>',
// '#' and the blank are escaped, which is all a browser needs in a URL's payload; the
// apostrophes of the attributes stay.
std::string svg_data_url(std::string_view content);

// The chain shape: a rounded rectangle on the left (the link to the previous row) and one on
// the right (the link to the next row), each drawn when its flag is set, in one colour such
// as "#3c3".
std::string chain_shape(std::string_view colour, bool left, bool right);

// The items of a chain column, codes 0 to 3: unchained (grey, both links), first of a chain
// (green, right link), inside a chain (green, both), last of a chain (yellow, left link). The
// caption "Chain" is translated for the three chained items; the unchained one has none.
std::vector<grid::ValueItem> chain_icon(const Translate& translate);

// The items of a yes/no flag column whose picture is one SVG path (such as two arrows for
// "Adjustable"), codes 0 and 1: "No" in thin grey, "Yes" in bolder green, the captions
// translated. One flag looks alike in every editor that shows it.
std::vector<grid::ValueItem> yes_no_icon(const Translate& translate, std::string_view path);

}  // namespace nuv::engine

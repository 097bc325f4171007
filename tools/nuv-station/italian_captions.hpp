#pragma once
// The Italian of the captions and messages the server passes through the language texts:
// column and field captions of the grid layouts (and the names of the columns no layout
// captions), the table menu, sheet, menu and setup captions, note kinds, device commands,
// the texts of exports, generation and imports. The station builder writes them as the
// language file of the demonstration station, so that it shows no English word.

#include <span>
#include <string_view>

namespace nuv::tools::station {

struct Caption {
    std::string_view text;     // the message as the program passes it
    std::string_view italian;  // what the language file makes of it
};

std::span<const Caption> italian_captions();

}  // namespace nuv::tools::station

#pragma once
// The playout's list of transmitted items as the log viewer shows it: one row per section
// of the day's INI document, thirteen columns, coloured by the item's result.

#include "catalog/tables_and_channels.hpp"
#include "domain/length.hpp"
#include "protocol/replies/print_outputs.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine::logs {

// The columns after "Hour", captions translated.
std::vector<protocol::PrintColumnOut> transmitted_columns(const catalog::TablesAndChannels& catalog);

// One row per section, in the document's order; lengths written in the channel's format.
std::vector<protocol::PrintRowOut> transmitted_rows(const catalog::TablesAndChannels& catalog, std::string_view text,
                                                    domain::LengthFormat format);

// The note of an item: "BREAK h{n}", a break at n times 100 seconds, as "BREAK hh:mm"; any
// other note unchanged, and so is a break whose time does not fit a count of milliseconds.
std::string transmitted_note(std::string_view note);

}  // namespace nuv::engine::logs

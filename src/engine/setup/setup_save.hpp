#pragma once
// Saving a setup sheet: the form's values normalised (times and lengths typed as text
// become milliseconds), turned into the record of the form, compared with the stored row
// (nothing changed: the tab closes and nothing is written), checked by the user guards and
// saved by the catalog; then the tab closes, the desktop program's copies of the table are
// written again and the engine log, the rights of open sessions, the channel's folders and
// the open grids follow the change. A refusal leaves the tab open for another try.

#include "domain/value.hpp"

#include <map>
#include <span>
#include <string>
#include <utility>

namespace nuv::engine {

// Whether a record changes nothing of the stored row: every value whose column the row has
// (names compared ignoring ASCII case) is the same text, or an empty text over NULL, or the
// same integer ("05" over 5). Columns the row lacks change nothing.
bool setup_record_unchanged(std::span<const std::pair<std::string, domain::Value>> record,
                            const std::map<std::string, domain::Value>& stored);

}  // namespace nuv::engine

#pragma once
// The (id, text) rows the catalog lists, as the filter and rule sheets send them.

#include "catalog/sheet/sheet_lists.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <vector>

namespace nuv::engine {

std::vector<protocol::SheetProperty> sheet_properties(const std::vector<catalog::IdText>& rows);

}  // namespace nuv::engine

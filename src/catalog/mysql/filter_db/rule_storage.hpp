#pragma once
// Rules as their two tables store them: the head row in rules and the constraint rows in
// rules_detail.

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_records.hpp"

#include <cstdint>
#include <optional>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::filter_db {

// The rule with its details in id order; none when no rule has the id. A database without
// the detail table gives a rule without details. An Important that is NULL, empty or
// missing reads as true (rules were important before the column existed).
CatalogResult<std::optional<Rule>> read_rule(Backend& backend, std::int64_t id);

}  // namespace nuv::catalog::mysql::filter_db

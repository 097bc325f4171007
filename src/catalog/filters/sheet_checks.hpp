#pragma once
// The checks a filter sheet and a rule sheet pass before they are counted or stored: each
// returns the record normalised for storage or the first problem in Italian.

#include "catalog/filters/filter_error.hpp"
#include "catalog/filters/filter_records.hpp"
#include "domain/result.hpp"

#include <span>
#include <string>
#include <vector>

namespace nuv::catalog::filters {

// The filter with its description trimmed, its table among the archives (ASCII case folded)
// and in lower case, position and shuffle clamped, rules cleaned, conditions normalised by
// their element's kind; or the first refusal.
Result<Filter, FilterError> validate_filter(const Filter& filter, std::span<const std::string> archives);

// The rule with its description trimmed, its table ("", "songs" or "clips") in lower case and
// every detail through parse_rule_detail ("riga {}: {}" for the first that fails).
Result<Rule, FilterError> validate_filter_head(const Rule& rule);

// The elements whose conditions come back after a condition on another element, each once,
// in the order of their return: their conditions become separate parts of the SQL.
std::vector<std::string> split_elements(std::span<const FilterDetail> details);

}  // namespace nuv::catalog::filters

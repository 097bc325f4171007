#pragma once
// How the filter checks of a run reach the conditions of another filter of the plan: a
// filter of filters names its sub-filters by id, and their details come from the filters the
// plan has already read, never from the catalog again.

#include "catalog/filters/filter_conditions.hpp"
#include "catalog/filters/filter_records.hpp"

#include <cstdint>
#include <map>

namespace nuv::generate {

// The filters a run has read, by id.
using FilterMap = std::map<std::int64_t, catalog::Filter>;

// A copy of the details of the filter with that id, or an empty list for an id the map does
// not hold. The callable refers to the map, which must outlive it, so a temporary map is
// refused.
catalog::filters::LoadDetails filter_details_of(const FilterMap& filter_map);
catalog::filters::LoadDetails filter_details_of(FilterMap&& filter_map) = delete;

}  // namespace nuv::generate

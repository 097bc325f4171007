/*
 * Answers sub-filter lookups from a map captured by reference, so filters added after the callable
 * is made are found too.
 */
#include "generate/params/filter_details.hpp"

namespace nuv::generate {

catalog::filters::LoadDetails filter_details_of(const FilterMap& filter_map) {
    return [&filter_map](std::int64_t id) -> std::vector<catalog::FilterDetail> {
        const auto found = filter_map.find(id);
        return found == filter_map.end() ? std::vector<catalog::FilterDetail>() : found->second.details;
    };
}

}  // namespace nuv::generate

/*
 * Wraps the text the filter builder writes, or passes on its refusal, and tests that text for
 * blankness.
 */
#include "catalog/daily/generation_records.hpp"

#include "domain/text.hpp"

namespace nuv::catalog {

Result<FilterCondition, filters::FilterError> FilterCondition::of_filter(
    std::span<const FilterDetail> details, const filters::LoadDetails& load_details,
    db::LiteralEscapes escapes) {
    return FilterCondition(NUV_TRY(filters::filter_condition(details, load_details, escapes)));
}

// Trims only for the test; sql_ keeps its white space.
bool FilterCondition::blank() const { return domain::trim_white_space(sql_).empty(); }

}  // namespace nuv::catalog

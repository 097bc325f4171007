#pragma once
// The small questions about filters and commercials that the generation window, the export
// of a day and the commercial schedule ask the catalog, on the MySQL backend: rows of the
// stored days by filter and errors, filter descriptions, replacement filters, the codes of a
// channel's commercials of a category and the commercials of given codes. Every value is
// bound; a table the database lacks and an empty input give the empty answer without a query.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// A last hour above the largest signed value counts as that value: no upper limit.
CatalogResult<std::vector<FilterErrorCount>> filter_error_counts(Backend& backend, std::string_view channel,
                                                                 const domain::Date& first, const domain::Date& last,
                                                                 std::int64_t first_hour, std::uint64_t last_hour);

CatalogResult<FilterNames> filter_names(Backend& backend, std::span<const std::int64_t> ids);

// Negative ids are left out before asking (0 is kept).
CatalogResult<std::vector<std::int64_t>> replace_filters(Backend& backend, std::span<const std::int64_t> ids);

CatalogResult<std::vector<std::string>> commercial_codes(Backend& backend, std::string_view channel,
                                                         std::string_view category);

CatalogResult<std::vector<CommercialCodeRecord>> commercials_by_code(Backend& backend, std::string_view channel,
                                                                     std::span<const std::string> codes);

}  // namespace nuv::catalog::mysql::daily_db

#include "generate/params/validity_dates.hpp"

namespace nuv::generate::params {

std::optional<domain::Date> validity_date(std::string_view) { return std::nullopt; }

std::optional<domain::Date> validity_date(const catalog::RowMap&, std::string_view) { return std::nullopt; }

}  // namespace nuv::generate::params

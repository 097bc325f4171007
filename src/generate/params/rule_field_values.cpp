#include "generate/params/rule_field_values.hpp"

namespace nuv::generate::rules {

std::string rule_field_value(const catalog::RowMap&, RuleFieldCode, std::uint8_t) { return {}; }

std::int64_t element_length(const catalog::RowMap&) { return 0; }

}  // namespace nuv::generate::rules

#include "generate/params/rule_field_codes.hpp"

namespace nuv::generate::rules {

std::optional<ParsedFieldCode> parse_field_code(std::string_view) { return std::nullopt; }

FieldClass field_class(RuleFieldCode) { return FieldClass::Text; }

}  // namespace nuv::generate::rules

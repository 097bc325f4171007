#include "generate/params/name_placeholders.hpp"

namespace nuv::generate::params {

std::string expand_name_placeholders(std::string_view text, domain::DateTime) { return std::string(text); }

}  // namespace nuv::generate::params

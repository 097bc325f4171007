/*
 * Composes the Italian refusal text around a list's name, folded to lower case in ASCII only.
 */
#include "catalog/rules_and_filters.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog {

CatalogError no_filter_tree(std::string_view list) {
    return CatalogError::composed(fmt::format("la lista {} non ha i filtri", domain::ascii_lower(list)));
}

}  // namespace nuv::catalog

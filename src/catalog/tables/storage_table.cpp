#include "catalog/tables/storage_table.hpp"

#include "domain/text.hpp"

namespace nuv::catalog {

std::string storage_table(std::string_view name, bool detail, std::int64_t group) {
    return storage_table(name, detail && group == 1 ? std::optional<int>(1) : std::nullopt);
}

std::string storage_table(std::string_view name, std::optional<int> variant) {
    if (domain::equals_ascii_ci(name, "settings")) return variant == 1 ? "settings_mix" : "settings_graphic";
    return std::string(name);
}

}  // namespace nuv::catalog

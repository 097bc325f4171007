/*
 * Maps the settings name to one of two physical tables and passes other names through.
 */
#include "catalog/tables/storage_table.hpp"

namespace nuv::catalog {

std::string storage_table(std::string_view name, bool detail, std::int64_t group) {
    // Group 1 counts only for detail rows.
    return storage_table(name, detail && group == 1 ? std::optional<int>(1) : std::nullopt);
}

TableRef storage_table_of(TableRef table, bool detail, std::int64_t group) {
    if (table != "settings") return table;
    return detail && group == 1 ? TableRef("settings_mix") : TableRef("settings_graphic");
}

std::string storage_table(std::string_view name, std::optional<int> variant) {
    // Case is folded only for the test: "SETTINGS" without a variant gives "settings_graphic",
    // while "Songs" stays "Songs".
    if (TableRef::named(name) == TableRef("settings")) return variant == 1 ? "settings_mix" : "settings_graphic";
    return std::string(name);
}

}  // namespace nuv::catalog

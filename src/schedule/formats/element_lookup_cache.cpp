#include "schedule/formats/element_lookup_cache.hpp"

#include "domain/text.hpp"

namespace nuv::schedule {

std::size_t cached_element_lookup(ElementLookupCache& cache, const ElementRowsLookup& lookup, std::string_view code,
                                  std::string_view second, std::string_view table) {
    const std::string_view key_table = table.empty() && domain::equals_ascii_ci(code, second) ? "JINGLE" : table;
    for (std::size_t place = 0; place < cache.entries.size(); ++place) {
        const auto& entry = cache.entries[place];
        if (entry.code == code && entry.table == key_table) return place;
    }
    cache.entries.push_back({std::string(code), std::string(key_table),
                             lookup ? lookup(code, key_table) : std::vector<RowMap>{}, -1});
    return cache.entries.size() - 1;
}

std::optional<RowMap> find_row_by_code(const std::vector<RowMap>& rows, std::string_view code) {
    for (const auto& row : rows) {
        const auto cell = row.find("code");
        const std::string_view row_code = cell == row.end() ? std::string_view() : std::string_view(cell->second);
        if (domain::equals_ascii_ci(row_code, code)) return row;
    }
    return std::nullopt;
}

}  // namespace nuv::schedule

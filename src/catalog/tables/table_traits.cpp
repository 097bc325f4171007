#include "catalog/tables/table_traits.hpp"

#include "domain/text.hpp"

#include <array>

namespace nuv::catalog {

namespace {

struct TableTraits {
    std::string_view name;
    std::string_view ref_channel;
    std::string_view filter_ref_channel;
    bool stamps_writer;
};

constexpr std::array kTables = {
#define NUV_TABLE(name, ref_channel, filter_ref_channel, stamps_writer) \
    TableTraits{name, ref_channel, filter_ref_channel, stamps_writer},
#include "catalog/tables/table_traits.def"
#undef NUV_TABLE
};

// A name written twice would make the second row dead: refuse it when compiled.
constexpr bool names_unique() {
    for (std::size_t i = 0; i < kTables.size(); ++i)
        for (std::size_t j = i + 1; j < kTables.size(); ++j)
            if (kTables[i].name == kTables[j].name) return false;
    return true;
}
static_assert(names_unique(), "a table is named twice in table_traits.def");

std::optional<std::string_view> non_empty(std::string_view setting) {
    if (setting.empty()) return std::nullopt;
    return setting;
}

}  // namespace

std::optional<std::string_view> ref_channel_setting(std::string_view table) {
    for (const auto& row : kTables)
        if (domain::equals_ascii_ci(row.name, table)) return non_empty(row.ref_channel);
    return std::nullopt;
}

bool stamps_writer(std::string_view table) {
    for (const auto& row : kTables)
        if (domain::equals_ascii_ci(row.name, table)) return row.stamps_writer;
    return false;
}

std::optional<std::string_view> filter_ref_channel_setting(std::string_view table) {
    for (const auto& row : kTables)
        if (row.name == table) return non_empty(row.filter_ref_channel);
    return std::nullopt;
}

}  // namespace nuv::catalog

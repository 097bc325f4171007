#pragma once
// Stand-in declarations of the grid library's queries; the library's own header replaces
// this file.

#include "domain/length.hpp"
#include "domain/value.hpp"
#include "grid/grid_model.hpp"
#include "grid/query.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nuv::grid {

using TreeIds = std::shared_ptr<const std::unordered_set<std::int64_t>>;
std::optional<Condition> build_condition(const GridQuery& query, const std::vector<Column>& columns,
                                         domain::LengthFormat format);
bool matches(const GridData& grid, std::size_t row, const Condition& condition);
bool wildcard_match(std::string_view text, std::string_view pattern);
struct QueryOrder {
    std::vector<std::uint32_t> order;
    std::vector<bool> outside;
    std::size_t outside_count = 0;
};
QueryOrder apply_query(const GridData& grid, const GridQuery& query, const TreeIds& tree_ids,
                       domain::LengthFormat format);
std::optional<std::size_t> seek_row(const GridData& grid, const GridQuery& query, std::span<const std::uint32_t> order,
                                    std::string_view seek, domain::LengthFormat format);
domain::Value seek_value(const std::vector<Column>& columns, std::string_view column, std::string_view seek,
                         domain::LengthFormat format);
std::vector<std::size_t> rows_by_ids(const GridData& grid, std::span<const std::uint32_t> order,
                                     std::span<const domain::Value> ids);

}  // namespace nuv::grid

#pragma once
// The wire members of the grid's records (query, sort key, view, view column, condition)
// and their readers.

#include "domain/result.hpp"
#include "grid/query.hpp"
#include "grid/view.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

namespace nuv::protocol {

NUV_DESCRIBE_RECORD(grid::SortKey,
    required("column", &Record::column),
    defaulted("descending", &Record::descending))

NUV_DESCRIBE_RECORD(grid::ViewColumn,
    required("name", &Record::name),
    required("display_index", &Record::display_index),
    required("width", &Record::width),
    required("visible", &Record::visible))

NUV_DESCRIBE_RECORD(grid::View,
    defaulted("sort", &Record::sort),
    omitted_when_absent(defaulted("row_height", &Record::row_height)),
    omitted_when_absent(defaulted("header_height", &Record::header_height)),
    defaulted("columns", &Record::columns))

NUV_DESCRIBE_RECORD(grid::GridQuery,
    defaulted("sort", &Record::sort),
    defaulted("filter", &Record::filter),
    defaulted("search", &Record::search),
    defaulted("fixed", &Record::fixed),
    defaulted("extra", &Record::extra),
    defaulted("keep_ids", &Record::keep_ids))

// Condition, tagged by "op"; every member of its forms is required.
template <>
struct UnionInfo<grid::Condition> {
    static constexpr std::string_view name = "Condition";
    static constexpr std::string_view tag = "op";
    static constexpr bool index_tags = true;
    static constexpr std::array<std::string_view, 6> wire_names = {"equals", "like", "in", "and", "or", "not"};
    static auto& form(grid::Condition& condition) { return condition.form; }
    static const auto& form(const grid::Condition& condition) { return condition.form; }
};

NUV_DESCRIBE_RECORD(grid::Condition::Equals,
    required("column", &Record::column),
    required("value", &Record::value))

NUV_DESCRIBE_RECORD(grid::Condition::Like,
    required("column", &Record::column),
    required("pattern", &Record::pattern))

NUV_DESCRIBE_RECORD(grid::Condition::In,
    required("column", &Record::column),
    required("values", &Record::values))

NUV_DESCRIBE_RECORD(grid::Condition::And, required("all", &Record::all))

NUV_DESCRIBE_RECORD(grid::Condition::Or, required("any", &Record::any))

NUV_DESCRIBE_RECORD(grid::Condition::Not, required("not", &Record::condition))

NUV_OUTLINE_CODEC(grid::View)
NUV_OUTLINE_CODEC(grid::GridQuery)
NUV_OUTLINE_CODEC(grid::Condition)

// A query's nested conditions are read by the same rules, in either form, to any depth the
// JSON reader lets through.
ReadResult<grid::GridQuery> read_grid_query(const JsonValue& value);
ReadResult<grid::View> read_view(const JsonValue& value);

}  // namespace nuv::protocol

#pragma once
// The wire members of the grid's records (query, sort key, view, view column, condition)
// and their readers.

#include "domain/result.hpp"
#include "grid/query.hpp"
#include "grid/view.hpp"
#include "protocol/json/json_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

namespace nuv::protocol {

template <>
struct RecordInfo<grid::SortKey> {
    static constexpr auto descriptor = describe_record("SortKey",
        required("column", &grid::SortKey::column),
        defaulted("descending", &grid::SortKey::descending));
};

template <>
struct RecordInfo<grid::ViewColumn> {
    static constexpr auto descriptor = describe_record("ViewColumn",
        required("name", &grid::ViewColumn::name),
        required("display_index", &grid::ViewColumn::display_index),
        required("width", &grid::ViewColumn::width),
        required("visible", &grid::ViewColumn::visible));
};

template <>
struct RecordInfo<grid::View> {
    static constexpr auto descriptor = describe_record("View",
        defaulted("sort", &grid::View::sort),
        omitted_when_absent(defaulted("row_height", &grid::View::row_height)),
        omitted_when_absent(defaulted("header_height", &grid::View::header_height)),
        defaulted("columns", &grid::View::columns));
};

template <>
struct RecordInfo<grid::GridQuery> {
    static constexpr auto descriptor = describe_record("GridQuery",
        defaulted("sort", &grid::GridQuery::sort),
        defaulted("filter", &grid::GridQuery::filter),
        defaulted("search", &grid::GridQuery::search),
        defaulted("fixed", &grid::GridQuery::fixed),
        defaulted("extra", &grid::GridQuery::extra),
        defaulted("keep_ids", &grid::GridQuery::keep_ids));
};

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

template <>
struct RecordInfo<grid::Condition::Equals> {
    static constexpr auto descriptor = describe_record("Equals",
        required("column", &grid::Condition::Equals::column),
        required("value", &grid::Condition::Equals::value));
};

template <>
struct RecordInfo<grid::Condition::Like> {
    static constexpr auto descriptor = describe_record("Like",
        required("column", &grid::Condition::Like::column),
        required("pattern", &grid::Condition::Like::pattern));
};

template <>
struct RecordInfo<grid::Condition::In> {
    static constexpr auto descriptor = describe_record("In",
        required("column", &grid::Condition::In::column),
        required("values", &grid::Condition::In::values));
};

template <>
struct RecordInfo<grid::Condition::And> {
    static constexpr auto descriptor = describe_record("And", required("all", &grid::Condition::And::all));
};

template <>
struct RecordInfo<grid::Condition::Or> {
    static constexpr auto descriptor = describe_record("Or", required("any", &grid::Condition::Or::any));
};

template <>
struct RecordInfo<grid::Condition::Not> {
    static constexpr auto descriptor = describe_record("Not", required("not", &grid::Condition::Not::condition));
};

Result<grid::GridQuery, ReadError> read_grid_query(const JsonValue& value);
Result<grid::View, ReadError> read_view(const JsonValue& value);
// Nested conditions are read by the same rules, in either form, to any depth the JSON
// reader lets through.
Result<grid::Condition, ReadError> read_condition(const JsonValue& value);

}  // namespace nuv::protocol

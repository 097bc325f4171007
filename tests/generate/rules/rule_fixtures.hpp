#pragma once
// What the rule checks' suites build their small plans from: element rows and candidate sets.

#include "catalog/daily/generation_records.hpp"
#include "catalog/filters/filter_conditions.hpp"
#include "catalog/tables/row_readers.hpp"
#include "generate/plan/plan_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nuv::generate::rules {

// An element's row with its id and the title "{title} {id}".
inline ElementRow element_row(std::int64_t id, catalog::RowMap columns = {}, const std::string& title = "Title") {
    columns.emplace("id", std::to_string(id));
    columns.emplace("title", title + " " + std::to_string(id));
    return make_row(std::move(columns));
}

// A candidate set of the rows, as a filter of one category makes it.
inline CandidateSet candidate_set(std::string table, std::vector<ElementRow> rows, std::vector<std::int64_t> rules,
                                  std::int64_t filter_id) {
    static const std::map<std::int64_t, std::vector<catalog::FilterDetail>> no_sub_filters;
    const std::vector<catalog::FilterDetail> details = {{"category", "pop", "", false}};
    auto condition = catalog::FilterCondition::of_filter(details, catalog::filters::cached_details(no_sub_filters),
                                                         db::LiteralEscapes::Backslash);
    EXPECT_TRUE(condition.has_value());
    std::vector<std::int64_t> ids;
    for (const ElementRow& row : rows) ids.push_back(row_int(*row, "id"));
    return CandidateSet{std::move(table), *condition, std::move(rows), std::move(ids), std::move(rules), filter_id};
}

}  // namespace nuv::generate::rules

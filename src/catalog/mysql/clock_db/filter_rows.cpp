/*
 * Reads filters for use as clock elements. The filter rows get a category and a group name taken
 * from their detail rows and, on request, the average length of what each filter selects, measured
 * by running its condition on its own table. The details of one filter can also be read alone,
 * grouped by element. An average that cannot be measured counts as 0, while failures to load the
 * filters are passed on.
 */
#include "catalog/mysql/clock_db/filter_rows.hpp"

#include "catalog/clocks/average_length.hpp"
#include "catalog/filters/filter_conditions.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/mysql/filter_db/filter_apply.hpp"
#include "catalog/mysql/filter_db/filter_storage.hpp"
#include "catalog/tables/row_readers.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace nuv::catalog::mysql::clock_db {

namespace {

// (IDFilter, CATEGORY or GROUPNAME) to the ValueFrom of its first detail row.
using FirstValues = std::map<std::pair<std::int64_t, std::string>, std::string>;

// One statement for all the filters. Element is put in upper case so that the keys match the names
// value_of asks for. Without the detail table the map is empty, and each filter gets two empty
// texts.
CatalogResult<FirstValues> first_values(const Backend& backend, db::Connection& conn,
                                        std::span<const std::int64_t> ids) {
    FirstValues values;
    if (!backend.has_table("filters_detail")) return values;
    db::Rows rows = NUV_TRY(conn.query("SELECT IDFilter, UPPER(Element) AS Element, ValueFrom FROM " +
                                       table_sql_name(backend.prefix(), "filters_detail") + " WHERE " +
                                       db::ids_in_condition("IDFilter", ids) +
                                       " AND UPPER(Element) IN ('CATEGORY','GROUPNAME') ORDER BY ID"));
    const db::ColumnRef filter = rows.column("IDFilter");
    const db::ColumnRef element = rows.column("Element");
    const db::ColumnRef value = rows.column("ValueFrom");
    // try_emplace keeps the first value, and the rows come by ID: if filter 8 has CATEGORY details
    // 20 "Rock" and 31 "Pop", it gets "Rock". A NULL in the first row counts as an empty value and
    // is not replaced by the second.
    for (db::Row row : rows)
        values.try_emplace({db::column_i64(row, filter), db::column_text(row, element).value_or("")},
                           db::column_text(row, value).value_or(""));
    return values;
}

// The average length of what the filter selects; 0 where it cannot be measured. Only the
// reading of the filters themselves fails.
CatalogResult<std::int64_t> average_length_of(Backend& backend, db::Connection& conn, std::int64_t id) {
    const auto filter = NUV_TRY(filter_db::load_filter(backend, id));
    // The filter's table as the filter stores it.
    const std::optional<TableRef> table = filter ? TableRef::named(filter->table_element) : std::nullopt;
    if (!table || !backend.has_table(*table)) return 0;
    // A filter can contain other filters, whose details are needed to build its condition.
    const auto contained = NUV_TRY(filter_db::contained_filters(backend, filter->details));
    const auto condition =
        filters::filter_condition(filter->details, filters::cached_details(contained), backend.literal_escapes());
    // No condition at all gives 0, but an empty one is valid and measures the whole table.
    if (!condition) return 0;
    // An item lasts from MarkIn to MarkOut, or to Duration where MarkOut is 0: with Duration 200
    // and MarkIn 5 that is 195, and with MarkOut 180 it is 175.
    std::string sql = "SELECT CAST(SUM(IF(MarkOut=0,Duration,MarkOut)-MarkIn) AS SIGNED), COUNT(*) FROM " +
                      table_sql_name(backend.prefix(), filter->table_element);
    if (!condition->empty()) sql += " WHERE " + *condition;
    // Tested here and not through NUV_TRY, so a statement the table cannot answer, say for want of
    // a MarkIn column, gives 0 and does not fail the whole read.
    auto rows = conn.query(sql);
    if (!rows || !rows->next()) return 0;
    const db::Row row = rows->row();
    // SUM over no rows is NULL, so a filter that selects nothing ends here, before the average is
    // formed.
    if (row.cell(0).is_empty()) return 0;
    return clocks::average_length(db::column_i64(row, db::ColumnRef(0)), db::column_i64(row, db::ColumnRef(1)));
}

}  // namespace

CatalogResult<std::vector<RowMap>> read_filter_rows(Backend& backend, db::Connection& conn,
                                                    std::span<const std::int64_t> ids, FilterLengths lengths) {
    std::vector<RowMap> rows = NUV_TRY(select_by_ids(backend, conn, plain_sql_name(backend.prefix(), "filters"), ids));
    if (rows.empty()) return rows;
    const FirstValues values = NUV_TRY(first_values(backend, conn, ids));
    // Uses find, so asking for a filter without such a detail adds no entry and gives an empty
    // text.
    const auto value_of = [&](std::int64_t id, const char* element) {
        const auto found = values.find({id, element});
        return found == values.end() ? std::string() : found->second;
    };
    for (RowMap& row : rows) {
        const std::int64_t id = row_int(row, "id");
        row.insert_or_assign("category", value_of(id, "CATEGORY"));
        row.insert_or_assign("groupname", value_of(id, "GROUPNAME"));
        // Costs a load of the filter and a SUM over its table for each row, hence only on request.
        if (lengths == FilterLengths::With)
            row.insert_or_assign("averagelength", std::to_string(NUV_TRY(average_length_of(backend, conn, id))));
    }
    return rows;
}

CatalogResult<std::vector<FilterDetail>> filter_details(Backend& backend, std::int64_t id) {
    auto filter = NUV_TRY(filter_db::load_filter(backend, id));
    if (!filter) return std::vector<FilterDetail>();
    std::vector<std::pair<std::string, FilterDetail>> keyed;
    keyed.reserve(filter->details.size());
    // The upper-case name is kept beside each detail, so it is worked out once and not at each
    // comparison. std::move is only a cast here; the detail is moved when the pair is built, after
    // its element has been read.
    for (FilterDetail& detail : filter->details)
        keyed.emplace_back(domain::to_upper_unicode(detail.element), std::move(detail));
    // The sort is stable, so details of the same element keep the order in which the filter was
    // loaded.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FilterDetail> details;
    details.reserve(keyed.size());
    for (auto& entry : keyed) details.push_back(std::move(entry.second));
    return details;
}

}  // namespace nuv::catalog::mysql::clock_db

/*
 * Turns the entries picked in a list's tree into the ids of the rows that satisfy them. filter_ids
 * checks the picks against the kinds the list offers, has picks_condition build one SQL condition
 * from them, and runs it inside the list's where clause. Picked filters are resolved through the
 * callback from condition_of_filter, which reads their details from the database. A FilterError is
 * built from the message alone, so the callback leaves the full CatalogError in a slot that
 * filter_ids owns.
 */
#include "catalog/mysql/tree_db/list_tree.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/filter_db/filter_sql.hpp"
#include "catalog/mysql/filter_db/filter_storage.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace nuv::catalog::mysql::tree_db {

// An id with no filter gives an empty list, not an error.
CatalogResult<std::vector<FilterDetail>> sorted_filter_details(Backend& backend, std::int64_t id) {
    std::optional<Filter> filter = NUV_TRY(filter_db::load_filter(backend, id));
    if (!filter) return std::vector<FilterDetail>();
    std::vector<FilterDetail> details = std::move(filter->details);
    // Stable, so details whose elements differ only in ASCII case keep their loaded order.
    std::stable_sort(details.begin(), details.end(), [](const FilterDetail& a, const FilterDetail& b) {
        return domain::ascii_upper(a.element) < domain::ascii_upper(b.element);
    });
    return details;
}

// The returned callback holds references to both arguments, so they must outlive it.
filters::ConditionOfFilter condition_of_filter(Backend& backend, std::optional<CatalogError>& failure) {
    return [&backend, &failure](std::int64_t id) -> filters::ConditionResult {
        const auto kept = [&failure](CatalogError error) {
            // The message is taken before the error is moved into failure.
            filters::FilterError message(error.message());
            failure = std::move(error);
            return message;
        };
        auto details = sorted_filter_details(backend, id);
        if (!details) return fail(kept(std::move(details).error()));
        // Only one level of nesting is loaded: a "filter" detail inside a contained filter is not
        // followed here, so filters that contain each other cannot make this loop endless.
        std::map<std::int64_t, std::vector<FilterDetail>> contained;
        for (const FilterDetail& detail : *details) {
            if (!domain::equals_ascii_ci(detail.element, "filter")) continue;
            const std::int64_t sub = db::vbcompat::truncated_val(detail.value_from);
            auto sub_details = sorted_filter_details(backend, sub);
            if (!sub_details) return fail(kept(std::move(sub_details).error()));
            contained[sub] = std::move(*sub_details);
        }
        return filters::filter_condition(*details, filters::cached_details(contained), backend.literal_escapes());
    };
}

CatalogError apply_error(const db::DbError& error) {
    return CatalogError::composed(fmt::format("il filtro non si può applicare: {}", error.message()));
}

CatalogResult<std::optional<std::vector<std::int64_t>>> filter_ids(Backend& backend, TableRef table,
                                                                   std::string_view channel,
                                                                   std::span<const TreePick> picks) {
    const TreeList list = tree_list(backend, table);
    if (!list.takes_tree) return fail(CatalogError::composed(fmt::format("la lista {} non ha i filtri", list.table)));
    // The kinds the list offers, not the columns its table has: a pick its table cannot
    // answer is the database's to refuse.
    const std::vector<TreePickKind> kinds = filters::pick_kinds(list.table);
    for (const TreePick& pick : picks)
        if (std::find(kinds.begin(), kinds.end(), pick.kind) == kinds.end())
            return fail(CatalogError::composed(
                fmt::format("{} non si usa su questa lista", filters::tree_kind_caption(pick.kind))));

    // The picked filters are read before the connection below is taken: a pool of one
    // connection would wait for itself.
    std::optional<CatalogError> read_failure;
    auto condition = filters::picks_condition(picks, condition_of_filter(backend, read_failure));
    if (!condition) {
        // The slot is tested first, so a failed read returns as the original CatalogError; other
        // failures have only their message to pass on.
        if (read_failure) return fail(std::move(*read_failure));
        return fail(CatalogError::composed(condition.error().message()));
    }
    // No condition gives nullopt, which callers must keep apart from an empty vector: that one
    // means the query ran and no row matched.
    if (condition->sql.empty()) return std::optional<std::vector<std::int64_t>>();

    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The picks' condition comes last in the clause, and so do its values.
    db::BoundSql where = NUV_TRY(filter_db::where_clause(backend, *conn, list.sql_table, list.table, channel,
                                                         std::vector<std::string>{"(" + condition->sql + ")"}));
    where.values.insert(where.values.end(), condition->values.begin(), condition->values.end());
    // The CAST makes the ID signed, as column_i64 reads it.
    auto rows = conn->query("SELECT CAST(ID AS SIGNED) FROM " + db::quote_ident(list.sql_table) + where.sql,
                            where.params());
    if (!rows) return fail(apply_error(rows.error()));
    std::vector<std::int64_t> ids;
    ids.reserve(rows->size());
    const db::ColumnRef id(0);
    for (db::Row row : *rows) ids.push_back(db::column_i64(row, id));
    return std::optional<std::vector<std::int64_t>>(std::move(ids));
}

}  // namespace nuv::catalog::mysql::tree_db

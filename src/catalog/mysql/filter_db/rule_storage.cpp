/*
 * Reads one rule on a single pooled connection: the head row, then the constraint rows that name
 * it in IDRules. The head decides whether there is a rule at all, and the details are appended to
 * it afterwards. Text columns that hold no value become the empty text.
 */
#include "catalog/mysql/filter_db/rule_storage.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/row_values.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql::filter_db {

CatalogResult<std::optional<Rule>> read_rule(Backend& backend, std::int64_t id) {
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    std::optional<Rule> rule;
    {
        // The result lives only in this block, so it has ended when the detail query runs on the
        // same connection.
        db::Rows rows = NUV_TRY(
            conn->query(fmt::format("SELECT * FROM {} WHERE ID=?", table_sql_name(backend.prefix(), "rules")), {id}));
        if (!rows.next()) return rule;
        const db::Row row = rows.row();
        rule.emplace();
        rule->channel = db::column_text(row, "Channel").value_or("");
        rule->description = db::column_text(row, "Description").value_or("");
        rule->from = db::column_text(row, "From").value_or("");
        rule->important = db::column_bool(row, "Important").value_or(true);
    }
    if (!backend.has_table("rules_detail")) return rule;
    // Ordered by id because write_details reuses rows in that order: rows 11 and 12 load as
    // details 0 and 1, and a save puts them back into 11 and 12.
    db::Rows details = NUV_TRY(conn->query(
        fmt::format("SELECT * FROM {} WHERE IDRules=? ORDER BY ID", table_sql_name(backend.prefix(), "rules_detail")),
        {id}));
    const auto column = [&](std::string_view name) { return details.column(name); };
    // Each name is resolved once for the whole result. A column added to detail_pairs needs its
    // counterpart here and in the loop, or its value is lost when a loaded rule is saved again.
    const db::ColumnRef rule_type = column("RuleType"), fieldname = column("Fieldname"), value = column("Value"),
                        undefined = column("ValueUndefined"), value_min = column("ValueMin"),
                        value_max = column("ValueMax"), distance = column("Distance"), max_number = column("MaxNumber"),
                        distance_type = column("DistanceType"), selection_mode = column("SelectionMode"),
                        max_days = column("MaxDays"), apply_to = column("ApplyTo");
    for (db::Row row : details) {
        RuleDetail detail;
        detail.rule_type = db::column_i64(row, rule_type);
        detail.fieldname = db::column_text(row, fieldname).value_or("");
        detail.value = db::column_text(row, value).value_or("");
        // A flag without a value counts as false here, the opposite of the head's Important.
        detail.undefined = db::column_bool(row, undefined).value_or(false);
        detail.value_min = db::column_i64(row, value_min);
        detail.value_max = db::column_i64(row, value_max);
        detail.distance = db::column_i64(row, distance);
        detail.max_number = db::column_i64(row, max_number);
        detail.distance_type = db::column_i64(row, distance_type);
        detail.selection_mode = db::column_i64(row, selection_mode);
        detail.max_days = db::column_i64(row, max_days);
        detail.apply_to = db::column_i64(row, apply_to);
        // The rule is certain to exist at this point, since a missing head row has already
        // returned.
        rule->details.push_back(std::move(detail));
    }
    return rule;
}

}  // namespace nuv::catalog::mysql::filter_db

/*
 * Reads one filter in two steps on a single pooled connection: the head row first, then its
 * condition rows. The stored table name loses the database prefix on the way in, the reverse of
 * what head_pairs in record_save.cpp adds when saving. A missing head row ends the load before the
 * details are asked for.
 */
#include "catalog/mysql/filter_db/filter_storage.hpp"

#include "catalog/clocks/rules_list.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>


namespace nuv::catalog::mysql::filter_db {

namespace {

// The stored table name without the database prefix, lower case; a text without the prefix
// stays as it is.
std::string element_table(std::string_view stored, std::string_view prefix) {
    // The underscore belongs to the match: with prefix "abc", "ABC_Music" gives "music" and "abc_"
    // gives the empty text, while "abcmusic" comes back unchanged, its case included.
    const std::string with_separator = fmt::format("{}_", prefix);
    if (stored.size() >= with_separator.size() &&
        domain::equals_ascii_ci(stored.substr(0, with_separator.size()), with_separator))
        return domain::ascii_lower(stored.substr(with_separator.size()));
    return std::string(stored);
}

}  // namespace

CatalogResult<std::optional<Filter>> load_filter(Backend& backend, std::int64_t id) {
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    std::optional<Filter> filter;
    {
        // The inner block ends this result before the detail query uses the same connection.
        db::Rows rows = NUV_TRY(
            conn->query(fmt::format("SELECT * FROM {} WHERE ID=?", table_sql_name(backend.prefix(), "filters")), {id}));
        if (!rows.next()) return filter;
        const db::Row row = rows.row();
        filter.emplace();
        filter->channel = db::column_text(row, "Channel").value_or("");
        filter->description = db::column_text(row, "Description").value_or("");
        filter->position = db::column_i64(row, "Position");
        filter->shuffle_perc = db::column_i64(row, "ShufflePerc");
        filter->table_element = element_table(db::column_text(row, "Table_Element").value_or(""), backend.prefix());
        filter->rules = clocks::parse_rules_list(db::column_text(row, "RulesList").value_or(""));
    }
    if (!backend.has_table("filters_detail")) return filter;
    // The id order matters for saving: write_details pairs detail i with the i-th existing row by
    // id, so an unchanged filter goes back into the same rows.
    db::Rows details = NUV_TRY(conn->query(
        fmt::format("SELECT * FROM {} WHERE IDFilter=? ORDER BY ID", table_sql_name(backend.prefix(), "filters_detail")),
        {id}));
    // Columns are looked up by name once, ahead of the loop, not again for each row.
    const db::ColumnRef element = details.column("Element");
    const db::ColumnRef from = details.column("ValueFrom");
    const db::ColumnRef to = details.column("ValueTo");
    const db::ColumnRef exclude = details.column("Exclude");
    for (db::Row row : details)
        filter->details.push_back({db::column_text(row, element).value_or(""), db::column_text(row, from).value_or(""),
                                   db::column_text(row, to).value_or(""), db::column_bool(row, exclude).value_or(false)});
    return filter;
}

}  // namespace nuv::catalog::mysql::filter_db

/*
 * Fills the lists offered while a filter is edited: filters that contain no other filter, the
 * properties and filters a detail may refer to, and the archives, rules and next position for the
 * filter's own sheet. Each function resolves the channel first, so an unresolved one ends the call
 * before any list is read. Optional tables are checked before they are queried, and a missing one
 * leaves its list empty instead of failing.
 */
#include "catalog/mysql/filter_db/filter_choices.hpp"

#include "catalog/filters/filter_elements.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/filter_db/filter_sql.hpp"
#include "db/connection.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql::filter_db {

namespace {

// The channel condition of the catalog table, or one that keeps every row.
db::BoundSql channel_rows(const ChannelSelection& selection, TableRef table) {
    // Callers append the result directly after WHERE or AND, so some condition must always stand
    // there; 1=1 fills the place and binds nothing.
    if (auto condition = channel_condition(selection, table)) return std::move(*condition);
    return {"1=1", {}};
}

}  // namespace

CatalogResult<std::vector<IdText>> simple_filters(Backend& backend, std::string_view channel) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    // The statement reads both tables, so both must exist.
    if (!backend.has_table("filters") ||
        !backend.has_table("filters_detail"))
        return std::vector<IdText>();
    db::BoundSql statement{"SELECT CAST(ID AS SIGNED) AS ID,Description FROM " +
                               table_sql_name(backend.prefix(), "filters") + " WHERE ",
                           {}};
    statement += channel_rows(selection, "filters");
    // One detail of the FILTER kind is enough to exclude a filter, whatever its other details are.
    // A filter without details is in no subquery row for this test and stays listed.
    statement.sql += " AND NOT ID IN (SELECT DISTINCT IDFilter FROM " +
                     table_sql_name(backend.prefix(), "filters_detail") +
                     " WHERE Element='FILTER') ORDER BY Description";
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return id_description_rows(*conn, statement);
}

CatalogResult<FilterDetailChoices> filter_detail_choices(Backend& backend, std::string_view channel,
                                                         std::string_view table, std::optional<std::int64_t> editing) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    FilterDetailChoices choices;
    const auto group_type = filters::choice_group_type(table);
    // A table without a group type has no properties to choose from, and the list stays empty.
    if (group_type && backend.has_table("properties")) {
        choices.properties = NUV_TRY(id_description_rows(
            *conn, {"SELECT CAST(ID AS SIGNED) AS ID,Description FROM " +
                        table_sql_name(backend.prefix(), "properties") + " WHERE GroupType=? ORDER BY Description",
                    {domain::Value::integer(*group_type)}}));
    }
    if (backend.has_table("filters_detail")) {
        // The filter being edited is left out so that it cannot be chosen as part of itself; 0 is
        // bound when none is being edited. Table_Element is compared with the prefixed name, so
        // prefix "p" and table "songs" look for "p_songs". The subquery asks for at least one
        // detail that is not a FILTER, so a filter with both kinds passes and one without details
        // does not.
        db::BoundSql statement{
            "SELECT CAST(ID AS SIGNED) AS ID,Description FROM " + table_sql_name(backend.prefix(), "filters") +
                " WHERE ID<>? AND Table_Element=? AND ID IN (SELECT DISTINCT IDFilter FROM " +
                table_sql_name(backend.prefix(), "filters_detail") + " WHERE Element<>'FILTER') AND ",
            {domain::Value::integer(editing.value_or(0)),
             domain::Value::text(fmt::format("{}_{}", backend.prefix(), table))}};
        // The channel's values are added after the two already bound, matching its place at the
        // end of the WHERE.
        statement += channel_rows(selection, "filters");
        statement.sql += " ORDER BY Description";
        choices.filters = NUV_TRY(id_description_rows(*conn, statement));
    }
    return choices;
}

CatalogResult<FilterSheetLists> filter_sheet_lists(Backend& backend, std::string_view channel) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    FilterSheetLists lists;
    const db::Channel* known = selection.channel;
    // Without a single known channel the table list is asked for with type 0, and archives the
    // database lacks are dropped.
    for (const auto& [table, display] : filters::filter_tables(known != nullptr, known ? known->type : 0))
        if (backend.has_table(table)) lists.archives.emplace_back(std::string(table.name()), backend.translate(display));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    if (backend.has_table("rules")) {
        db::BoundSql statement{
            "SELECT CAST(ID AS SIGNED) AS ID,Description FROM " + table_sql_name(backend.prefix(), "rules") + " WHERE ",
            {}};
        statement += channel_rows(selection, "rules");
        statement.sql += " ORDER BY Description";
        lists.rules = NUV_TRY(id_description_rows(*conn, statement));
    }
    // Filters of the common channel when no one channel is chosen.
    const std::string acronym = known ? known->acronym : std::string();
    // MAX over no rows gives NULL, so a channel without filters starts at 1, while a highest
    // position of 7 gives 8. The number is only read here; nothing reserves it.
    const auto last = NUV_TRY(conn->query_i64(
        "SELECT CAST(MAX(Position) AS SIGNED) FROM " + table_sql_name(backend.prefix(), "filters") + " WHERE channel=?",
        {acronym}));
    lists.next_position = last ? *last + 1 : 1;
    return lists;
}

}  // namespace nuv::catalog::mysql::filter_db

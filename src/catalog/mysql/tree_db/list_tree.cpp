#include "catalog/mysql/tree_db/list_tree.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/filter_db/filter_sql.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace nuv::catalog::mysql::tree_db {

namespace list_tree {
namespace {

// What every branch reads on the one connection of the call.
struct TreeReading {
    Backend& backend;
    db::Connection& conn;
    const TreeList& list;
    std::string_view channel;
    std::span<const db::schema::ColumnDef> columns;  // the list table's; empty when unreadable
};

// The filters of the list for the channel, each with the filters it contains. The contained
// filters of every filter come in one statement and are grouped by their filter's id.
CatalogResult<std::optional<TreeBranch>> filter_branch(const TreeReading& reading) {
    Backend& backend = reading.backend;
    if (!backend.has_table("filters")) return std::optional<TreeBranch>();
    const std::string filters = plain_sql_name(backend.prefix(), "filters");
    // The list's own table name is the extra condition; it is bound after the channel's.
    db::BoundSql where = NUV_TRY(filter_db::where_clause(backend, reading.conn, filters, "filters", reading.channel,
                                                         std::vector<std::string>{"Table_Element=?"}));
    where.values.push_back(domain::Value::text(reading.list.sql_table));
    const std::vector<IdText> rows = NUV_TRY(filter_db::id_description_rows(
        reading.conn, db::BoundSql{"SELECT CAST(ID AS SIGNED) AS ID, Description FROM " + db::quote_ident(filters) +
                                       where.sql + " ORDER BY Description",
                                   where.values}));

    std::unordered_map<std::int64_t, std::vector<TreeNode>> contained;
    if (backend.has_table("filters_detail")) {
        db::Rows details = NUV_TRY(reading.conn.query(fmt::format(
            "SELECT CAST(a.IDFilter AS SIGNED) AS IDFilter, a.ValueFrom, b.Description FROM {} a LEFT JOIN {} b "
            "ON a.ValueFrom=b.ID WHERE a.Element='FILTER' ORDER BY a.ID",
            db::quote_ident(plain_sql_name(backend.prefix(), "filters_detail")), db::quote_ident(filters))));
        const db::ColumnRef owner = details.column("IDFilter");
        const db::ColumnRef value_from = details.column("ValueFrom");
        const db::ColumnRef description = details.column("Description");
        for (db::Row row : details) {
            const std::int64_t id = db::vbcompat::truncated_val(db::column_text(row, value_from).value_or(""));
            std::string text = db::column_text(row, description).value_or("");
            // A reference to a filter deleted since still shows which one it was.
            if (text.empty()) text = fmt::format("filtro {}", id);
            contained[db::column_i64(row, owner)].push_back(TreeNode{std::to_string(id), std::move(text), {}});
        }
    }

    TreeBranch branch{TreePickKind::Filter, {}, {}};
    for (const IdText& row : rows) {
        TreeNode node{std::to_string(row.id), row.text, {}};
        if (auto found = contained.find(row.id); found != contained.end()) {
            node.children = std::move(found->second);
            contained.erase(found);
        }
        branch.nodes.push_back(std::move(node));
    }
    return std::optional<TreeBranch>(std::move(branch));
}

// The distinct values of GroupName or Category in the channel's rows; NULL and the empty text
// are one node, and a text of blanks shows as empty but keeps its own key.
CatalogResult<std::optional<TreeBranch>> value_branch(const TreeReading& reading, TreePickKind kind) {
    const db::schema::ColumnDef* column =
        db::schema::find_column(reading.columns, kind == TreePickKind::Group ? "GroupName" : "Category");
    if (!column) return std::optional<TreeBranch>();
    const db::BoundSql where = NUV_TRY(filter_db::where_clause(reading.backend, reading.conn, reading.list.sql_table,
                                                               reading.list.table, reading.channel, {}));
    db::Rows rows = NUV_TRY(reading.conn.query(fmt::format("SELECT DISTINCT IFNULL({},'') AS V FROM {}{} ORDER BY V",
                                                           db::quote_ident(column->name),
                                                           db::quote_ident(reading.list.sql_table), where.sql),
                                               where.params()));
    const db::ColumnRef value = rows.column("V");
    TreeBranch branch{kind, {}, {}};
    // The database's collation may call two texts one value that differ in their bytes, and
    // the other way round: the keys are kept distinct byte for byte.
    std::unordered_set<std::string> seen;
    for (db::Row row : rows) {
        std::string key = db::column_text(row, value).value_or("");
        if (!seen.insert(key).second) continue;
        std::string text = domain::trim_white_space(key).empty() ? std::string("(vuoto)") : key;
        branch.nodes.push_back(TreeNode{std::move(key), std::move(text), {}});
    }
    return std::optional<TreeBranch>(std::move(branch));
}

// The properties of the list's group type (of every type when the properties table does not
// tell them apart), under the channel rules of the list.
CatalogResult<std::optional<TreeBranch>> property_branch(const TreeReading& reading) {
    Backend& backend = reading.backend;
    if (!db::schema::find_column(reading.columns, "Props") ||
        !backend.has_table("properties"))
        return std::optional<TreeBranch>();
    const std::string properties = plain_sql_name(backend.prefix(), "properties");
    std::vector<std::string> extra;
    if (const auto group_type = filters::tree_group_type(reading.list.table)) {
        const auto columns = db::schema::show_columns(reading.conn, properties);
        if (columns && db::schema::find_column(*columns, "GroupType"))
            extra.push_back(fmt::format("GroupType={}", *group_type));
    }
    const db::BoundSql where = NUV_TRY(
        filter_db::where_clause(backend, reading.conn, properties, reading.list.table, reading.channel, extra));
    const std::vector<IdText> rows = NUV_TRY(filter_db::id_description_rows(
        reading.conn, db::BoundSql{"SELECT DISTINCT CAST(ID AS SIGNED) AS ID, Description FROM " +
                                       db::quote_ident(properties) + where.sql + " ORDER BY Description",
                                   where.values}));
    TreeBranch branch{TreePickKind::Property, {}, {}};
    for (const IdText& row : rows) branch.nodes.push_back(TreeNode{std::to_string(row.id), row.text, {}});
    return std::optional<TreeBranch>(std::move(branch));
}

std::optional<TreeBranch> hide_branch(const TreeReading& reading) {
    if (!db::schema::find_column(reading.columns, "Hide")) return std::nullopt;
    return TreeBranch{TreePickKind::Hide, {}, {TreeNode{"1", "Sì", {}}, TreeNode{"0", "No", {}}}};
}

CatalogResult<std::optional<TreeBranch>> branch_of(const TreeReading& reading, TreePickKind kind) {
    switch (kind) {
    case TreePickKind::Filter: return filter_branch(reading);
    case TreePickKind::Group:
    case TreePickKind::Category: return value_branch(reading, kind);
    case TreePickKind::Property: return property_branch(reading);
    case TreePickKind::Hide: return hide_branch(reading);
    }
    return std::optional<TreeBranch>();
}

}  // namespace

}  // namespace list_tree

TreeList tree_list(const Backend& backend, TableRef table) {
    return TreeList{table, plain_sql_name(backend.prefix(), table.name()),
                    filters::is_filter_list(table) && backend.has_table(table)};
}

CatalogResult<std::vector<TreeBranch>> filter_tree(Backend& backend, TableRef table, std::string_view channel) {
    const TreeList list = tree_list(backend, table);
    if (!list.takes_tree) return std::vector<TreeBranch>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Without the list's columns only the filter branch can be offered.
    auto read_columns = db::schema::show_columns(*conn, list.sql_table);
    const std::vector<db::schema::ColumnDef> columns =
        read_columns ? std::move(read_columns).value() : std::vector<db::schema::ColumnDef>();
    const list_tree::TreeReading reading{backend, *conn, list, channel, columns};
    std::vector<TreeBranch> branches;
    for (const TreePickKind kind : filters::pick_kinds(list.table)) {
        std::optional<TreeBranch> branch = NUV_TRY(list_tree::branch_of(reading, kind));
        if (!branch) continue;
        branch->caption = std::string(filters::tree_kind_caption(kind));
        branches.push_back(std::move(*branch));
    }
    return branches;
}

}  // namespace nuv::catalog::mysql::tree_db

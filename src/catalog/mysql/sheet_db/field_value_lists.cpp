/*
 * Collects the values offered as choices on four setup sheets: colors, channel, settings and
 * content_type. field_values turns other tables away before it takes a connection, then lets a
 * ListsReader run the one method that belongs to the sheet. The queries go through rows(), which
 * turns a failure into "no rows", so one failed query leaves its own list empty and the others are
 * still read. Plain value lists pass through texts(), lists with an id through id_texts().
 */
#include "catalog/mysql/sheet_db/field_value_lists.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/filter_db/distinct_values.hpp"
#include "catalog/setup/setup_forms.hpp"
#include "catalog/setup/setup_tables.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <span>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::sheet_db {

namespace {

// Borrows the backend and the connection for the length of one field_values call. Its public
// methods fill different members of the lists and leave the rest empty.
class ListsReader {
public:
    ListsReader(Backend& backend, db::Connection& conn) : backend_(backend), conn_(conn) {}

    void colors(FieldValueLists& lists);
    void channel(FieldValueLists& lists, std::string_view channel);
    void settings(FieldValueLists& lists, const ChannelSelection& selection);
    void content_type(FieldValueLists& lists);

private:
    std::string sql_name(std::string_view table) const { return plain_sql_name(backend_.prefix(), table); }
    // The error is dropped here, so callers cannot tell a failed query from an absent result and
    // simply end with an empty list.
    std::optional<db::Rows> rows(const std::string& sql, std::span<const db::Param> params = {}) {
        auto read = conn_.query(sql, params);
        if (!read) return std::nullopt;
        return std::move(read).value();
    }
    std::vector<std::string> texts(const std::string& sql, std::span<const db::Param> params = {});
    std::vector<IdText> id_texts(TableRef table, const std::string& sql);
    std::vector<std::string> archive_values(std::string_view archive, std::string_view column);

    Backend& backend_;
    db::Connection& conn_;
};

// The statement must name its column V. A NULL becomes an empty text and is not skipped, so a
// caller that wants no blanks has to exclude them in its SQL.
std::vector<std::string> ListsReader::texts(const std::string& sql, std::span<const db::Param> params) {
    std::vector<std::string> values;
    auto read = rows(sql, params);
    if (!read) return values;
    const db::ColumnRef value = read->column("V");
    for (db::Row row : *read) values.push_back(value.found() ? db::column_text(row, value).value_or("") : "");
    return values;
}

// (ID, Description) rows, or (ID, Typology with its Details) for the program details.
std::vector<IdText> ListsReader::id_texts(TableRef table, const std::string& sql) {
    // A table the database lacks is never queried; texts() has no such test and leaves it to its
    // callers.
    std::vector<IdText> items;
    if (!backend_.has_table(table)) return items;
    auto read = rows(sql);
    if (!read) return items;
    const auto text_of = [](const db::Row& row, db::ColumnRef column) {
        return column.found() ? db::column_text(row, column).value_or("") : std::string();
    };
    // One reader serves three row shapes by looking at which columns the result has: Name is taken
    // before Description, and Typology replaces both.
    const db::ColumnRef id = read->column("ID"), name = read->column("Name"), description = read->column("Description");
    const db::ColumnRef typology = read->column("Typology"), details = read->column("Details");
    for (db::Row row : *read) {
        std::string text = name.found() ? text_of(row, name) : text_of(row, description);
        if (typology.found()) {
            const std::string detail = text_of(row, details);
            // Typology "Film" with Details "Drama" reads "Drama (Film)"; with empty Details it
            // reads "Film".
            text = detail.empty() ? text_of(row, typology) : detail + " (" + text_of(row, typology) + ")";
        }
        items.push_back({id.found() ? db::column_i64(row, id) : 0, std::move(text)});
    }
    return items;
}

// The distinct values of the column over the archive's tables that have it, in one union.
std::vector<std::string> ListsReader::archive_values(std::string_view archive, std::string_view column) {
    // One statement comes back per table that has the column. UNION drops duplicates across them,
    // so "Rock" used in two tables is listed once, and the ORDER BY after the last part sorts the
    // whole union.
    const std::vector<db::BoundSql> parts =
        filter_db::distinct_values(backend_, conn_, setup::color_source_tables(archive), column);
    // With no parts the text would be a bare ORDER BY, which is not a statement.
    if (parts.empty()) return {};
    const db::BoundSql all = db::join(parts, " UNION ");
    return texts(all.sql + " ORDER BY V", all.params());
}

void ListsReader::colors(FieldValueLists& lists) {
    // Both lists get an entry for each archive, even one without values, so the same index means
    // the same archive in both.
    for (std::string_view archive : setup::color_group_tables()) {
        lists.group_names.push_back({std::string(archive), archive_values(archive, "GroupName")});
        lists.categories.push_back({std::string(archive), archive_values(archive, "Category")});
    }
}

void ListsReader::channel(FieldValueLists& lists, std::string_view channel) {
    lists.sources = id_texts("source", "SELECT CAST(ID AS SIGNED) AS ID, Name FROM " +
                                           db::quote_ident(sql_name("source")) + " ORDER BY ID");
    // The test is needed here because texts() would send the query whether or not the table
    // exists.
    if (backend_.has_table("commercials")) {
        // The channel as the session names it, bound: "CMN" and "ALL" match only rows that
        // hold that very text.
        const std::vector<db::Param> params = {channel};
        // Categories of commercials with an empty Channel are offered whatever the channel is;
        // blank categories are excluded in the SQL, since texts() would keep them.
        lists.commercial_categories = texts("SELECT DISTINCT Category AS V FROM " +
                                                db::quote_ident(sql_name("commercials")) +
                                                " WHERE (Channel='' OR Channel=?) AND Category<>'' ORDER BY Category",
                                            params);
    }
}

void ListsReader::settings(FieldValueLists& lists, const ChannelSelection& selection) {
    if (backend_.has_table("automation")) {
        std::string sql = "SELECT CAST(ID AS SIGNED) AS ID, Name FROM " + db::quote_ident(sql_name("automation"));
        std::vector<db::Param> params;
        const auto condition = channel_condition(selection, "automation");
        // Without a condition the selection sets no limit and all automations are listed.
        if (condition) {
            sql += " WHERE " + condition->sql;
            params = condition->params();
        }
        if (auto read = rows(sql + " ORDER BY Name", params)) {
            const db::ColumnRef id = read->column("ID"), name = read->column("Name");
            for (db::Row row : *read) lists.automations.push_back({db::column_i64(row, id), db::column_text(row, name).value_or("")});
        }
    }
    filter_db::DistinctOptions options;
    options.channel = selection;
    // The tables a setting's TableName may name.
    const auto tables = setup::fixed_value_list("settings_table").value_or(std::span<const setup::ListOption>());
    for (const setup::ListOption& entry : tables) {
        // The desktop program's list of the tables a setting names.
        const std::optional<TableRef> table = TableRef::named(entry.code);
        // A skipped table gets no entry at all, whereas colors() adds one for each archive even
        // when it is empty.
        if (!table || !backend_.has_table(*table)) continue;
        const auto values = [&](std::string_view column) -> std::vector<std::string> {
            // A run of one table can give at most one statement, so the first is used as it is,
            // without a union. The options carry the channel selection, which colors() does not
            // pass.
            const std::vector<db::BoundSql> one = filter_db::distinct_values(backend_, conn_, {&*table, 1}, column, options);
            if (one.empty()) return {};
            return texts(one.front().sql + " ORDER BY V", one.front().params());
        };
        lists.group_names.push_back({std::string(entry.code), values("GroupName")});
        lists.categories.push_back({std::string(entry.code), values("Category")});
    }
}

void ListsReader::content_type(FieldValueLists& lists) {
    lists.origins = id_texts("origin", "SELECT CAST(ID AS SIGNED) AS ID, Description FROM " +
                                           db::quote_ident(sql_name("origin")) + " ORDER BY Description");
    lists.nationalities = id_texts("nationality", "SELECT CAST(ID AS SIGNED) AS ID, Description FROM " +
                                                      db::quote_ident(sql_name("nationality")) + " ORDER BY Description");
    // The rows are sorted by Typology first although the finished text begins with Details, so the
    // list stays grouped by typology and is not alphabetical as displayed.
    lists.program_details =
        id_texts("programdetails", "SELECT CAST(ID AS SIGNED) AS ID, Typology, Details FROM " +
                                       db::quote_ident(sql_name("programdetails")) + " ORDER BY Typology, Details");
}

}  // namespace

FieldValueLists field_values(Backend& backend, TableRef setup_table, std::string_view channel) {
    FieldValueLists lists;
    if (!setup::setup_table(setup_table.name())) return lists;
    const std::string_view table = setup_table.name();
    // Returns before a connection is taken from the pool for a setup table that has no such lists.
    if (table != "colors" && table != "channel" && table != "settings" && table != "content_type") return lists;
    std::optional<ChannelSelection> selection;
    // Only the settings lists need a resolved channel. The channel sheet uses the text as it was
    // given, so a name that does not resolve does not stop it.
    if (table == "settings") {
        auto resolved = resolve_channel(backend.channels(), channel);
        if (!resolved) return lists;
        selection = *resolved;
    }
    auto conn = backend.pool().acquire();
    if (!conn) return lists;
    // The first star opens the result, the second the pooled connection. The reader keeps only a
    // reference, so conn must stay in scope until the lists are filled.
    ListsReader reader(backend, **conn);
    if (table == "colors") reader.colors(lists);
    if (table == "channel") reader.channel(lists, channel);
    if (table == "settings") reader.settings(lists, *selection);
    if (table == "content_type") reader.content_type(lists);
    return lists;
}

}  // namespace nuv::catalog::mysql::sheet_db

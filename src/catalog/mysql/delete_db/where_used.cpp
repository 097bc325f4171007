/*
 * Answers which of the given records are still referred to elsewhere, as one text per record in
 * use. find_usages makes a UsageSearch for the length of one call, and run() picks one search from
 * the kind of usage class. Every search reads its rows with statements covering the ids together,
 * then walks the ids in the caller's order and adds text to the shared usages_ map. Two forms of
 * text come out: append_line writes lines of names, add_label a comma-separated list of labels. An
 * id that no search adds text for has no entry, which is how a caller sees that it is free.
 */
#include "catalog/mysql/delete_db/where_used.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/tables/number_list.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace nuv::catalog::mysql {

namespace {

// The statements and texts of one check.
class UsageSearch {
public:
    // Repeated ids are dropped before id_list_ is built from ids_. The connection, backend and
    // query are held by reference, so they have to outlive the object.
    UsageSearch(db::Connection& conn, const Backend& backend, const UsageQuery& query)
        : conn_(conn), backend_(backend), query_(query), ids_(distinct_numbers(query.ids)),
          id_list_(db::join_ids(ids_)) {}

    db::DbResult<Usages> run();

private:
    db::DbResult<void> placements();
    db::DbResult<void> rule_lists();
    db::DbResult<void> week_grids();
    db::DbResult<void> calendar();
    db::DbResult<void> columns(std::string_view column);
    db::DbResult<void> lists();

    std::string sql_name(std::string_view table) const { return table_sql_name(backend_.prefix(), table); }
    // "?,?,..." bound to the ids in decimal, for columns that hold ids as text.
    db::BoundSql id_texts() const {
        // For ids 4 and 9 the text is "?,?" with the values "4" and "9". It has at least one item,
        // because run() returns before any search when there are no ids, and MySQL rejects "IN
        // ()".
        db::BoundSql list;
        for (std::int64_t id : ids_) {
            list.sql += list.values.empty() ? "?" : ",?";
            list.values.push_back(domain::Value::text(std::to_string(id)));
        }
        return list;
    }
    // The returned view points into the label map or is the key itself, so it holds only as long
    // as they do. Without a map, keys are shown as they are.
    std::string_view label(std::string_view key) const {
        if (query_.labels)
            if (const auto found = query_.labels->find(key); found != query_.labels->end()) return found->second;
        return key;
    }
    // Appends "{label} : {items}" as a line of the id's text.
    void append_line(std::int64_t id, std::string_view key, const std::vector<std::string>& items) {
        // The lookup creates the entry when it is missing, and an entry means "in use". Callers
        // therefore come here only once they have something to list.
        std::string& text = usages_[id];
        if (!text.empty()) text += '\n';
        text += label(key);
        text += " : ";
        text += domain::join_all(items, ",");
    }
    // Adds the label to the id's comma-separated list of labels, once.
    void add_label(std::int64_t id, std::string_view key) {
        // Labels are compared as shown, not by key, so two keys with the same label give one
        // entry. With "Filter,Clock" already there, adding "Clock" changes nothing.
        std::string& text = usages_[id];
        const std::string_view shown = label(key);
        for (std::string_view piece : domain::split_all(text, ','))
            if (piece == shown) return;
        if (!text.empty()) text += ',';
        text += shown;
    }

    db::Connection& conn_;
    const Backend& backend_;
    const UsageQuery& query_;
    // Has to stay declared before id_list_: members are initialised in the order of declaration,
    // and the list is joined from this vector.
    std::vector<std::int64_t> ids_;  // without repeats, in the caller's order
    std::string id_list_;
    Usages usages_;
};

// Adds the item unless it is already there, while there are fewer than `limit`.
void collect(std::vector<std::string>& items, std::string item, std::size_t limit) {
    // Items past the limit are dropped without a mark: with a limit of 10, an eleventh different
    // name does not show. First come, first kept, so the order of the rows decides which names
    // stay.
    if (items.size() >= limit || std::find(items.begin(), items.end(), item) != items.end()) return;
    items.push_back(std::move(item));
}

// The largest std::size_t, so the size test in collect does not stop a list.
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
constexpr std::size_t kElementLimit = 10;

// Meant to be called once per object, since the result is moved out of usages_. The first failed
// statement ends the check with its error, and no partial usages are returned.
db::DbResult<Usages> UsageSearch::run() {
    if (ids_.empty()) return Usages{};
    switch (query_.usage_class.kind) {
    case UsageKind::None: break;
    case UsageKind::Element:
    case UsageKind::Filter: NUV_TRY(placements()); break;
    case UsageKind::Rule: NUV_TRY(rule_lists()); break;
    case UsageKind::Clock: NUV_TRY(week_grids()); break;
    case UsageKind::Template: NUV_TRY(calendar()); break;
    case UsageKind::Lookup: NUV_TRY(columns(query_.usage_class.column)); break;
    case UsageKind::Source: NUV_TRY(columns("Source")); break;
    case UsageKind::ContentType:
    case UsageKind::Property: NUV_TRY(lists()); break;
    }
    return std::move(usages_);
}

// Builds up to three SELECTs with the same three columns in the same order (kind, id, description)
// and sends them as one UNION. They are read by position because the names of a UNION come from
// its first SELECT, and which one is first depends on the tables present.
db::DbResult<void> UsageSearch::placements() {
    const bool element = query_.usage_class.kind == UsageKind::Element;
    const domain::Value table_name = domain::Value::text(std::string(query_.table_sql_name));
    std::vector<db::BoundSql> statements;
    // An id alone does not tell which table it belongs to, so TABLE_ELEMENT is compared with the
    // name of the records' table as well.
    if (backend_.has_table("clock_element") && backend_.has_table("clock_list"))
        statements.push_back(
            {fmt::format("SELECT 'Clock' AS kind, a.ID_ELEMENT AS id_element, b.NAME AS description FROM {} a LEFT "
                         "JOIN {} b ON b.ID=a.ID_CLOCK WHERE (a.ID_ELEMENT IN ({})) AND a.TABLE_ELEMENT=?",
                         sql_name("clock_element"), sql_name("clock_list"), id_list_),
             {table_name}});
    // 86400 seconds are one day: with a reference time on the 10th, playlists from the 9th on
    // count. The description is cut to the first ten characters, the day, so that several
    // placements on one day become equal rows, which UNION merges.
    if (element && backend_.has_table("playlist"))
        statements.push_back(
            {fmt::format("SELECT 'Playlist', ID_ELEMENT, LEFT(DT_ELEMENT,10) FROM {} WHERE DT_ELEMENT>='{}' AND "
                         "(ID_ELEMENT IN ({})) AND TABLE_ELEMENT=?",
                         sql_name("playlist"), db::format_date(domain::add_seconds(query_.reference_time, -86400)),
                         id_list_),
             {table_name}});
    // Only for filters. The ids are bound as text because VALUEFROM is compared as text; against
    // plain numbers MySQL would convert the column, and a value such as "12abc" would equal 12.
    if (!element && backend_.has_table("filters_detail")) {
        db::BoundSql filters{fmt::format("SELECT 'Filter', a.VALUEFROM, b.DESCRIPTION FROM {} a LEFT JOIN {} b ON "
                                         "b.ID=a.IDFILTER WHERE (a.VALUEFROM IN (",
                                         sql_name("filters_detail"), sql_name("filters")),
                             {}};
        filters += id_texts();
        filters.sql += ")) AND a.ELEMENT='FILTER'";
        statements.push_back(std::move(filters));
    }
    if (statements.empty()) return {};

    struct Placement {
        std::string kind;
        std::string description;
    };
    // The rows of each id, in the statement's order.
    std::unordered_map<std::int64_t, std::vector<Placement>> by_id;
    // UNION rather than UNION ALL removes equal rows before they are sent. The parameters are
    // taken from the joined statement, so they follow the order in which the SELECTs were added.
    const db::BoundSql all = db::join(statements, " UNION ");
    db::Rows rows = NUV_TRY(conn_.query(all.sql, all.params()));
    for (db::Row row : rows) {
        // The id is read as text and parsed, since the UNION can mix an id column with the textual
        // VALUEFROM. A row whose id is not a whole number is skipped, and so is one with an empty
        // description, such as a placement whose clock the LEFT JOIN did not find.
        const std::string id_text = db::column_text(row, db::ColumnRef(1)).value_or("");
        const auto id = domain::parse_i64_exact(domain::trim_white_space(id_text));
        std::string description = db::column_text(row, db::ColumnRef(2)).value_or("");
        if (!id || description.empty()) continue;
        by_id[*id].push_back({db::column_text(row, db::ColumnRef(0)).value_or(""), std::move(description)});
    }
    // The limit applies to each kind of each id separately, so an element can show ten clocks and
    // ten playlist days.
    const std::size_t limit = element ? kElementLimit : kNoLimit;
    // The kinds form the outer loop, so an id's lines come in this fixed order whatever order the
    // UNION returned its rows in.
    for (std::string_view kind : {"Clock", "Playlist", "Filter"}) {
        for (std::int64_t id : ids_) {
            const auto placements = by_id.find(id);
            if (placements == by_id.end()) continue;
            std::vector<std::string> items;
            for (const Placement& placement : placements->second)
                if (placement.kind == kind) collect(items, placement.description, limit);
            if (!items.empty()) append_line(id, kind, items);
        }
    }
    return {};
}

// One statement fetches the lists that hold any of the ids. It does not say which id matched, so
// each list is tested again in memory with list_holds.
db::DbResult<void> UsageSearch::rule_lists() {
    std::vector<std::string> fragments;
    // Commas are put at both ends so that only whole items match: "3, 15" becomes ",3,15,", which
    // contains ",15," but not ",5,".
    for (std::int64_t id : ids_)
        fragments.push_back(fmt::format("((NOT RulesList IS NULL) AND (RulesList<>'') AND "
                                        "(concat(',',REPLACE(RulesList,' ',''),',') LIKE '%,{},%'))",
                                        id));
    const std::string condition = domain::join_all(fragments, " OR ");
    struct Holder {
        std::string_view kind;
        std::string_view description;
        TableRef table;
    };
    // The kind doubles as the literal in the SELECT and as the key of the label. Tables the
    // database does not have are left out of the UNION below.
    static constexpr std::array<Holder, 3> kHolders = {
        {{"Filter", "DESCRIPTION", "filters"}, {"Clock", "NAME", "clock_list"}, {"Template", "NAME", "template"}}};
    std::vector<std::string> statements;
    for (const Holder& holder : kHolders)
        if (backend_.has_table(holder.table))
            statements.push_back(fmt::format("SELECT '{}' AS kind, {} AS description, RulesList FROM {} WHERE {}",
                                             holder.kind, holder.description, sql_name(holder.table.name()), condition));
    if (statements.empty()) return {};

    struct Listed {
        std::string kind;
        std::string list;
    };
    std::vector<Listed> listed;
    db::Rows rows = NUV_TRY(conn_.query(domain::join_all(statements, " UNION ")));
    const db::ColumnRef kind = rows.column("kind");
    const db::ColumnRef list = rows.column("RulesList");
    for (db::Row row : rows)
        listed.push_back({db::column_text(row, kind).value_or(""), db::column_text(row, list).value_or("")});
    // Several holders of one kind give a single label: a rule listed by two filters and a clock
    // reads "Filter,Clock" or "Clock,Filter", as the rows arrive.
    for (std::int64_t id : ids_)
        for (const Listed& entry : listed)
            if (list_holds(entry.list, ',', id)) add_label(id, entry.kind);
    return {};
}

// Both tables are needed for the join, so the search reports nothing when either is missing.
db::DbResult<void> UsageSearch::week_grids() {
    if (!backend_.has_table("template_week") || !backend_.has_table("template")) return {};
    db::Rows rows = NUV_TRY(conn_.query(
        fmt::format("SELECT CAST(w.ID_Clock AS SIGNED) AS id_clock, t.NAME AS name FROM {} w LEFT JOIN {} t ON "
                    "t.ID=w.ID_Template WHERE w.ID_Clock IN ({})",
                    sql_name("template_week"), sql_name("template"), id_list_)));
    const db::ColumnRef clock = rows.column("id_clock");
    const db::ColumnRef name = rows.column("name");
    std::unordered_map<std::int64_t, std::vector<std::string>> names;
    for (db::Row row : rows) {
        std::string text = db::column_text(row, name).value_or("");
        // A grid row without a matching template has a NULL name, which reads as empty and is
        // dropped. A clock placed many times in one template still shows its name once.
        if (!text.empty()) collect(names[db::column_i64(row, clock)], std::move(text), kNoLimit);
    }
    for (std::int64_t id : ids_)
        if (const auto found = names.find(id); found != names.end()) append_line(id, "Template", found->second);
    return {};
}

// The events are neither merged nor limited. Sorting by StartAt in the statement is enough to keep
// each id's periods in order of time, because rows are appended as they come.
db::DbResult<void> UsageSearch::calendar() {
    if (!backend_.has_table("calendar_events")) return {};
    db::Rows rows = NUV_TRY(
        conn_.query(fmt::format("SELECT CAST(ID_Element AS SIGNED) AS id_element, StartAt, EndAt FROM {} WHERE "
                                "EventType=0 AND ID_Element IN ({}) ORDER BY StartAt",
                                sql_name("calendar_events"), id_list_)));
    const db::ColumnRef element = rows.column("id_element");
    const db::ColumnRef start = rows.column("StartAt");
    const db::ColumnRef end = rows.column("EndAt");
    // A missing time is written as empty text, so an event without an end reads as its start
    // followed by " - ".
    const auto written = [](const std::optional<domain::DateTime>& time) {
        return time ? domain::format_date_time_pattern(*time, "%d/%m/%Y %H:%M") : std::string();
    };
    std::unordered_map<std::int64_t, std::vector<std::string>> events;
    for (db::Row row : rows)
        events[db::column_i64(row, element)].push_back(
            fmt::format("{} - {}", written(db::column_datetime(row, start)), written(db::column_datetime(row, end))));
    for (std::int64_t id : ids_)
        if (const auto found = events.find(id); found != events.end())
            append_line(id, "Calendar events", found->second);
    return {};
}

// The column and the ids are compared as trimmed text, so the column may be numeric or textual: "
// 12 " matches 12, "12abc" does not. The column name cannot be bound as a parameter, hence the
// quoting.
db::DbResult<void> UsageSearch::columns(std::string_view column) {
    const std::string searched = db::quote_ident(column);
    const db::BoundSql ids = id_texts();
    const std::vector<db::Param> params = ids.params();
    for (const UsageScanTable& scan : query_.scan_tables) {
        db::Rows rows = NUV_TRY(conn_.query(
            fmt::format("SELECT TRIM(CAST({0} AS CHAR)) AS id_element, {1} AS description FROM {2} WHERE "
                        "TRIM(CAST({0} AS CHAR)) IN ({3})",
                        searched, db::quote_ident(scan.description_column), sql_name(scan.table.name()), ids.sql),
            params));
        const db::ColumnRef element = rows.column("id_element");
        const db::ColumnRef description = rows.column("description");
        // Keyed by the trimmed text the statement returned, which is why the lookup below uses the
        // id in decimal. A row without a description is still collected, as an empty name, so its
        // id counts as in use.
        std::unordered_map<std::string, std::vector<std::string>> found;
        for (db::Row row : rows)
            collect(found[db::column_text(row, element).value_or("")], db::column_text(row, description).value_or(""),
                    kElementLimit);
        // Runs once per scan table, so an id gets one line for each table that refers to it, in
        // the order of the scan tables.
        for (std::int64_t id : ids_)
            if (const auto items = found.find(std::to_string(id)); items != found.end())
                append_line(id, scan.caption, items->second);
    }
    return {};
}

db::DbResult<void> UsageSearch::lists() {
    const bool property = query_.usage_class.kind == UsageKind::Property;
    const std::string_view column = property ? "Props" : "Content";
    const char separator = property ? ',' : ';';
    // The list is searched with spaces removed and a separator at both ends, so that the
    // first and the last item are found too ("5;3" holds 5).
    std::vector<db::BoundSql> fragments;
    // For id 5 and ';' the bound pattern is "%;5;%". A stored "5; 3" is searched as ";5;3;" and
    // matches, while "15;3" does not.
    for (std::int64_t id : ids_)
        fragments.push_back({fmt::format("(concat('{0}',REPLACE({1},' ',''),'{0}') LIKE ?)", separator, column),
                             {domain::Value::text(fmt::format("%{0}{1}{0}%", separator, id))}});
    const db::BoundSql condition = db::join(fragments, " OR ");
    const std::vector<db::Param> condition_params = condition.params();

    // A property of group type 0 belongs to songs and programs, any other to the other tables.
    std::unordered_map<std::int64_t, std::int64_t> group_types;
    // The group types are read once for all ids, before the loop over the scan tables, and only
    // for properties.
    if (property) {
        db::Rows rows = NUV_TRY(conn_.query(
            fmt::format("SELECT CAST(ID AS SIGNED) AS ID, CAST(GroupType AS SIGNED) AS GroupType FROM {} WHERE ID "
                        "IN ({})",
                        db::quote_ident(query_.table_sql_name), id_list_)));
        const db::ColumnRef id = rows.column("ID");
        const db::ColumnRef group = rows.column("GroupType");
        for (db::Row row : rows) group_types[db::column_i64(row, id)] = db::column_i64(row, group);
    }
    // The condition covers all ids at once, so there is one statement per scan table however many
    // records are checked. Its parameters are the same for each table and are reused.
    for (const UsageScanTable& scan : query_.scan_tables) {
        std::vector<std::string> stored;
        db::Rows rows = NUV_TRY(conn_.query(
            fmt::format("SELECT {} AS list FROM {} WHERE {}", column, sql_name(scan.table.name()), condition.sql),
            condition_params));
        const db::ColumnRef list = rows.column("list");
        for (db::Row row : rows) stored.push_back(db::column_text(row, list).value_or(""));
        const bool songs_or_programs = scan.table == "songs" || scan.table == "programs";
        for (std::int64_t id : ids_) {
            // An id without a row in the property table counts as group type 0, so it is looked
            // for in songs and programs only.
            if (property) {
                const auto group = group_types.find(id);
                const std::int64_t group_type = group == group_types.end() ? 0 : group->second;
                if (group_type != (songs_or_programs ? 0 : 1)) continue;
            }
            // Decides which of the ids a fetched list really holds. One matching list is enough,
            // as the text names the table and not its records.
            if (std::any_of(stored.begin(), stored.end(),
                            [&](const std::string& text) { return list_holds(text, separator, id); }))
                add_label(id, scan.caption);
        }
    }
    return {};
}

}  // namespace

// Has to follow the same rule as the LIKE conditions in rule_lists and lists, which remove spaces
// and add separators in SQL. If they differ, rows are fetched and then ignored, or not fetched at
// all. In "15;3" the id 5 is not found, because ";15;3;" has no ";5;". An empty list becomes two
// separators and holds no id.
bool list_holds(std::string_view list, char separator, std::int64_t id) {
    std::string items(1, separator);
    for (char c : list)
        if (c != ' ') items += c;
    items += separator;
    return items.find(fmt::format("{0}{1}{0}", separator, id)) != std::string::npos;
}

db::DbResult<Usages> find_usages(db::Connection& conn, const Backend& backend, const UsageQuery& query) {
    return UsageSearch(conn, backend, query).run();
}

}  // namespace nuv::catalog::mysql

/*
 * Reads weekly templates and clock summaries into records, and writes template heads and weeks
 * back. The two entry points that save take a pooled connection, open a transaction, pass its
 * connection to a body function and commit last, so an error on the way leaves through NUV_TRY
 * before the commit. The bodies receive their table names and connection from the caller and
 * neither begin nor commit anything themselves. Each locks the head row of an existing template
 * before changing it, and finishes by touching the stamps of the table it announces. A week can be
 * saved only for a head that is already stored, since locking that row is the first step.
 */
#include "catalog/mysql/template_db/template_storage.hpp"

#include "catalog/clocks/rules_list.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace nuv::catalog::mysql::template_db {

namespace {

// Columns are found by name because the caller selects every column, in whatever order the table
// has them. NULL texts become empty ones, and the RulesList text is parsed into ids, which
// save_template_body joins back into text. The week is left empty for read_template to fill.
TemplateRecord read_template_head(const db::Row& row) {
    TemplateRecord head;
    head.id = db::column_i64(row, "ID");
    head.channel = db::column_text(row, "Channel").value_or("");
    head.name = db::column_text(row, "Name").value_or("");
    head.note = db::column_text(row, "Note").value_or("");
    head.rules = clocks::parse_rules_list(db::column_text(row, "RulesList").value_or(""));
    head.type = db::column_i64(row, "Type");
    head.creation_date = db::column_datetime(row, "CreationDate");
    head.modify_date = db::column_datetime(row, "ModifyDate");
    return head;
}

// The aliases keep the clock's name, note and duration apart from the week row's own columns. A
// row that the join leaves out is missing from the record too, so a later save_week_body given
// only the ids read here neither updates nor deletes it.
CatalogResult<std::vector<TemplateRow>> read_week(db::Connection& conn, const Backend& backend, std::int64_t id) {
    std::vector<TemplateRow> week;
    if (!backend.has_table("template_week") || !backend.has_table("clock_list")) return week;
    db::Rows rows = NUV_TRY(
        conn.query("SELECT w.ID,w.DayOfWeek,w.BeginHour,w.ID_Clock,c.Name AS ClockName,c.Note AS ClockNote,"
                   "c.Duration AS ClockDuration FROM " +
                       table_sql_name(backend.prefix(), "template_week") + " w INNER JOIN " +
                       table_sql_name(backend.prefix(), "clock_list") +
                       " c ON w.ID_Clock=c.ID WHERE w.ID_Template=? ORDER BY w.DayOfWeek,w.BeginHour,w.ID",
                   {id}));
    // The names are resolved to columns once, before the loop, instead of again for each row.
    const db::ColumnRef row_id = rows.column("ID");
    const db::ColumnRef day = rows.column("DayOfWeek");
    const db::ColumnRef begin = rows.column("BeginHour");
    const db::ColumnRef clock = rows.column("ID_Clock");
    const db::ColumnRef name = rows.column("ClockName");
    const db::ColumnRef note = rows.column("ClockNote");
    const db::ColumnRef duration = rows.column("ClockDuration");
    week.reserve(rows.size());
    for (db::Row row : rows) {
        TemplateRow placed;
        placed.id = db::column_i64(row, row_id);
        placed.day_of_week = db::column_i64(row, day);
        placed.begin_hour = db::column_i64(row, begin);
        placed.id_clock = db::column_i64(row, clock);
        placed.clock_name = db::column_text(row, name).value_or("");
        placed.clock_note = db::column_text(row, note).value_or("");
        placed.clock_duration = db::column_i64(row, duration);
        week.push_back(std::move(placed));
    }
    return week;
}

// The stored values of one week row; none for NULL, which no row of the editor equals.
struct StoredWeekValues {
    // Optional values keep NULL apart from zero: a stored NULL BeginHour differs from hour 0 in
    // the editor, so that row is written instead of being taken as unchanged.
    std::optional<std::int64_t> id_clock;
    std::optional<std::int64_t> day_of_week;
    std::optional<std::int64_t> begin_hour;

    // An empty optional never equals a plain number, so one NULL among the three is enough to make
    // the row count as changed. The id is not compared, because the map in lock_week_rows is
    // already keyed by it.
    bool same_as(const TemplateRow& row) const {
        return id_clock == row.id_clock && day_of_week == row.day_of_week && begin_hour == row.begin_hour;
    }
};

// The text reading is what reveals NULL; the number is read only once a value is known to be
// there.
std::optional<std::int64_t> nullable_i64(const db::Row& row, db::ColumnRef column) {
    if (!db::column_text(row, column)) return std::nullopt;
    return db::column_i64(row, column);
}

// The template's week rows by id, locked until the commit: a row of another template, or
// one deleted meanwhile, is not among them.
CatalogResult<std::unordered_map<std::int64_t, StoredWeekValues>> lock_week_rows(db::Connection& conn,
                                                                                  const std::string& week,
                                                                                  std::int64_t template_id) {
    // The loop below reads by position, so positions 0 to 3 must keep following the order of this
    // select list.
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT ID,ID_Clock,DayOfWeek,BeginHour FROM " + week + " WHERE ID_Template=? FOR UPDATE", {template_id}));
    std::unordered_map<std::int64_t, StoredWeekValues> stored;
    stored.reserve(rows.size());
    for (db::Row row : rows)
        stored.insert_or_assign(db::column_i64(row, db::ColumnRef(0)),
                                StoredWeekValues{nullable_i64(row, db::ColumnRef(1)),
                                                 nullable_i64(row, db::ColumnRef(2)),
                                                 nullable_i64(row, db::ColumnRef(3))});
    return stored;
}

}  // namespace

CatalogResult<std::optional<TemplateRecord>> read_template(Backend& backend, std::int64_t id) {
    if (!backend.has_table("template")) return std::optional<TemplateRecord>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    TemplateRecord record;
    {
        // The inner block ends the life of these rows before read_week sends its own statement on
        // the same connection.
        db::Rows rows = NUV_TRY(
            conn->query("SELECT * FROM " + table_sql_name(backend.prefix(), "template") + " WHERE ID=?", {id}));
        if (!rows.next()) return std::optional<TemplateRecord>();
        record = read_template_head(rows.row());
    }
    record.week = NUV_TRY(read_week(*conn, backend, id));
    return std::optional<TemplateRecord>(std::move(record));
}

CatalogResult<std::vector<ClockSummary>> clock_summaries(Backend& backend, std::span<const std::int64_t> ids) {
    std::vector<ClockSummary> summaries;
    // An empty id list must stop here, since it would produce "IN ()", which MySQL rejects.
    if (ids.empty() || !backend.has_table("clock_list")) return summaries;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The ids are integers joined straight into the text, so the statement has no placeholders. It
    // sets no order either: the rows go into a map and the loop over the ids restores the caller's
    // order.
    db::Rows rows = NUV_TRY(conn->query("SELECT ID,Name,Note,Duration FROM " +
                                        table_sql_name(backend.prefix(), "clock_list") + " WHERE ID IN (" +
                                        db::join_ids(ids) + ")"));
    std::unordered_map<std::int64_t, ClockSummary> found;
    found.reserve(rows.size());
    for (db::Row row : rows) {
        ClockSummary clock{db::column_i64(row, db::ColumnRef(0)), db::column_text(row, db::ColumnRef(1)).value_or(""),
                           db::column_text(row, db::ColumnRef(2)).value_or(""), db::column_i64(row, db::ColumnRef(3))};
        found.try_emplace(clock.id, std::move(clock));
    }
    summaries.reserve(ids.size());
    // The summary is copied, not moved, out of the map because an id may come again: for ids 5, 9,
    // 5 with no clock 9, the result is clock 5 twice, both complete.
    for (std::int64_t id : ids)
        if (const auto at = found.find(id); at != found.end()) summaries.push_back(at->second);
    return summaries;
}

CatalogResult<std::int64_t> save_template_body(db::Connection& conn, const TemplateTables& tables,
                                               const TemplateRecord& head, std::string_view update_name,
                                               const domain::DateTime& now) {
    const std::string quoted = db::quote_ident(tables.head);
    const std::string rules = db::join_ids(head.rules);
    std::int64_t id = head.id;
    // Id 0 marks a head that was never stored; any other id must belong to an existing row.
    if (id != 0) {
        // Locked first: the update alone would report no row for a save that changes no value
        // (the same head again within the second), as it does for a deleted template.
        NUV_TRY(lock_saved_row(conn, quoted, id));
        // Channel and CreationDate are not in the list, so a stored template keeps its own. The
        // stamp further down still uses the channel in the head, which therefore has to be the
        // template's real one.
        NUV_TRY(conn.execute("UPDATE " + quoted + " SET Name=?,Note=?,RulesList=?,Type=?,ModifyDate=? WHERE ID=?",
                             {head.name, head.note, rules, head.type, now, id}));
    } else {
        NUV_TRY(conn.execute("INSERT INTO " + quoted +
                                 " (Channel,Name,Note,RulesList,Type,CreationDate,ModifyDate) VALUES (?,?,?,?,?,?,?)",
                             {head.channel, head.name, head.note, rules, head.type,
                              head.creation_date.value_or(now), now}));
        // Taken right after the insert, before the stamp statements run on the same connection and
        // could replace the last insert id.
        id = static_cast<std::int64_t>(conn.last_insert_id());
    }
    WriteTrail trail;
    trail.stamp_channel(tables.head, head.channel);
    trail.stamp(tables.head);
    // The stamps are written on the same connection as the row, so they are committed or rolled
    // back together with it.
    NUV_TRY(trail.touch_stamps(conn, update_name));
    return id;
}

CatalogResult<std::int64_t> save_template(Backend& backend, const TemplateRecord& head, std::string_view update_name,
                                          const domain::DateTime& now) {
    if (!backend.has_table("template")) return fail(CatalogError::unknown_table("template"));
    // The week name stays empty because save_template_body uses only the head table.
    const TemplateTables tables{plain_sql_name(backend.prefix(), "template"), std::string()};
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    // Another template of the same channel with the name in any letter case; a new head (id
    // 0) is checked against all of them.
    const auto taken = NUV_TRY(pooled->query_i64("SELECT COUNT(*) FROM " + db::quote_ident(tables.head) +
                                                     " WHERE UPPER(Name)=UPPER(?) AND Channel=? AND ID<>?",
                                                 {head.name, head.channel, head.id}));
    // The refusal comes before the transaction begins, so there is nothing to roll back.
    if (taken.value_or(0) > 0) return fail(CatalogError::composed("Nome già inserito"));
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    const std::int64_t id = NUV_TRY(save_template_body(transaction.connection(), tables, head, update_name, now));
    NUV_TRY(transaction.commit());
    return id;
}

// For example, with stored ids 1, 2, 3 and editor rows 1 (unchanged), 2 (new hour) and 0 (new),
// row 1 causes no statement, row 2 is updated and the third is inserted, say as 10. The result is
// 1, 2, 10, and row 3 is deleted.
CatalogResult<std::vector<std::int64_t>> save_week_body(db::Connection& conn, const TemplateTables& tables,
                                                        std::string_view channel, std::span<const TemplateRow> rows,
                                                        std::span<const std::int64_t> stored_ids,
                                                        std::string_view update_name, std::int64_t template_id,
                                                        const domain::DateTime& now) {
    const std::string head = db::quote_ident(tables.head);
    const std::string week = db::quote_ident(tables.week);
    // Locking the head first makes two saves of the same template's week run one after the other,
    // and refuses a template deleted meanwhile before any week row is touched.
    NUV_TRY(lock_saved_row(conn, head, template_id));
    NUV_TRY(conn.execute("UPDATE " + head + " SET ModifyDate=? WHERE ID=?", {now, template_id}));

    // The template's rows read once: a row of the editor that is one of them is updated when
    // a value changed and kept as it is otherwise; any other row (new, or an id of another
    // template or gone meanwhile) is added.
    std::unordered_map<std::int64_t, StoredWeekValues> present = NUV_TRY(lock_week_rows(conn, week, template_id));
    const std::string update =
        "UPDATE " + week + " SET ID_Clock=?,DayOfWeek=?,BeginHour=? WHERE ID=? AND ID_Template=?";
    const std::string insert =
        "INSERT INTO " + week + " (Channel,ID_Template,ID_Clock,DayOfWeek,BeginHour) VALUES (?,?,?,?,?)";
    std::vector<std::int64_t> kept;
    kept.reserve(rows.size());
    for (const TemplateRow& row : rows) {
        // Ids of zero or below mean a new row and skip the lookup.
        const auto stored = row.id > 0 ? present.find(row.id) : present.end();
        if (stored != present.end()) {
            if (!stored->second.same_as(row)) {
                NUV_TRY(conn.execute(update, {row.id_clock, row.day_of_week, row.begin_hour, row.id, template_id}));
                // Keeps the map equal to the table in case the same id comes twice. With hour 8
                // stored and rows asking for 9 and then 8, the second would otherwise look
                // unchanged and the table would stay at 9.
                stored->second = StoredWeekValues{row.id_clock, row.day_of_week, row.begin_hour};
            }
            kept.push_back(row.id);
            continue;
        }
        NUV_TRY(conn.execute(insert, {channel, template_id, row.id_clock, row.day_of_week, row.begin_hour}));
        // The new id takes the row's place in the result, so the caller can match ids to rows by
        // position.
        kept.push_back(static_cast<std::int64_t>(conn.last_insert_id()));
    }

    // The rows the editor had stored and no longer holds; rows of the template it never read
    // (another program's) stay.
    const std::unordered_set<std::int64_t> kept_set(kept.begin(), kept.end());
    // A stored id whose row had vanished from the template was inserted again under a new id, so
    // the old id lands here as well. Deleting it then matches nothing, and the ID_Template
    // condition protects a row that now belongs to another template.
    std::vector<std::int64_t> gone;
    for (std::int64_t id : stored_ids)
        if (!kept_set.contains(id)) gone.push_back(id);
    if (!gone.empty())
        NUV_TRY(conn.execute("DELETE FROM " + week + " WHERE ID_Template=? AND ID IN (" + db::join_ids(gone) + ")",
                             {template_id}));

    // The head's ModifyDate changed too, but only the week is announced.
    WriteTrail trail;
    trail.stamp_channel(tables.week, channel);
    trail.stamp(tables.week);
    NUV_TRY(trail.touch_stamps(conn, update_name));
    return kept;
}

CatalogResult<std::vector<std::int64_t>> save_template_week(Backend& backend, std::string_view channel,
                                                            std::span<const TemplateRow> rows,
                                                            std::span<const std::int64_t> stored_ids,
                                                            std::string_view update_name, std::int64_t template_id,
                                                            const domain::DateTime& now) {
    // Reading treats a missing week table as an empty week, but a save has nowhere to put the rows
    // and must fail.
    if (!backend.has_table("template") || !backend.has_table("template_week"))
        return fail(CatalogError::unknown_table("template_week"));
    const TemplateTables tables{plain_sql_name(backend.prefix(), "template"),
                                plain_sql_name(backend.prefix(), "template_week")};
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    std::vector<std::int64_t> ids = NUV_TRY(save_week_body(transaction.connection(), tables, channel, rows, stored_ids,
                                                           update_name, template_id, now));
    // The ids are handed out only after the commit succeeds; a failed commit is returned as the
    // error instead.
    NUV_TRY(transaction.commit());
    return ids;
}

}  // namespace nuv::catalog::mysql::template_db

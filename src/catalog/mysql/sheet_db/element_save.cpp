/*
 * Saves a new or edited element and what other tables hold for it, in one pass over a single
 * pooled connection. The requested values are first checked against the table's real columns, then
 * stamped, and the code and name are tested before the transaction opens. Inside it the element's
 * row comes first, because the id it leaves in outcome_ is what the dependent rows, similar songs
 * and notices hang on. Log lines, tables to stamp and the notice count gather in trail_ along the
 * way; the stamps are written just before the commit, and the log is handed out after it.
 */
#include "catalog/mysql/sheet_db/element_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/change_notices.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/column_values.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/sheet_db/dependent_rows.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "catalog/mysql/sheet_db/similar_songs.hpp"
#include "catalog/mysql/sheet_db/songs_channels.hpp"
#include "catalog/sheet/sheet_tables.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::sheet_db {

namespace {

constexpr std::uint8_t kInsertedLogKind = 2;
constexpr std::uint8_t kModifiedLogKind = 4;

// The tables beside the element's that this save writes, where the database has them.
struct SideTables {
    // Empty when the element's table has no artist list; the request's artists are then passed
    // over.
    std::optional<sheet::ArtistList> artists;
    std::string artist_table;  // SQL names, unquoted; empty when absent
    std::string events_table;
    std::string segment_table;
    // Read only when the request carries segments and their table exists, otherwise left empty.
    std::vector<db::schema::ColumnDef> segment_columns;
    std::string periods_table;  // commercials only
    std::string packet_table;   // songs only
};

// Good for one save: run() fills the members step by step and moves outcome_ out at the end. It
// keeps references to the backend and the request, so both must outlive it.
class ElementSaving {
public:
    // sql_table_ is built from table_, which works because table_ is declared before it; members
    // are initialised in the order of their declaration, not of this list.
    ElementSaving(Backend& backend, const ElementSave& request)
        : backend_(backend),
          request_(request),
          table_(request.table),
          sql_table_(plain_sql_name(backend.prefix(), table_.name())) {}

    CatalogResult<EditOutcome> run();

private:
    // Tests whether a list was sent, not whether it has entries: an empty list that was sent still
    // counts as something to save.
    bool carries_lists() const {
        return request_.artists || request_.events || request_.segments || request_.periods || request_.packets;
    }
    // An empty name is how the later steps learn that the database lacks a table, and they skip
    // it. With the prefix "abc", "events" becomes "abc_events".
    std::string present_sql_name(TableRef table) const {
        return backend_.has_table(table) ? backend_.prefix() + "_" + std::string(table.name()) : std::string();
    }
    void add_stamps_of_values();
    CatalogResult<void> find_side_tables(db::Connection& conn);
    CatalogResult<void> check_code(db::Connection& conn);
    CatalogResult<void> check_name(db::Connection& conn);
    CatalogResult<void> write_row(db::Connection& conn);
    CatalogResult<void> write_dependent_rows(db::Connection& conn);
    CatalogResult<void> write_similar_songs(db::Connection& conn);
    CatalogResult<void> write_notices(db::Connection& conn);

    Backend& backend_;
    const ElementSave& request_;
    const TableRef table_;
    const std::string sql_table_;  // unquoted
    std::vector<db::schema::ColumnDef> columns_;
    std::vector<FieldValue> values_;  // checked against the columns, with the modification stamps
    // The session's channel, resolved from request_.channel. It is distinct from
    // request_.record_channel, which the code check, the log and the channel stamp use.
    ChannelSelection channel_;
    SideTables sides_;
    WriteTrail trail_;
    // write_row sets its id for new and edited elements alike; the steps after it read the id from
    // here and not from the request.
    EditOutcome outcome_;
};

// The modification time, and on the media tables who changed the element and when.
void ElementSaving::add_stamps_of_values() {
    set_column_value(columns_, "ModifyDate", domain::Value::date_time(request_.now), values_);
    if (stamps_writer(table_))
        set_column_value(columns_, "String20", domain::Value::text(editor_text(request_.user, request_.now)), values_);
}

CatalogResult<void> ElementSaving::find_side_tables(db::Connection& conn) {
    sides_.artists = sheet::artist_list(table_);
    if (sides_.artists) sides_.artist_table = present_sql_name(sides_.artists->table);
    sides_.events_table = present_sql_name("events");
    if (const auto segments = catalog::segments_table(table_)) {
        sides_.segment_table = present_sql_name(*segments);
        // The column list costs a query, so it is read only for a save that will write segments.
        if (!sides_.segment_table.empty() && request_.segments)
            sides_.segment_columns = NUV_TRY(db::schema::show_columns(conn, sides_.segment_table));
    }
    if (table_ == "commercials") sides_.periods_table = present_sql_name("commercials_scheduling");
    if (table_ == "songs") sides_.packet_table = present_sql_name("song_packet");
    return {};
}

// A code that another element of the same channel has is refused. The codes have no index:
// without a check made earlier every row is read; after one, only the rows added since.
CatalogResult<void> ElementSaving::check_code(db::Connection& conn) {
    const auto code = std::find_if(values_.begin(), values_.end(),
                                   [](const FieldValue& field) { return domain::equals_ascii_ci(field.name, "code"); });
    // A save that does not carry the code is not checked, so editing other fields never runs this
    // count.
    if (code == values_.end()) return {};
    db::BoundSql check{"SELECT COUNT(*) FROM " + db::quote_ident(sql_table_) + " WHERE ", {}};
    check += code_taken_condition(code->value.to_text(), request_.record_channel, request_.id.value_or(0));
    // With 500 here the count looks at rows from ID 501 on. The text and its value are appended
    // together because the values are bound in the order of the question marks.
    if (request_.code_free_up_to) {
        check.sql += " AND ID>?";
        check.values.push_back(domain::Value::integer(*request_.code_free_up_to));
    }
    const auto taken = NUV_TRY(conn.query_i64(check.sql, check.params()));
    if (taken.value_or(0) > 0) return fail(CatalogError::composed(std::string(kCodeTakenMessage)));
    return {};
}

// An automation's name must be free among the automations the session's channel sees.
CatalogResult<void> ElementSaving::check_name(db::Connection& conn) {
    if (table_ != "automation") return {};
    const auto name = std::find_if(values_.begin(), values_.end(),
                                   [](const FieldValue& field) { return domain::equals_ascii_ci(field.name, "name"); });
    if (name == values_.end()) return {};
    // The new name is trimmed and both sides are upper-cased, so " News " clashes with a saved
    // "NEWS". The element's own row is left out, or saving it under its present name would be
    // refused; a new element passes 0 instead of an ID.
    db::BoundSql check{"SELECT COUNT(*) FROM " + db::quote_ident(sql_table_) + " WHERE UPPER(Name)=UPPER(?) AND ID<>?",
                       {domain::Value::text(std::string(domain::trim_white_space(name->value.to_text()))),
                        domain::Value::integer(request_.id.value_or(0))}};
    // Needs channel_ resolved beforehand. When the selection gives no condition, the name must be
    // free in the whole table.
    if (auto condition = channel_condition(channel_, table_)) {
        check.sql += " AND ";
        check += *condition;
    }
    const auto taken = NUV_TRY(conn.query_i64(check.sql, check.params()));
    if (taken.value_or(0) > 0) return fail(CatalogError::composed("Nome già inserito"));
    return {};
}

// The element's own row. An element that is gone is refused before anything hangs on it;
// its row stays locked until the save ends, so a deletion waits for the save. With no value
// to write (a table without the modification columns) only the lists are saved.
CatalogResult<void> ElementSaving::write_row(db::Connection& conn) {
    // Columns, parameters and literals are filled in step, so the same index means the same field
    // in all three. The statement binds the parameters; the literals go only into the logged text,
    // which can then be read without them.
    const std::string quoted = db::quote_ident(sql_table_);
    std::vector<db::Param> params;
    std::vector<std::string> columns, literals;
    for (const FieldValue& field : values_) {
        params.emplace_back(field.value);
        columns.push_back(db::quote_ident(field.name));
        literals.push_back(sql_literal(field.value));
    }
    if (request_.id) {
        outcome_.id = *request_.id;
        NUV_TRY(lock_saved_row(conn, quoted, outcome_.id));
        // An UPDATE with an empty SET list is not valid SQL. The row is already locked at this
        // point, so the lists that follow are still written under the lock.
        if (values_.empty()) return {};
        std::string statement_set, logged_set;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string_view separator = i == 0 ? "" : ",";
            statement_set.append(separator).append(columns[i]).append("=?");
            logged_set.append(separator).append(columns[i]).append("=").append(literals[i]);
        }
        // The ID goes in last because its question mark, in the WHERE clause, follows those of the
        // SET list.
        params.emplace_back(outcome_.id);
        NUV_TRY(conn.execute("UPDATE " + quoted + " SET " + statement_set + " WHERE ID=?", params));
        trail_.log(request_.record_channel,
                   "Record modified : UPDATE " + quoted + " SET " + logged_set + " WHERE ID=" +
                       std::to_string(outcome_.id),
                   kModifiedLogKind);
        return {};
    }
    const std::string column_list = domain::join_all(columns, ",");
    const std::vector<std::string> placeholders(columns.size(), "?");
    NUV_TRY(conn.execute("INSERT INTO " + quoted + " (" + column_list + ") VALUES (" + domain::join_all(placeholders, ",") +
                             ")",
                         params));
    // MySQL keeps this value per connection and a later insert can replace it, so it is read right
    // after the INSERT and before the dependent rows are written.
    outcome_.id = static_cast<std::int64_t>(conn.last_insert_id());
    trail_.log(request_.record_channel,
               "Record inserted : INSERT INTO " + quoted + " (" + column_list + ") VALUES (" +
                   domain::join_all(literals, ",") + ")",
               kInsertedLogKind);
    return {};
}

// Runs after write_row, which supplies the owner's id. A list that was not sent leaves its rows
// untouched, and one whose table is absent is skipped without an error. The periods are written
// without the trail, unlike the other three lists.
CatalogResult<void> ElementSaving::write_dependent_rows(db::Connection& conn) {
    const RowsOwner owner{outcome_.id, sql_table_, request_.record_channel};
    if (request_.artists && sides_.artists && !sides_.artist_table.empty())
        NUV_TRY(write_artists(conn, owner, *sides_.artists, sides_.artist_table, *request_.artists, trail_));
    if (request_.events && !sides_.events_table.empty())
        NUV_TRY(write_events(conn, owner, sides_.events_table, *request_.events, trail_));
    if (request_.segments && !sides_.segment_table.empty()) {
        const SegmentTables tables{sides_.segment_table, sides_.segment_columns, columns_};
        NUV_TRY(write_segments(conn, owner, tables, *request_.segments, trail_, outcome_.freed_files));
    }
    if (request_.periods && !sides_.periods_table.empty())
        NUV_TRY(write_periods(conn, owner, sides_.periods_table, *request_.periods));
    return {};
}

// The pairs of the session's channel (and of the channels it sees) follow the list; a new
// song has none yet.
CatalogResult<void> ElementSaving::write_similar_songs(db::Connection& conn) {
    if (!request_.packets || sides_.packet_table.empty() || !request_.id) return {};
    // Without a channel in the selection the pairs are handled under an empty acronym.
    const std::string channel = channel_.channel ? channel_.channel->acronym : std::string();
    outcome_.kept_packets = NUV_TRY(similar_songs(conn, sides_.packet_table, sql_table_, *request_.packets, channel,
                                                  outcome_.id, ref_songs_channel(channel_.channel)));
    return {};
}

// The marker updater hears of changes of the columns its markers depend on; a new element
// has no markers yet.
CatalogResult<void> ElementSaving::write_notices(db::Connection& conn) {
    if (!request_.marker_command || !request_.id) return {};
    if (std::none_of(values_.begin(), values_.end(), [](const FieldValue& field) { return is_marker_column(field.name); }))
        return {};
    // The notice writer takes a run of subjects; this save passes a run of one, pointing at the
    // local variable for the length of the call.
    const NoticeSubject subject{table_, sql_table_, outcome_.id, request_.record_channel};
    trail_.count_notices(
        NUV_TRY(write_change_notices(conn, backend_.channels(), *request_.marker_command, {&subject, 1})));
    return {};
}

CatalogResult<EditOutcome> ElementSaving::run() {
    db::PooledConnection pooled = NUV_TRY(backend_.pool().acquire());
    columns_ = NUV_TRY(db::schema::show_columns(*pooled, sql_table_));
    values_ = NUV_TRY(check_text_lengths(columns_, request_.values));
    outcome_.table = sql_table_;
    // Has to come before the stamps are added: they would fill values_, and an edit that changes
    // nothing would still move the modification date.
    if (request_.id && values_.empty() && !carries_lists()) {
        outcome_.id = *request_.id;
        return std::move(outcome_);
    }
    add_stamps_of_values();
    channel_ = NUV_TRY(resolve_channel(backend_.channels(), request_.channel));
    NUV_TRY(find_side_tables(*pooled));

    // Both checks read outside the transaction, so a refusal returns before it is begun and before
    // any row is locked.
    NUV_TRY(check_code(*pooled));
    NUV_TRY(check_name(*pooled));
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    NUV_TRY(write_row(conn));
    trail_.stamp(sql_table_);
    if (stamps_channel(table_)) trail_.stamp_channel(sql_table_, request_.record_channel);
    NUV_TRY(write_dependent_rows(conn));
    NUV_TRY(write_similar_songs(conn));
    NUV_TRY(write_notices(conn));
    // Comes after all the writers, since they are what tells the trail which tables changed, and
    // before the commit, so that stamps and changes become visible together.
    NUV_TRY(trail_.touch_stamps(conn, request_.updater));
    NUV_TRY(transaction.commit());
    outcome_.log = trail_.take_log();
    outcome_.notices = trail_.notices();
    // outcome_ is a member, so a plain return would copy it; the move is why the object cannot be
    // run again.
    return std::move(outcome_);
}

}  // namespace

CatalogResult<EditOutcome> save_element(Backend& backend, const ElementSave& request) {
    // The table is checked before ElementSaving builds SQL names from it.
    NUV_TRY(check_table(backend.tables(), request.table));
    return ElementSaving(backend, request).run();
}

}  // namespace nuv::catalog::mysql::sheet_db

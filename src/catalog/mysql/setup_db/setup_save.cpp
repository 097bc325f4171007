/*
 * Saves one setup record, as an update when it carries an ID and as an insert otherwise. A
 * SetupSaving object checks the required fields and gathers the column values, then in one
 * transaction looks for duplicates, writes the row and records the change stamps. The steps share
 * the column list, the gathered values and the write trail, so their order matters: the columns
 * are read first, and the values must be complete before the write. An error from any checked step
 * ends the save before the commit.
 */
#include "catalog/mysql/setup_db/setup_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/column_values.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/setup/setup_checks.hpp"
#include "catalog/setup/setup_tables.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::setup_db {

namespace {

constexpr std::uint8_t kInsertLogKind = 2;
constexpr std::uint8_t kUpdateLogKind = 4;

// A refusal shown to the user as it stands.
CatalogError refused(std::string text) { return CatalogError::composed(std::move(text)); }

// The state of a single save. It serves one run: the value list only grows and the outcome is
// moved out at the end. The backend and the record are held by reference and must outlive it.
class SetupSaving {
public:
    // Members are initialised in the order they are declared, and several build on earlier ones:
    // storage_ on descriptor_, sql_table_ on storage_, quoted_table_ on sql_table_. Moving a field
    // in the class would break this chain. A table without a descriptor is stored under its own
    // name. properties_ tests the name the record gives, settings_ the storage table, so other
    // record tables stored in settings count too.
    SetupSaving(Backend& backend, const SetupRecord& record)
        : backend_(backend),
          record_(record),
          descriptor_(setup::setup_table(record.table)),
          storage_(descriptor_ ? std::string(descriptor_->name) : record.table),
          sql_table_(plain_sql_name(backend.prefix(), storage_)),
          quoted_table_(db::quote_ident(sql_table_)),
          properties_(record.table == "properties"),
          settings_(storage_ == "settings") {}

    CatalogResult<EditOutcome> run();

private:
    std::string translate(std::string_view text) const { return backend_.translate(text); }
    bool has_column(std::string_view name) const { return db::schema::find_column(columns_, name) != nullptr; }
    // For a new record the 0 makes the ID<>? conditions exclude no stored row, since
    // auto-increment IDs start at 1.
    std::int64_t id_or_0() const { return record_.id.value_or(0); }
    void add_value(std::string name, domain::Value value) { values_.push_back({std::move(name), std::move(value)}); }

    CatalogResult<void> check_required_fields() const;
    void gather_values();
    CatalogResult<void> check_setting_automation(db::Connection& conn);
    CatalogResult<void> check_duplicate_key(db::Connection& conn);
    CatalogResult<void> check_table_rules(db::Connection& conn);
    CatalogResult<std::optional<std::string>> new_channel_acronym(db::Connection& conn);
    CatalogResult<void> write(db::Connection& conn);
    CatalogResult<void> stamp_channel(db::Connection& conn);
    std::string log_set_list() const;

    Backend& backend_;
    const SetupRecord& record_;
    std::optional<setup::SetupTable> descriptor_;
    std::string storage_;       // the table that stores the record's rows
    std::string sql_table_;     // its SQL name, unquoted
    std::string quoted_table_;
    bool properties_;           // the plain properties table (a new row takes its group and channel)
    bool settings_;             // default graphics and mixes
    std::vector<db::schema::ColumnDef> columns_;
    std::vector<FieldValue> values_;  // the columns written, in the record's order
    std::int64_t group_type_ = 0;     // a property's group, stored or new
    // Collects the log text and the stamps during the save; run writes the stamps before the
    // commit and hands the log over after it.
    WriteTrail trail_;
    EditOutcome outcome_;
};

// The form checks come before the transaction, so a record refused there never opens one.
CatalogResult<EditOutcome> SetupSaving::run() {
    // The table the record names, or the shared one it is stored in.
    const std::optional<TableRef> storage = TableRef::named(storage_);
    // The error names the table the caller asked for, not the shared one behind it.
    if (!storage || !backend_.has_table(*storage)) return fail(CatalogError::unknown_table(record_.table));
    db::PooledConnection conn = NUV_TRY(backend_.pool().acquire());
    // Without the columns nothing matches and the statement, left without values, fails.
    if (auto columns = db::schema::show_columns(*conn, sql_table_)) columns_ = std::move(*columns);

    NUV_TRY(check_required_fields());
    if (auto refusal = setup::validate_setup_record(record_.table, record_.fields,
                                                    [this](std::string_view text) { return translate(text); }))
        return fail(refused(std::move(*refusal)));
    gather_values();
    NUV_TRY(check_setting_automation(*conn));

    // From here on the statements go through tx.connection(), so that the duplicate checks, the
    // row and the stamps belong to the same transaction.
    db::Transaction tx = NUV_TRY(db::Transaction::begin(*conn));
    NUV_TRY(check_duplicate_key(tx.connection()));
    NUV_TRY(check_table_rules(tx.connection()));
    NUV_TRY(write(tx.connection()));
    NUV_TRY(stamp_channel(tx.connection()));
    // touch_stamps has to follow both stamp calls, because it works from what the trail has
    // collected, and precede the commit, so that the row and its stamps become visible together.
    trail_.stamp(sql_table_);
    NUV_TRY(trail_.touch_stamps(tx.connection(), record_.updater));
    NUV_TRY(tx.commit());
    // The log leaves the trail only after the commit, so the caller gets no log of a row that was
    // not stored.
    outcome_.table = sql_table_;
    outcome_.log = trail_.take_log();
    return std::move(outcome_);
}

// The fields the form will not save empty; an automation setting's ID_Value must name a row.
CatalogResult<void> SetupSaving::check_required_fields() const {
    for (const setup::FieldDef* required : setup::required_fields(record_.table)) {
        const auto field = std::find_if(record_.fields.begin(), record_.fields.end(),
                                        [&](const auto& field) { return field.first == required->name; });
        // A field absent from the record counts as blank, just like one holding only white space.
        const bool blank =
            field == record_.fields.end() || domain::trim_white_space(field->second.to_text()).empty();
        // An ID_Value of 0 or -1 is refused like a blank one, and so is a value with no integer
        // reading, which falls back to 0.
        const bool missing = blank || (required->name == "ID_Value" && field->second.as_i64().value_or(0) < 1);
        if (missing)
            return fail(refused(
                setup::field_text(*required, [this](std::string_view text) { return translate(text); }).value_or("")));
    }
    return {};
}

// The record's fields that are columns, then what a new row takes from the session: a
// property's group and channel, a setting's channel and kind.
void SetupSaving::gather_values() {
    // A name that is no column is dropped here; in the SET list it would make the whole statement
    // fail.
    for (const auto& [name, value] : record_.fields)
        if (has_column(name)) add_value(name, value);
    // An update writes just what the record's fields name, so the session's group and channel do
    // not move a stored row.
    if (record_.id) return;
    const std::int64_t group = record_.group.value_or(0);
    if (properties_) {
        if (has_column("GroupType")) add_value("GroupType", domain::Value::integer(group));
        if (has_column("Channel")) add_value("Channel", domain::Value::text(record_.channel));
    }
    // check_table_rules compares a new setting by this same channel and group, so the key it
    // checks is the key written here.
    if (settings_) {
        if (has_column("Channel")) add_value("Channel", domain::Value::text(record_.channel));
        if (has_column("Type")) add_value("Type", domain::Value::integer(group));
    }
}

// A default graphic names an automation; it is common when that automation is.
CatalogResult<void> SetupSaving::check_setting_automation(db::Connection& conn) {
    if (!settings_ || record_.fields.empty()) return {};
    const auto field = std::find_if(record_.fields.begin(), record_.fields.end(),
                                    [](const auto& field) { return field.first == "ID_Value"; });
    if (field == record_.fields.end()) return {};
    const std::string no_automation = translate("Insert") + " " + translate("Automation");
    if (!backend_.has_table("automation")) return fail(refused(no_automation));
    db::Rows rows = NUV_TRY(conn.query("SELECT Channel FROM " + db::quote_ident(plain_sql_name(backend_.prefix(),
                                                                                                 "automation")) +
                                           " WHERE ID=?",
                                       {field->second.as_i64().value_or(0)}));
    if (!rows.next()) return fail(refused(no_automation));
    // An automation with an empty or NULL Channel gives Common 1, one with a channel such as R1
    // gives 0. The value joins values_, so this step must run before write.
    if (has_column("Common"))
        add_value("Common", domain::Value::integer(db::column_text(rows.row(), "Channel").value_or("").empty() ? 1 : 0));
    return {};
}

// No other row may hold the key column's value, letter case ignored; a property only within
// its group, and in a channel only among the channel's and the common rows.
CatalogResult<void> SetupSaving::check_duplicate_key(db::Connection& conn) {
    // An update is compared within the group its stored row has, since the record's group is used
    // for new rows alone; a row that no longer exists gives group 0.
    if (properties_ && has_column("GroupType")) {
        if (record_.id)
            group_type_ = NUV_TRY(conn.query_i64("SELECT CAST(GroupType AS SIGNED) FROM " + quoted_table_ + " WHERE ID=?",
                                                 {*record_.id}))
                              .value_or(0);
        else
            group_type_ = record_.group.value_or(0);
    }
    // Tables without a duplicate message have no single key column and pass here.
    const auto key = setup::duplicate_message(record_.table);
    if (!key) return {};
    const auto field = std::find_if(record_.fields.begin(), record_.fields.end(),
                                    [&](const auto& field) { return field.first == key->column; });
    if (field == record_.fields.end()) return {};
    const std::string value = field->second.to_text();
    // ID<>? keeps an updated row from clashing with itself. The placeholders bind by position, so
    // the parameters below are appended in step with the conditions. For a new property of group 3
    // in channel R1 the tail becomes ID<>0 AND GroupType=3 AND (Channel='' OR Channel='R1').
    std::string sql = "SELECT COUNT(*) FROM " + quoted_table_ + " WHERE UPPER(" + db::quote_ident(key->column) +
                      ")=UPPER(?) AND ID<>?";
    std::vector<db::Param> params = {value, id_or_0()};
    if (properties_ && has_column("GroupType")) {
        sql += " AND GroupType=?";
        params.emplace_back(group_type_);
    }
    // Without a channel in the record this condition is left out, so a common property clashes
    // with an equal one of its group in any channel.
    if (properties_ && has_column("Channel") && !record_.channel.empty()) {
        sql += " AND (Channel='' OR Channel=?)";
        params.emplace_back(record_.channel);
    }
    if (NUV_TRY(conn.query_i64(sql, params)).value_or(0) > 0) return fail(refused(translate(key->message)));
    return {};
}

// The tables whose rows are told apart by several columns: colour rules, user rights and
// default settings.
CatalogResult<void> SetupSaving::check_table_rules(db::Connection& conn) {
    const std::string table_name = setup::record_text(record_.fields, "TableName");
    const std::string group_name = setup::record_text(record_.fields, "GroupName");
    const std::string category = setup::record_text(record_.fields, "Category");
    std::optional<std::int64_t> count;
    if (storage_ == "colors") {
        std::string sql = "SELECT COUNT(*) FROM " + quoted_table_ +
                          " WHERE ID<>? AND TableName=? AND GroupName=? AND Channel=?";
        const std::string channel = setup::record_text(record_.fields, "Channel");
        std::vector<db::Param> params = {id_or_0(), table_name, group_name, channel};
        // A note's colour does not depend on a category.
        if (table_name != "NOTE_NOTE") {
            // Category is the last condition as well as the last parameter; the two must stay
            // paired.
            sql += " AND Category=?";
            params.emplace_back(category);
        }
        count = NUV_TRY(conn.query_i64(sql, params));
    } else if (storage_ == "userrights") {
        const std::string user = setup::record_text(record_.fields, "User");
        const std::string operation = setup::record_text(record_.fields, "Operation");
        const std::string channel = setup::record_text(record_.fields, "Channel");
        // IFNULL treats NULL and empty as one channel, so a right stored with a NULL channel
        // clashes with a new one whose channel is empty. This branch has its own message and
        // returns without setting count.
        if (NUV_TRY(conn.query_i64("SELECT COUNT(*) FROM " + quoted_table_ +
                                       " WHERE ID<>? AND User=? AND Operation=? AND IFNULL(Channel,'')=?",
                                   {id_or_0(), user, operation, channel}))
                .value_or(0) > 0)
            return fail(refused(translate("Rights already inserted")));
        return {};
    } else if (settings_) {
        std::string channel = record_.channel;
        std::int64_t type = record_.group.value_or(0);
        // A stored setting keeps its channel and type on an update, so these are read from its row
        // rather than from the record. If the row is gone, the comparison uses an empty channel
        // and type 0.
        if (record_.id) {
            db::Rows rows = NUV_TRY(conn.query(
                "SELECT Channel, CAST(Type AS SIGNED) AS Type FROM " + quoted_table_ + " WHERE ID=?", {*record_.id}));
            channel.clear();
            type = 0;
            if (rows.next()) {
                channel = db::column_text(rows.row(), "Channel").value_or("");
                type = db::column_i64(rows.row(), "Type");
            }
        }
        count = NUV_TRY(conn.query_i64("SELECT COUNT(*) FROM " + quoted_table_ +
                                           " WHERE ID<>? AND Channel=? AND TableName=? AND GroupName=? AND Category=? "
                                           "AND Type=?",
                                       {id_or_0(), channel, table_name, group_name, category, type}));
    }
    // For tables with no rule above, count was never set and reads as 0, so they pass.
    if (count.value_or(0) > 0) return fail(refused(translate("Element already inserted")));
    return {};
}

// A new channel's acronym, read under lock so that two new channels saved at once do not
// take the same one.
CatalogResult<std::optional<std::string>> SetupSaving::new_channel_acronym(db::Connection& conn) {
    // No value tells write to leave the Acronym column out: other tables, existing channels and a
    // table lacking the column need none.
    if (storage_ != "channel" || record_.id || !has_column("Acronym")) return std::optional<std::string>();
    // The row locks last until the transaction ends, so this read must stay in the same
    // transaction as the INSERT that uses its result.
    db::Rows rows =
        NUV_TRY(conn.query("SELECT IFNULL(Acronym,'') AS Acronym FROM " + quoted_table_ + " ORDER BY Acronym FOR UPDATE"));
    std::vector<std::string> acronyms;
    for (db::Row row : rows) acronyms.push_back(db::column_text(row, "Acronym").value_or(""));
    return std::optional(setup::next_channel_acronym(acronyms));
}

// The values are bound; the log shows the same statement with literals.
CatalogResult<void> SetupSaving::write(db::Connection& conn) {
    std::string set_list;
    std::vector<db::Param> params;
    // Column names cannot be bound, so they are quoted into the text, while the values travel as
    // parameters in the same order.
    for (const FieldValue& value : values_) {
        if (!set_list.empty()) set_list += ',';
        set_list += db::quote_ident(value.name) + "=?";
        params.emplace_back(value.value);
    }
    const auto acronym = NUV_TRY(new_channel_acronym(conn));
    if (acronym) {
        set_list += ",`Acronym`=?";
        params.emplace_back(*acronym);
    }
    std::string log;
    if (record_.id) {
        // An error from this call ends the save before the UPDATE is sent.
        NUV_TRY(lock_saved_row(conn, quoted_table_, *record_.id));
        // The ID is bound last because WHERE ID=? follows the whole SET list.
        params.emplace_back(*record_.id);
        NUV_TRY(conn.execute("UPDATE " + quoted_table_ + " SET " + set_list + " WHERE ID=?", params));
        outcome_.id = *record_.id;
        log = "Record modified : UPDATE " + quoted_table_ + " SET " + log_set_list() + " WHERE ID=" +
              std::to_string(*record_.id);
        trail_.log(record_.channel, std::move(log), kUpdateLogKind);
    } else {
        NUV_TRY(conn.execute("INSERT INTO " + quoted_table_ + " SET " + set_list, params));
        // The server keeps this ID per connection, so it is read right after the INSERT, before a
        // later insert on the connection could replace it. stamp_channel finds the new row through
        // it.
        outcome_.id = static_cast<std::int64_t>(conn.last_insert_id());
        log = "Record inserted : INSERT INTO " + quoted_table_ + " SET " + log_set_list() + " (ID " +
              std::to_string(outcome_.id) + ")";
        trail_.log(record_.channel, std::move(log), kInsertLogKind);
    }
    return {};
}

// Properties and colour rules of a channel stamp that channel's rows too.
CatalogResult<void> SetupSaving::stamp_channel(db::Connection& conn) {
    if ((properties_ || storage_ == "colors") && has_column("Channel")) {
        // The channel is read back from the saved row because an update need not carry it. This
        // relies on write having set outcome_.id. A common row, whose Channel is empty, adds no
        // channel stamp.
        db::Rows rows = NUV_TRY(conn.query("SELECT Channel FROM " + quoted_table_ + " WHERE ID=?", {outcome_.id}));
        const std::string channel = rows.next() ? db::column_text(rows.row(), "Channel").value_or("") : std::string();
        if (!channel.empty()) trail_.stamp_channel(sql_table_, channel);
    }
    return {};
}

// What the log shows of the values: literals, and no user's password.
std::string SetupSaving::log_set_list() const {
    std::string list;
    for (const FieldValue& value : values_) {
        if (!list.empty()) list += ',';
        list += db::quote_ident(value.name) + "=";
        // MySQL column names ignore letter case, so the test does too: a field named Pwd is masked
        // like pwd. Only the log text is masked; write binds the real value.
        list += storage_ == "users" && domain::equals_ascii_ci(value.name, "pwd") ? "'***'" : sql_literal(value.value);
    }
    return list;
}

}  // namespace

// Builds a fresh object for the call, so nothing carries over from one save to the next, and the
// record need only live until the call returns.
CatalogResult<EditOutcome> save_setup_record(Backend& backend, const SetupRecord& record) {
    return SetupSaving(backend, record).run();
}

}  // namespace nuv::catalog::mysql::setup_db

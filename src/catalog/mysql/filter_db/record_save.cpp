/*
 * Saves a rule or a filter through one shared path. prepare_save turns the record into column and
 * value pairs without running a statement, and RecordWriting then executes them in one
 * transaction: the description check, the head row, the detail rows, the change stamps and the
 * commit. The order is fixed, since the details need the head's id, which for a new record exists
 * only after its INSERT. Any failing step returns before the commit, and the outcome with its log
 * is built only after it.
 */
#include "catalog/mysql/filter_db/record_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/column_values.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/filter_db/filter_sql.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/transaction.hpp"

#include <fmt/format.h>

#include <span>

namespace nuv::catalog::mysql::filter_db {

namespace {

using domain::Value;
using Pairs = PreparedSave::Pairs;

constexpr std::uint8_t kInsertedLogKind = 2;
constexpr std::uint8_t kModifiedLogKind = 4;

// The prefix goes unused here; the parameter gives both overloads one signature, so that prepare
// can call either by the record's type.
Pairs head_pairs(const Rule& rule, std::string_view) {
    return {{"Channel", Value::text(rule.channel)},
            {"Description", Value::text(rule.description)},
            {"From", Value::text(rule.from)},
            {"Important", Value::boolean(rule.important)}};
}

Pairs head_pairs(const Filter& filter, std::string_view prefix) {
    return {{"Channel", Value::text(filter.channel)},
            {"Description", Value::text(filter.description)},
            {"Table_Element", Value::text(fmt::format("{}_{}", prefix, filter.table_element))},
            {"Position", Value::integer(filter.position)},
            {"RulesList", Value::text(db::join_ids(filter.rules))},
            {"ShufflePerc", Value::integer(filter.shuffle_perc)}};
}

// The key column is absent on purpose: write_details appends it once the head's id is known. The
// names must match those read_rule looks up, or a saved value would not be read back.
Pairs detail_pairs(const RuleDetail& detail) {
    return {{"RuleType", Value::integer(detail.rule_type)},
            {"Fieldname", Value::text(detail.fieldname)},
            {"Value", Value::text(detail.value)},
            {"ValueUndefined", Value::boolean(detail.undefined)},
            {"ValueMin", Value::integer(detail.value_min)},
            {"ValueMax", Value::integer(detail.value_max)},
            {"Distance", Value::integer(detail.distance)},
            {"MaxNumber", Value::integer(detail.max_number)},
            {"DistanceType", Value::integer(detail.distance_type)},
            {"SelectionMode", Value::integer(detail.selection_mode)},
            {"MaxDays", Value::integer(detail.max_days)},
            {"ApplyTo", Value::integer(detail.apply_to)}};
}

// As for a rule's detail, IDFilter is added later; load_filter reads these four columns back by
// the same names.
Pairs detail_pairs(const FilterDetail& detail) {
    return {{"Element", Value::text(detail.element)},
            {"ValueFrom", Value::text(detail.value_from)},
            {"ValueTo", Value::text(detail.value_to)},
            {"Exclude", Value::boolean(detail.exclude)}};
}

// The SET list that runs ("`Column`=?" each, the values bound) and the one the log shows,
// with the values written as literals.
struct SetLists {
    std::string bound;
    std::string logged;
    std::vector<db::Param> params;
};

// One pass fills both lists, so the parameters stand in the order of the placeholders. Position 3
// and Important true give `Position`=?,`Important`=? with two parameters; a caller that adds "
// WHERE ID=?" must append the id after them.
SetLists set_lists(const Pairs& pairs) {
    std::vector<std::pair<std::string, std::string>> placeholders, literals;
    SetLists lists;
    for (const auto& [column, value] : pairs) {
        placeholders.emplace_back(column, "?");
        literals.emplace_back(column, sql_literal(value));
        lists.params.emplace_back(value);
    }
    lists.bound = set_list(placeholders);
    lists.logged = set_list(literals);
    return lists;
}

// One object serves one save: write_head sets the id that write_details uses, and the trail
// gathers log lines and stamps along the way. The backend and the prepared save are held by
// reference and must outlive run.
class RecordWriting {
public:
    RecordWriting(Backend& backend, const PreparedSave& save, std::optional<std::int64_t> id)
        : backend_(backend),
          save_(save),
          id_(id),
          head_(db::quote_ident(save.head_table)),
          detail_(db::quote_ident(save.detail_table)) {}

    CatalogResult<EditOutcome> run(std::string_view computer);

private:
    CatalogResult<void> check_description(db::Connection& conn);
    CatalogResult<void> write_head(db::Connection& conn);
    CatalogResult<void> write_details(db::Connection& conn);

    Backend& backend_;
    const PreparedSave& save_;
    // Empty for a new record; this alone decides between INSERT and UPDATE.
    std::optional<std::int64_t> id_;
    const std::string head_;    // quoted
    const std::string detail_;  // quoted
    // Stays 0 until write_head sets it, to the given id or to the one the INSERT made.
    std::int64_t saved_id_ = 0;
    WriteTrail trail_;
};

// Inside the transaction and as a locking read, so that two saves of one description (ours
// and the desktop program's) cannot both pass the check: the second waits for the first.
CatalogResult<void> RecordWriting::check_description(db::Connection& conn) {
    // A record does not collide with itself: saving id 7 again as "News" leaves row 7 out of the
    // count, while a new record called "NEWS" in that channel counts it and is refused. A new
    // record compares against id 0, a value AUTO_INCREMENT does not hand out by itself.
    const auto taken = NUV_TRY(conn.query_i64(
        "SELECT COUNT(*) FROM " + head_ + " WHERE Channel=? AND UPPER(Description)=UPPER(?) AND ID<>? FOR UPDATE",
        {save_.channel, save_.description, id_.value_or(0)}));
    if (taken.value_or(0) > 0) return fail(CatalogError::composed("Descrizione già inserita"));
    return {};
}

// A record saved again must still be there; its row stays locked until the save ends, so
// that another program's deletion waits for it.
CatalogResult<void> RecordWriting::write_head(db::Connection& conn) {
    SetLists set = set_lists(save_.head);
    if (id_) {
        saved_id_ = *id_;
        // Locking comes first because an UPDATE by id that matches no row is no error in SQL;
        // without this step a deleted record would seem saved.
        NUV_TRY(lock_saved_row(conn, head_, saved_id_));
        // Last parameter, for the '?' of the WHERE that follows the SET list.
        set.params.emplace_back(saved_id_);
        NUV_TRY(conn.execute("UPDATE " + head_ + " SET " + set.bound + " WHERE ID=?", set.params));
        // The log text uses the literal list, since the executed statement shows only question
        // marks.
        trail_.log(save_.channel,
                   fmt::format("Record modified : UPDATE {} SET {} WHERE ID={}", head_, set.logged, saved_id_),
                   kModifiedLogKind);
        return {};
    }
    NUV_TRY(conn.execute("INSERT INTO " + head_ + " SET " + set.bound, set.params));
    // Must be read before write_details: an INSERT of a detail row on this connection would
    // replace the value.
    saved_id_ = static_cast<std::int64_t>(conn.last_insert_id());
    trail_.log(save_.channel, fmt::format("Record inserted : INSERT INTO {} SET {}", head_, set.logged),
               kInsertedLogKind);
    return {};
}

// The existing detail rows are read with a lock: a row that another program removed before
// is not among them (the detail gets a new row instead of an UPDATE that changes nothing),
// and one it would remove now waits for the save.
CatalogResult<void> RecordWriting::write_details(db::Connection& conn) {
    // Ids of the rows now stored under the head, ascending. The order decides which row each
    // detail reuses and which rows are surplus.
    std::vector<std::int64_t> existing;
    {
        const std::string statement = fmt::format("SELECT CAST(ID AS SIGNED) AS ID FROM {} WHERE {}=? ORDER BY ID FOR UPDATE",
                                                  detail_, db::quote_ident(save_.key_column));
        db::Rows rows = NUV_TRY(conn.query(statement, {saved_id_}));
        // ID is the only column selected, hence position 0. The ids are copied out so that the
        // result can end with the block, before the connection runs the writes below.
        for (db::Row row : rows) existing.push_back(db::column_i64(row, db::ColumnRef(0)));
    }
    // Details are matched by position, not by content. With stored rows 11, 12 and 15, two details
    // update 11 and 12 and leave 15 to be deleted; four details update all three and insert one.
    for (std::size_t i = 0; i < save_.details.size(); ++i) {
        // A copy, because the prepared save is const and the head's id has to be added to each
        // detail.
        Pairs pairs = save_.details[i];
        pairs.emplace_back(save_.key_column, Value::integer(saved_id_));
        SetLists set = set_lists(pairs);
        if (i < existing.size()) {
            set.params.emplace_back(existing[i]);
            NUV_TRY(conn.execute("UPDATE " + detail_ + " SET " + set.bound + " WHERE ID=?", set.params));
        } else {
            NUV_TRY(conn.execute("INSERT INTO " + detail_ + " SET " + set.bound, set.params));
        }
    }
    // Beyond skipping a needless DELETE, the test keeps the span valid: with more details than
    // rows, the start would lie past the end of existing.
    if (existing.size() > save_.details.size()) {
        const std::span<const std::int64_t> surplus(existing.begin() + static_cast<std::ptrdiff_t>(save_.details.size()),
                                                    existing.end());
        NUV_TRY(conn.execute("DELETE FROM " + detail_ + " WHERE " + db::ids_in_condition("ID", surplus)));
    }
    return {};
}

CatalogResult<EditOutcome> RecordWriting::run(std::string_view computer) {
    // Declared before the transaction, so the connection is given up only after the transaction
    // object has ended.
    db::PooledConnection pooled = NUV_TRY(backend_.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    NUV_TRY(check_description(conn));
    NUV_TRY(write_head(conn));
    NUV_TRY(write_details(conn));
    // Both tables are stamped on every save, even when the record has no details and no detail row
    // changed.
    trail_.stamp_channel(save_.detail_table, save_.channel);
    trail_.stamp(save_.detail_table);
    trail_.stamp_channel(save_.head_table, save_.channel);
    trail_.stamp(save_.head_table);
    // Runs inside the transaction, so the stamps become visible together with the rows they
    // announce, and a failure here stops the save as well.
    NUV_TRY(trail_.touch_stamps(conn, computer));
    NUV_TRY(transaction.commit());
    EditOutcome outcome;
    outcome.table = save_.head_table;
    outcome.id = saved_id_;
    outcome.log = trail_.take_log();
    return outcome;
}

// Shared by both record kinds; the overloads of head_pairs and detail_pairs supply what differs
// between them.
template <class Record>
CatalogResult<PreparedSave> prepare(const Backend& backend, const Record& record, TableRef base, TableRef detail_base,
                                    std::string key_column) {
    // Both tables are required even for a record without details, and the error names the head
    // table whichever of the two is missing.
    if (!backend.has_table(base) || !backend.has_table(detail_base)) return fail(CatalogError::unknown_table(base.name()));
    PreparedSave save;
    // Kept unquoted because the stamps and the outcome use the plain name; RecordWriting quotes
    // its own copies.
    save.head_table = plain_sql_name(backend.prefix(), base.name());
    save.detail_table = plain_sql_name(backend.prefix(), detail_base.name());
    save.base = base.name();
    save.key_column = std::move(key_column);
    save.channel = record.channel;
    save.description = record.description;
    save.head = head_pairs(record, backend.prefix());
    for (const auto& detail : record.details) save.details.push_back(detail_pairs(detail));
    return save;
}

}  // namespace

CatalogResult<PreparedSave> prepare_save(const Backend& backend, const RuleOrFilter& record) {
    if (const Rule* rule = std::get_if<Rule>(&record)) return prepare(backend, *rule, "rules", "rules_detail", "IDRules");
    // std::get throws for any alternative but Filter, so a further record kind needs its own
    // branch ahead of this line.
    return prepare(backend, std::get<Filter>(record), "filters", "filters_detail", "IDFilter");
}

CatalogResult<EditOutcome> write_rule_or_filter(Backend& backend, std::optional<std::int64_t> id,
                                                const PreparedSave& save, std::string_view computer) {
    return RecordWriting(backend, save, id).run(computer);
}

CatalogResult<EditOutcome> save_rule_or_filter_body(Backend& backend, std::optional<std::int64_t> id,
                                                    const RuleOrFilter& record, std::string_view computer) {
    // A missing table ends the save here, before a connection is taken. The local also keeps the
    // prepared save alive while RecordWriting refers to it.
    const PreparedSave save = NUV_TRY(prepare_save(backend, record));
    return write_rule_or_filter(backend, id, save, computer);
}

}  // namespace nuv::catalog::mysql::filter_db

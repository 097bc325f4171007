/*
 * Stores a clock's head and the users' rights on it. The name is checked first; then the head, the
 * rights and the change stamps are written in one transaction, so that they become visible
 * together. The head goes before the rights because a new clock gets its id only from the insert.
 * An id of 0 in the head means a new clock, any other an existing one.
 */
#include "catalog/mysql/clock_db/clock_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/saved_row.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"

#include <string>

namespace nuv::catalog::mysql::clock_db {

namespace {

// Holds what one save needs, with the table names and the rules text worked out once. It refers to
// the caller's head, rights and time without copying them, so it must not outlive the call to
// save_clock.
class ClockSaving {
public:
    ClockSaving(Backend& backend, const ClockRecord& head, std::span<const UserClockRight> rights,
                const domain::DateTime& now)
        : head_(head),
          rights_(rights),
          now_(now),
          list_(plain_sql_name(backend.prefix(), "clock_list")),
          rights_table_(backend.has_table("user_clock_rights")
                            ? plain_sql_name(backend.prefix(), "user_clock_rights")
                            : std::string()),
          rules_(db::join_ids(head.rules)) {}

    CatalogResult<void> check_name(db::Connection& conn) const;
    CatalogResult<std::int64_t> write_head(db::Connection& conn) const;
    CatalogResult<void> write_rights(db::Connection& conn, std::int64_t clock) const;
    const std::string& list() const { return list_; }

private:
    const ClockRecord& head_;
    const std::span<const UserClockRight> rights_;
    const domain::DateTime& now_;
    const std::string list_;          // SQL names, unquoted
    const std::string rights_table_;  // empty when the database has none
    // The rule ids joined into one text, the form read_clock_row parses back.
    const std::string rules_;
};

// Another clock of the same channel with the name in any letter case; the common clocks are
// checked among themselves.
CatalogResult<void> ClockSaving::check_name(db::Connection& conn) const {
    // The clock's own row is excluded, so clock 12 can go from "Morning" to "MORNING" if no other
    // clock of the channel has that name. For a new clock the id is 0 and every stored clock of
    // the channel counts.
    const auto taken = NUV_TRY(conn.query_i64("SELECT COUNT(*) FROM " + db::quote_ident(list_) +
                                                  " WHERE UPPER(Name)=UPPER(?) AND Channel=? AND ID<>?",
                                              {head_.name, head_.channel, head_.id}));
    if (taken.value_or(0) > 0) return fail(CatalogError::composed("Nome già inserito"));
    return {};
}

// An existing clock keeps its channel and creation date; a new one takes its creation date,
// or the time of the save.
CatalogResult<std::int64_t> ClockSaving::write_head(db::Connection& conn) const {
    const std::string quoted = db::quote_ident(list_);
    if (head_.id != 0) {
        // An UPDATE that matches no row is no error in SQL. Without the lock first, saving a
        // deleted clock would pass unnoticed and go on to write rights for it.
        NUV_TRY(lock_saved_row(conn, quoted, head_.id));
        NUV_TRY(conn.execute("UPDATE " + quoted +
                                 " SET Duration=?,Name=?,ReplaceName=?,IDAutomation=?,Note=?,RulesList=?,ModifyDate=? "
                                 "WHERE ID=?",
                             {head_.duration, head_.name, head_.replace_name, head_.id_automation, head_.note, rules_,
                              now_, head_.id}));
        return head_.id;
    }
    // Without a creation date in the head, both dates get the same time of saving.
    NUV_TRY(conn.execute("INSERT INTO " + quoted +
                             " (Channel,Duration,Name,ReplaceName,IDAutomation,Note,RulesList,CreationDate,ModifyDate) "
                             "VALUES (?,?,?,?,?,?,?,?,?)",
                         {head_.channel, head_.duration, head_.name, head_.replace_name, head_.id_automation,
                          head_.note, rules_, head_.creation_date.value_or(now_), now_}));
    // Read before any right is inserted, since MySQL keeps this value per connection and a later
    // insert may change it.
    return static_cast<std::int64_t>(conn.last_insert_id());
}

// Each right updated where its row exists (also when the flag stays), added otherwise;
// the rows of users not given stay as they are.
CatalogResult<void> ClockSaving::write_rights(db::Connection& conn, std::int64_t clock) const {
    // A database without the rights table still saves the head; the rights given are then dropped
    // without an error.
    if (rights_table_.empty()) return {};
    const std::string quoted = db::quote_ident(rights_table_);
    for (const UserClockRight& right : rights_) {
        // MySQL by default counts the rows changed, not the rows matched. If user 4 already has
        // the flag 1 and is saved with 1, this gives 0, the count below gives 1, and no second row
        // is added. A user listed twice ends with the last flag, as the second pass finds the row
        // of the first.
        if (NUV_TRY(conn.execute("UPDATE " + quoted + " SET EditScheduler=? WHERE UserID=? AND ClockID=?",
                                 {right.may_edit, right.user_id, clock})) > 0)
            continue;
        // No row changed: the row may be there with the same flag.
        const auto rows = NUV_TRY(
            conn.query_i64("SELECT COUNT(*) FROM " + quoted + " WHERE UserID=? AND ClockID=?", {right.user_id, clock}));
        if (rows.value_or(0) != 0) continue;
        NUV_TRY(conn.execute("INSERT INTO " + quoted + " (UserID,ClockID,EditScheduler) VALUES (?,?,?)",
                             {right.user_id, clock, right.may_edit}));
    }
    return {};
}

}  // namespace

CatalogResult<std::int64_t> save_clock(Backend& backend, const ClockRecord& head, std::string_view update_name,
                                       std::span<const UserClockRight> rights, const domain::DateTime& now) {
    // Unlike the reads, which answer with nothing, a save without the table is an error.
    if (!backend.has_table("clock_list"))
        return fail(CatalogError::unknown_table("clock_list"));
    const ClockSaving saving(backend, head, rights, now);
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    // A taken name is refused before a transaction is opened.
    NUV_TRY(saving.check_name(*pooled));
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    const std::int64_t id = NUV_TRY(saving.write_head(conn));
    NUV_TRY(saving.write_rights(conn, id));
    // The stamps are touched inside the transaction, so they are not committed without the change
    // they announce.
    WriteTrail trail;
    trail.stamp_channel(saving.list(), head.channel);
    trail.stamp(saving.list());
    NUV_TRY(trail.touch_stamps(conn, update_name));
    // Comes last: any failure above returns before it, and nothing has been committed by then.
    NUV_TRY(transaction.commit());
    return id;
}

}  // namespace nuv::catalog::mysql::clock_db

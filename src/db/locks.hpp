#pragma once
// Record locks: while a user edits an element, a row of table_record_lock names the holder,
// so that the other programs sharing the database (and other users of this server) open the
// element read-only. Mutual exclusion rests on the table's unique key over
// (TABLE_NAME, ID_ELEMENT). Table names are written lower-cased and holder names upper-cased.
// An installation without the lock table locks nothing: every lock is granted.

#include "db/db_error.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nuv::db {

class Connection;
class Pool;

struct LockAcquired {
    friend bool operator==(const LockAcquired&, const LockAcquired&) = default;
};
struct LockHeldBy {
    std::string lock_name;  // as stored; empty when the other lock vanished meanwhile
    friend bool operator==(const LockHeldBy&, const LockHeldBy&) = default;
};
// Taken, or held by someone (also by the same name: telling a lock of one's own from
// another holder's is the caller's business).
using LockOutcome = std::variant<LockAcquired, LockHeldBy>;

namespace locks {

inline constexpr std::string_view kTable = "table_record_lock";

// Each on the caller's connection, so that a check or a lock can belong to its transaction,
// or on a connection of the pool.
//
// A held lock is found by the refused insert; when its row is gone by the time the holder is
// read, the insert is tried once more, so that a lock released in between is taken instead
// of being reported as held by nobody (LockHeldBy with an empty name only when the second
// insert meets the same).
DbResult<LockOutcome> lock(Connection& conn, std::string_view table, std::int64_t id, std::string_view lock_name);
DbResult<LockOutcome> lock(Pool& pool, std::string_view table, std::int64_t id, std::string_view lock_name);

// Removes the element's lock when the named holder has it: a lock of any other holder stays.
DbResult<void> unlock(Connection& conn, std::string_view table, std::int64_t id, std::string_view lock_name);
DbResult<void> unlock(Pool& pool, std::string_view table, std::int64_t id, std::string_view lock_name);

// The same for many elements of one table, in one statement.
DbResult<void> unlock_many(Connection& conn, std::string_view table, std::span<const std::int64_t> ids,
                           std::string_view lock_name);
DbResult<void> unlock_many(Pool& pool, std::string_view table, std::span<const std::int64_t> ids,
                           std::string_view lock_name);

// Removes every lock of the holder.
DbResult<void> unlock_all(Connection& conn, std::string_view lock_name);
DbResult<void> unlock_all(Pool& pool, std::string_view lock_name);

// Whether a holder other than the named one has the element.
DbResult<bool> locked_by_other(Connection& conn, std::string_view table, std::int64_t id,
                               std::string_view lock_name);
DbResult<bool> locked_by_other(Pool& pool, std::string_view table, std::int64_t id, std::string_view lock_name);

// The ids among `ids` that a holder other than the named one has locked, each once, in no
// particular order; one statement whatever the number of ids. The lock rows are read with
// share locks: inside a transaction, a lock of one of these elements that someone else tries
// to take waits until the transaction ends.
DbResult<std::vector<std::int64_t>> locked_by_others(Connection& conn, std::string_view table,
                                                     std::span<const std::int64_t> ids, std::string_view lock_name);

}  // namespace locks
}  // namespace nuv::db

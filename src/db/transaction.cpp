#include "db/transaction.hpp"

namespace nuv::db {

namespace {

// Nothing to report to: a connection whose rollback fails is closed by its pool, and the
// server discards the transaction with it.
void rollback(Connection& conn) {
    if (!conn.execute_text("ROLLBACK")) conn.mark_broken();
}

}  // namespace

DbResult<Transaction> Transaction::begin(Connection& conn) {
    NUV_TRY(conn.execute_text("START TRANSACTION"));
    return Transaction(conn);
}

Transaction::~Transaction() {
    if (!conn_) return;
    rollback(*conn_);
}

DbResult<void> Transaction::commit() {
    Connection* conn = conn_;
    conn_ = nullptr;
    if (auto done = conn->execute_text("COMMIT"); !done) {
        rollback(*conn);
        return done;
    }
    return {};
}

}  // namespace nuv::db

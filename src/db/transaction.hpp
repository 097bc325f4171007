#pragma once
// A transaction on one connection: everything run on that connection between begin and
// commit is written together or not at all. Dropped without commit, it rolls back, so an
// early return through NUV_TRY leaves nothing half-written.

#include "db/connection.hpp"
#include "db/db_error.hpp"

namespace nuv::db {

class Transaction {
public:
    static DbResult<Transaction> begin(Connection& conn);

    Transaction(Transaction&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    // The connection the transaction runs on: pass it to every statement that belongs to it.
    Connection& connection() { return *conn_; }

    DbResult<void> commit();

private:
    explicit Transaction(Connection& conn) : conn_(&conn) {}
    Connection* conn_;  // null once committed or rolled back
};

}  // namespace nuv::db

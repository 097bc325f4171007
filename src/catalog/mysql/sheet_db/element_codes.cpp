/*
 * Hands out new element codes, and reads and sets the last code of the shared sequence.
 * next_code_by_max stands apart: it looks at one table and takes no lock. next_free_code and
 * store_last_code follow one path: take_lock, then a lambda that reads and writes the single
 * "lastcode" row, then unlocked_after, which removes the lock whether or not the lambda succeeded.
 * The connection-level functions get the parameters table's name unquoted and quote it themselves;
 * last_code and set_last_code build that name from the backend's prefix.
 */
#include "catalog/mysql/sheet_db/element_codes.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/sheet/code_steps.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "db/locks.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <set>
#include <thread>
#include <variant>
#include <vector>

namespace nuv::catalog::mysql::sheet_db {

// Chosen by trait, so a table given CodeSequence in the traits joins the sequence with no change
// here. CodeSequence wants SQL names of tables that are present, so the caller still has to
// convert these references.
std::vector<TableRef> code_tables() {
    std::vector<TableRef> tables;
    for (const TableTraits& row : all_table_traits())
        if (row.has(TableTrait::CodeSequence)) tables.push_back(TableRef::of(row));
    return tables;
}

// ID<>? leaves out the element itself, so saving it with its own code unchanged is no clash. The
// values are bound in the order of the question marks: code, channel, ID.
db::BoundSql code_taken_condition(std::string_view code, std::string_view channel, std::int64_t id) {
    return {"code=? AND channel=? AND ID<>?",
            {domain::Value::text(std::string(domain::trim_white_space(code))), domain::Value::text(std::string(channel)),
             domain::Value::integer(id)}};
}

namespace {

// Starts with a space because it is appended directly to a table name or to "value=?". It must
// match the Code and Tablename that write_last_code inserts, or an inserted row would not be found
// again.
constexpr std::string_view kWhereLastCode = " WHERE tablename='' AND code='lastcode'";

// Takes the sequence's lock, trying again while the wait lasts; false when it never came.
db::DbResult<bool> take_lock(db::Connection& conn, std::string_view computer, LockWait wait) {
    // The lock is tried before the time is checked, so a limit of zero still makes one attempt.
    // With the default 1000 ms and 50 ms there are at most 21 tries. A database error ends the
    // wait at once.
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const db::LockOutcome outcome = NUV_TRY(db::locks::lock(conn, kLastCodeKey, 1, computer));
        if (std::holds_alternative<db::LockAcquired>(outcome)) return true;
        if (std::chrono::steady_clock::now() - started >= wait.limit) return false;
        std::this_thread::sleep_for(wait.pause);
    }
}

// The work done under the lock, then the lock's removal, whose failure counts first.
template <class T>
db::DbResult<T> unlocked_after(db::Connection& conn, std::string_view computer, db::DbResult<T> work) {
    // The work has already run when this is called, and a failure in it arrives as a value, so the
    // lock is removed in that case too.
    NUV_TRY(db::locks::unlock(conn, kLastCodeKey, 1, computer));
    return work;
}

// Tells a missing row from a row whose value is empty or NULL: the first needs an INSERT, the
// second an UPDATE.
struct LastCode {
    bool stored = false;
    std::string value;
};

db::DbResult<LastCode> read_row(db::Connection& conn, const std::string& parameters) {
    db::Rows rows = NUV_TRY(conn.query("SELECT value FROM " + parameters + std::string(kWhereLastCode)));
    if (!rows.next()) return LastCode{};
    return LastCode{true, db::column_text(rows.row(), db::ColumnRef(0)).value_or("")};
}

// The codes at or after the last one, by number for a decimal sequence and as MySQL orders
// texts otherwise. A table that cannot be read adds none.
std::set<std::string> used_codes(db::Connection& conn, const CodeSequence& sequence, const std::string& last) {
    // Rows equal to the last code are read too, which does no harm: first_free steps on before it
    // looks. The decimal bound is written into the SQL as an integer, the text bound is passed as
    // a parameter.
    const bool numeric = sequence.mode == 1;
    const std::string condition =
        numeric ? " WHERE (code+0)>=" + std::to_string(db::vbcompat::truncated_val(last)) : " WHERE code>=?";
    std::set<std::string> used;
    for (const std::string& table : sequence.code_tables) {
        auto rows = numeric ? conn.query("SELECT code FROM " + db::quote_ident(table) + condition)
                            : conn.query("SELECT code FROM " + db::quote_ident(table) + condition, {last});
        if (!rows) continue;
        for (db::Row row : *rows) {
            const db::Cell cell = row.cell(0);
            if (!cell.is_empty()) used.insert(db::cell_text(cell).value_or(""));
        }
    }
    return used;
}

// The first code after the last one that no table uses; none when a decimal sequence has
// no next number.
std::optional<std::string> first_free(const CodeSequence& sequence, std::string code, const std::set<std::string>& used) {
    // Steps before testing, so the last code itself is not handed out again. Decimal with width 2,
    // last "41" and used {"42","43"}: 42 and 43 are taken, 44 is returned. Padding comes before
    // the lookup because the set compares whole texts.
    do {
        if (sequence.mode == 1) {
            auto next = sheet::numeric_increment(code);
            if (!next) return std::nullopt;
            code = std::move(*next);
        } else {
            code = sheet::base36_increment(code);
        }
        code = sheet::pad_code(std::move(code), sequence.chars);
    } while (used.contains(code));
    return code;
}

db::DbResult<void> write_last_code(db::Connection& conn, const std::string& parameters, bool stored,
                                   std::string_view value) {
    // The caller learned `stored` from read_row under the same lock, so no other holder of the
    // lock can have added the row in between.
    if (stored) NUV_TRY(conn.execute("UPDATE " + parameters + " SET value=?" + std::string(kWhereLastCode), {value}));
    else NUV_TRY(conn.execute("INSERT INTO " + parameters + " (Code,Tablename,Value) VALUES ('lastcode','',?)", {value}));
    return {};
}

}  // namespace

std::string next_code_by_max(db::Connection& conn, std::string_view sql_table) {
    // CODE+0 makes MySQL compare numbers: of "7" and "12" it picks 12, giving "13", where a text
    // comparison would pick "7". MAX over an empty table still returns one row, holding NULL,
    // hence the test on the cell.
    auto rows = conn.query("SELECT MAX(CODE+0) FROM " + db::quote_ident(sql_table));
    if (!rows || !rows->next() || rows->row().cell(0).is_empty()) return "1";
    // The largest number there is has its successor written out instead of overflowing.
    return sheet::numeric_increment(db::column_text(rows->row(), db::ColumnRef(0)).value_or(""))
        .value_or("9223372036854775808");
}

db::DbResult<std::optional<std::string>> next_free_code(db::Connection& conn, const CodeSequence& sequence,
                                                        LockWait wait) {
    // The lock comes before the read: two computers that read the same last code would otherwise
    // both hand out its successor.
    if (!NUV_TRY(take_lock(conn, sequence.computer, wait))) return std::optional<std::string>();
    const std::string parameters = db::quote_ident(sequence.parameters);
    // A NUV_TRY that fails in here leaves only the lambda, so the unlock below still runs.
    // Inlining these steps would return with the lock held.
    auto work = [&]() -> db::DbResult<std::optional<std::string>> {
        const LastCode last = NUV_TRY(read_row(conn, parameters));
        std::optional<std::string> code = first_free(sequence, last.value, used_codes(conn, sequence, last.value));
        if (code) NUV_TRY(write_last_code(conn, parameters, last.stored, *code));
        return code;
    };
    return unlocked_after(conn, sequence.computer, work());
}

// Reads without the lock, so another computer may have moved the sequence on by the time the value
// is used.
db::DbResult<std::string> read_last_code(db::Connection& conn, std::string_view parameters) {
    const LastCode last = NUV_TRY(read_row(conn, db::quote_ident(parameters)));
    return last.value;
}

// The value is stored as given, neither padded nor checked against codes in use; next_free_code
// pads and skips used codes when it continues from here. Storing "41" over "41" may change no row,
// but read_row then finds it and the call still returns true.
db::DbResult<bool> store_last_code(db::Connection& conn, std::string_view parameters, std::string_view value,
                                   std::string_view computer, LockWait wait) {
    if (!NUV_TRY(take_lock(conn, computer, wait))) return false;
    const std::string quoted = db::quote_ident(parameters);
    auto work = [&]() -> db::DbResult<bool> {
        const std::uint64_t changed =
            NUV_TRY(conn.execute("UPDATE " + quoted + " SET value=?" + std::string(kWhereLastCode), {value}));
        // No row changed also when it already held the value: only a missing row is inserted.
        if (changed == 0 && !NUV_TRY(read_row(conn, quoted)).stored) NUV_TRY(write_last_code(conn, quoted, false, value));
        return true;
    };
    return unlocked_after(conn, computer, work());
}

namespace {

// Left unquoted, since read_last_code and store_last_code do the quoting; quoting here would quote
// it twice.
std::string parameters_table(const Backend& backend) { return fmt::format("{}_parameters", backend.prefix()); }

}  // namespace

CatalogResult<std::string> last_code(Backend& backend) {
    return NUV_TRY(db::with_connection(backend.pool(), [&](db::Connection& conn) {
        return read_last_code(conn, parameters_table(backend));
    }));
}

CatalogResult<void> set_last_code(Backend& backend, std::string_view code, std::string_view computer) {
    // Lock, write and unlock run on this one connection, which stays taken during the wait for the
    // lock, about a second by default.
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    if (!NUV_TRY(store_last_code(*conn, parameters_table(backend), code, computer)))
        return fail(CatalogError::database("ultimo codice in uso da un altro computer, riprovare"));
    return {};
}

}  // namespace nuv::catalog::mysql::sheet_db

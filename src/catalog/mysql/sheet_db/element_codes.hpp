#pragma once
// The codes of new elements. By the highest code: one above the largest number among the
// table's codes. By the sequence shared with the desktop program: the next code after the
// last one handed out (kept in the parameters table), past every code the code-bearing
// tables already use, written back as the new last code, all under the "lastcode" lock
// that serialises every computer handing out codes.

#include "catalog/catalog_error.hpp"
#include "db/db_error.hpp"
#include "db/sql_text.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}  // namespace nuv::catalog::mysql

namespace nuv::catalog::mysql::sheet_db {

// The tables whose codes the sequence steps past, in the order they are read.
std::vector<TableRef> code_tables();

// The key of the sequence's lock (with the element id 1) and of its row in parameters.
inline constexpr std::string_view kLastCodeKey = "lastcode";

// How long a writer of the sequence waits for its lock, and how often it tries again.
struct LockWait {
    std::chrono::milliseconds limit{1000};
    std::chrono::milliseconds pause{50};
};

// The condition that finds another element of the channel holding the code, trimmed as codes
// are stored. Codes have no index: it reads every row unless the caller narrows it by ID.
db::BoundSql code_taken_condition(std::string_view code, std::string_view channel, std::int64_t id);

// One above the integer part of the table's largest "CODE+0" (letters in codes count as
// MySQL reads them), in decimal; "1" for an empty table and on any failure. Never fails.
std::string next_code_by_max(db::Connection& conn, std::string_view sql_table);

struct CodeSequence {
    std::string parameters;                // SQL name of parameters, unquoted
    std::span<const std::string> code_tables;  // SQL names of the present code-bearing tables
    std::int64_t mode = 1;                 // 1: decimal numbers; anything else: base 36
    std::uint64_t chars = 0;               // the least width of a code
    std::string_view computer;             // the holder written on the lock
};

// The next free code of the sequence, written back as its last code. None when the lock
// stayed with someone else for the whole wait, and when a decimal sequence has reached the
// largest number there is: the caller then falls back to next_code_by_max.
db::DbResult<std::optional<std::string>> next_free_code(db::Connection& conn, const CodeSequence& sequence,
                                                        LockWait wait = {});

// The sequence's last code; empty without its row or for NULL.
db::DbResult<std::string> read_last_code(db::Connection& conn, std::string_view parameters);

// Sets the sequence's last code under its lock; false when the lock stayed with someone else
// for the whole wait (nothing is written then).
db::DbResult<bool> store_last_code(db::Connection& conn, std::string_view parameters, std::string_view value,
                                   std::string_view computer, LockWait wait = {});

// The two above over the backend's parameters table, for the elements area: a store whose
// lock stayed with someone else fails with a message that asks to try again.
CatalogResult<std::string> last_code(Backend& backend);
CatalogResult<void> set_last_code(Backend& backend, std::string_view code, std::string_view computer);

}  // namespace nuv::catalog::mysql::sheet_db

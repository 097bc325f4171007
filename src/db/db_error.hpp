#pragma once
// The error of every database call: the MySQL client's text, and for errors that the server
// reported, its five-character SQLSTATE, which callers test for the few conditions they
// handle themselves (a missing table, a duplicate key).

#include "domain/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::db {

struct DbError {
    std::string text;      // the client's or the server's text, unchanged (but see no_answer)
    std::string sqlstate;  // empty for errors of the client itself (no server answer)
    unsigned code = 0;     // the MySQL error number, 0 for errors raised by this library
    // The server did not answer within the time-out, or calls are refused for a while
    // because it did not (db/breaker.hpp); the text then starts with "il server non risponde".
    bool no_answer = false;

    // What a user is shown: the text as the client or the server wrote it.
    const std::string& message() const { return text; }
    bool has_sqlstate(std::string_view state) const { return !sqlstate.empty() && sqlstate == state; }
};

template <class T>
using DbResult = Result<T, DbError>;

// A text value the column refused, read from the server's error so that the user is told in
// words what to change:
// - Unstorable (error 1366): a character the column's character set cannot hold, most often
//   one outside the Basic Multilingual Plane (an emoji, a musical symbol) written to a column
//   of the 3-byte "utf8" that the desktop program's tables use. "Incorrect string value:
//   '\xF0\x9F\x98\x80 a...' for column `db`.`table`.`Title` at row 1" (MySQL names the
//   column 'Title'); `character` is the first character quoted, when it reads whole as UTF-8.
// - TooLong (error 1406): "Data too long for column 'Code' at row 1", on the writes that do
//   not check lengths against the table's definition before.
// - Uncomparable (error 1267): such a character in a value compared with a column (a search,
//   a name checked for duplicates): "Illegal mix of collations (utf8mb3_general_ci,IMPLICIT)
//   and (utf8mb4_unicode_ci,COERCIBLE) for operation 'like'". No column is named.
struct RefusedText {
    enum class Reason : unsigned char { Unstorable, TooLong, Uncomparable };
    Reason reason = Reason::Unstorable;
    std::string column;
    std::string character;  // Unstorable only; empty when unknown

    friend bool operator==(const RefusedText&, const RefusedText&) = default;
};
std::optional<RefusedText> refused_text(const DbError& error);

// SQLSTATEs the catalog acts on.
inline constexpr std::string_view kNoSuchTable = "42S02";
inline constexpr std::string_view kDuplicateKey = "23000";

}  // namespace nuv::db

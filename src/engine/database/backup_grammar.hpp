#pragma once
// The statements a backup may hold, one by one: the forms the database's dump program writes,
// and nothing else. The backup reader (backup_reader.hpp) cuts the file into tokens as the
// client and the server read it; this grammar takes them statement by statement and refuses,
// with what it found and its line, whatever a dump does not write:
// - SET of the session settings a dump changes and gives back (sql_mode, the character sets,
//   time_zone, the checks and notes), with the values it writes, and of the user variables it
//   keeps them in (@OLD_SQL_MODE, @saved_cs_client ...), each from its own setting only;
// - DROP TABLE IF EXISTS (and DROP VIEW IF EXISTS, which a dump writes before a view);
// - CREATE TABLE of columns, keys and table options, whose only calls are CURRENT_TIMESTAMP
//   in a default and the JSON check the server writes itself;
// - LOCK TABLES `t` WRITE, UNLOCK TABLES, ALTER TABLE `t` DISABLE/ENABLE KEYS;
// - INSERT INTO `t` VALUES of rows of constants: numbers, quoted strings, NULL, hexadecimal
//   and bit values, _binary strings.
// Anything else is refused: another statement (USE, DELIMITER, a client's command, SELECT,
// GRANT ...), a function call in any quoting, a user variable a dump does not use, a name with
// a schema before it, a table in another file or on another server, a view, trigger, routine
// or event (which the swap into the live schema could not move).
//
// Every statement but INSERT is held (a bounded number of tokens) and read at its end, before
// its delimiter goes to the client; the rows of an INSERT, nearly all of a backup, are read as
// they come and never held.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine::database {

// What the reader refused.
struct BackupRefusal {
    std::uint64_t line = 0;  // 1-based, in the backup file
    std::string what;        // Italian: what was found, as "il backup contiene {what}" says it
    bool foreign = false;    // never found in a backup the server made

    friend bool operator==(const BackupRefusal&, const BackupRefusal&) = default;
};

// One token of the backup as the server reads it.
struct BackupToken {
    enum class Kind : std::uint8_t {
        Word,            // a keyword or a name without quotes
        Number,          // 12, -/+ apart, 1.5, 1.5e-05, 0x1F
        Backtick,        // `name`
        SingleQuoted,    // 'text'
        DoubleQuoted,    // "text"
        Variable,        // @name, @'name' (quoted)
        SystemVariable,  // @@name
        Punct,           // one byte: ( ) , = . - and the others
    };
    Kind kind = Kind::Punct;
    // The word, the number, the variable's name, the punctuation; the quoted text without its
    // quotes, when the grammar asked for it (next_quoted_text).
    std::string text;
    bool cut = false;       // longer than the reader keeps
    bool quoted = false;    // a user variable written @'name', @`name` or @"name"
    bool adjacent = false;  // no space or comment between it and the token before
    std::uint64_t line = 0;
};

// The longest part of a token the reader keeps, and of a text a refusal shows.
inline constexpr std::size_t kBackupTokenKept = 96;

// A text of the backup as a refusal shows it: valid UTF-8, at most 64 bytes and "…".
std::string shown_backup_text(std::string_view text, bool cut = false);
// A token as the backup writes it (`name`, "text", @name), for a refusal.
std::string written_token(const BackupToken& token);

// The statements of one backup, fed token by token.
class BackupStatements {
public:
    // How the reader is to read the next quoted text: its text kept (a statement read at its
    // end looks at it), not kept (a row's strings), or checked to hold only hexadecimal or
    // binary digits (after X or b in a row).
    enum class QuotedText : std::uint8_t { Kept, Skipped, HexDigits, BitDigits };
    QuotedText next_quoted_text() const;

    // The next token; a refusal once the statement cannot be one a dump writes.
    std::optional<BackupRefusal> take(const BackupToken& token);
    // The statement's end (its delimiter, or the end of the file) on `line`.
    std::optional<BackupRefusal> end(std::uint64_t line);

private:
    enum class Reading : std::uint8_t { None, Held, Insert };
    enum class InsertStep : std::uint8_t {
        Into, Name, AfterName, Dotted, RowOpen, Value, Signed, Introduced, Digits, AfterValue, AfterRow
    };
    std::optional<BackupRefusal> insert_token(const BackupToken& token);
    std::optional<BackupRefusal> value_token(const BackupToken& token);

    Reading reading_ = Reading::None;
    std::vector<BackupToken> held_;
    InsertStep insert_ = InsertStep::Into;
    std::string insert_name_;  // the table's name as written, for a refusal of a name with a schema
    QuotedText digits_ = QuotedText::Skipped;
    std::string digits_word_;  // the X or b before them
};

}  // namespace nuv::engine::database

#pragma once
// The restore reads the backup file itself before the mysql client loads any of it. The
// file lies in the shared folder, which every computer of the station writes, and the client
// runs whatever it holds. The load logs in as a database user that reaches the scratch schema
// alone (backup_restore.hpp); this reader is the second line: it passes a backup only when
// every statement is one the database's dump program writes (backup_grammar.hpp), so that a
// file that would reach past the scratch schema is refused, with what was found and its line,
// before anything is done, also where the database could not confine the load.
//
// The reader cuts the file into tokens as the client and the server do: strings with their
// backslashes and doubled quotes, names in backquotes, numbers as the server reads them (a
// number run into letters is a name to the server, and refused), user and system variables.
// It refuses what the two could read otherwise than it does: a backslash outside a string (a
// command of the client: \! runs a program), a control character, an executable comment that
// a string, a comment or a statement's end would cut elsewhere, a string that never closes.
//
// What the client gets is the backup as the server reads it: every comment left out (a
// space and the comment's line ends stand in its place, so lines keep their numbers), and an
// executable comment (/*!40101 ... */, /*M!100616 ... */) opened into plain text when the
// server runs it and left out when it does not, as the server's own version decides. The
// client then has nothing left to interpret but strings and statement ends, which the reader
// follows as it does, and the server reads exactly the text that was checked. The load
// begins with the session settings the reader assumes (a sql_mode without ANSI_QUOTES and
// NO_BACKSLASH_ESCAPES, utf8mb4), whatever the server's defaults are; no statement of the
// grammar can set them otherwise.
//
// The reader takes a piece at a time and keeps only a few bytes between pieces, and the
// grammar holds at most one bounded statement. A refusal comes at the latest with the byte
// that would make the client act on what is refused (the end of the statement; at once for a
// statement that begins as one of the client's commands), so a load that passes each piece
// to the client only after it was read without refusal, and kills the client on a refusal
// before closing its input, never lets it act on a refused statement.

#include "engine/database/backup_grammar.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::engine::database {

// The database server's version as its executable comments compare it: 10.11.6 is 101106.
struct ServerVersion {
    std::uint32_t number = 0;
    bool mariadb = true;
};

// The version from the text the server gives ("10.11.6-MariaDB-0+deb12u1", "8.0.36"); none
// when it has no major.minor.patch.
std::optional<ServerVersion> parse_server_version(std::string_view text);

class BackupReader {
public:
    explicit BackupReader(ServerVersion server);

    // Reads the next piece of the backup and appends to `load` what the client may load of
    // what was read; a refusal (the same one on every later call) when the backup must not be
    // loaded at all.
    std::optional<BackupRefusal> read(std::string_view piece, std::string& load);
    // The end of the backup: the rest of what was read.
    std::optional<BackupRefusal> finish(std::string& load);

private:
    enum class Mode : std::uint8_t { Code, Word, Number, Quoted, LineComment, BlockComment };
    // Where a number stands as it is read: 12, 1.5, 1.5e-05, 0x1F.
    enum class NumberStep : std::uint8_t { Integer, FractionFirst, Fraction, ExponentFirst, ExponentDigits, Exponent, HexFirst, Hex };

    std::optional<BackupRefusal> run(bool final, std::string& load);
    // The bytes read since the last emission go to the load as they are, up to `end`.
    void emit_through(std::string& load, std::size_t end);
    // The next `length` bytes go to the load as `with`.
    void replace(std::string& load, std::size_t length, std::string_view with);
    int at(std::size_t offset) const;
    int before(std::size_t offset) const;
    void refuse(std::uint64_t line, std::string what, bool foreign = true);
    void refuse(std::optional<BackupRefusal> refusal);
    void begin_token(BackupToken::Kind kind);
    void code_byte(std::string& load);
    void word_byte();
    void number_byte();
    void quoted_byte();
    void comment_byte(std::string& load);
    void executable_comment(std::string& load);
    void end_token();
    void end_statement();

    ServerVersion server_;
    std::string buffer_;  // read and not yet taken
    std::size_t pos_ = 0;
    std::size_t emitted_ = 0;  // the bytes of buffer_ before it are in a load, or left out
    bool began_ = false;
    std::optional<BackupRefusal> refused_;
    Mode mode_ = Mode::Code;
    std::uint64_t line_ = 1;
    bool gap_ = true;  // a space or a comment since the last token
    bool in_executable_ = false;
    std::uint64_t executable_line_ = 0;
    bool skipped_executable_ = false;  // the block comment is an executable one the server skips
    std::uint64_t comment_line_ = 0;
    char quote_ = 0;
    BackupStatements::QuotedText quoted_text_ = BackupStatements::QuotedText::Kept;
    NumberStep number_ = NumberStep::Integer;
    BackupToken token_;
    BackupStatements statements_;
};

// A whole backup in one piece (tests and fuzzing): what the client would load, or the refusal.
struct ReadBackup {
    std::string load;
    std::optional<BackupRefusal> refusal;
};
ReadBackup read_backup(std::string_view text, ServerVersion server);

// The session settings every load begins with.
std::string_view backup_load_preamble();

}  // namespace nuv::engine::database

#pragma once
// The restore reads the backup file itself before the mysql client loads any of it. The
// file lies in the shared folder, which every computer of the station writes, and the client
// runs whatever it holds with the server's login; loading it into a scratch schema protects
// the live one only as long as no statement reaches past the schema it is loaded into.
//
// The reader passes what a backup made by the server holds (mysqldump's tables, rows, locks
// and session settings) and refuses, with what it found and the line it found it on:
// - a name with a schema (or any other name) and a dot before it, USE, and CREATE, DROP or
//   ALTER of a DATABASE or SCHEMA: the statement would reach another schema;
// - LOAD DATA, LOAD XML, LOAD_FILE, INTO OUTFILE or DUMPFILE, DATA or INDEX DIRECTORY,
//   CONNECTION and engines that keep their rows elsewhere: files or other servers;
// - any statement a dump does not begin with (only SET, CREATE, DROP, ALTER, INSERT, REPLACE,
//   LOCK, UNLOCK and DELIMITER do), and a backslash command of the client (\! runs a program);
// - settings that make the server read the text otherwise than the reader does: a sql_mode
//   with ANSI_QUOTES or NO_BACKSLASH_ESCAPES, a character set in which a backslash can be
//   part of a character, a user variable restored into a setting it was not saved from;
// - views, triggers, routines and events, which the swap into the live schema cannot move.
//
// What the client gets is the backup as the server reads it: every comment left out (a
// space and the comment's line ends stand in its place, so lines keep their numbers), and an
// executable comment (/*!40101 ... */, /*M!100616 ... */) opened into plain text when the
// server runs it and left out when it does not, as the server's own version decides. The
// client then has nothing left to interpret but strings and statement ends, which the reader
// follows as it does, and the server reads exactly the text that was checked. The load
// begins with the session settings the reader assumes (a sql_mode without either of the two
// modes above, utf8mb4), whatever the server's defaults are.
//
// The reader takes a piece at a time and keeps only a few bytes between pieces. A refusal
// comes at the latest with the byte that would make the client act on what is refused (the
// end of the statement; the end of the line for a command of the client), so a load that
// passes each piece to the client only after it was read without refusal, and kills the
// client on a refusal before closing its input, never lets it act on a refused statement.

#include <cstdint>
#include <map>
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

// What the reader refused.
struct BackupRefusal {
    std::uint64_t line = 0;  // 1-based, in the backup file
    std::string what;        // Italian: what was found, as "il backup contiene {what}" says it
    bool foreign = false;    // never found in a backup the server made

    friend bool operator==(const BackupRefusal&, const BackupRefusal&) = default;
};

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
    enum class Mode : std::uint8_t { Code, Word, Quoted, LineComment, BlockComment, DelimiterLine };
    enum class TokenKind : std::uint8_t { Word, Backtick, SingleQuoted, DoubleQuoted, Variable, SystemVariable, Punct };
    struct Token {
        TokenKind kind = TokenKind::Punct;
        std::string text;  // the word, the quoted text without its quotes, the variable's name
        bool cut = false;  // longer than the reader keeps
        std::uint64_t line = 0;
        bool first_on_line = false;  // nothing of the load before it on its line

        // Digits alone: a number, which no dot joins to a name.
        bool is_number() const;
    };
    enum class Verb : std::uint8_t { None, Set, Create, Drop, Alter, Insert, Lock };
    enum class SetStep : std::uint8_t { Target, ScopedName, Equals, Value, AfterValue, Names, AfterNames, Collation };
    // What one statement has shown so far.
    struct Statement {
        std::size_t tokens = 0;
        Verb verb = Verb::None;
        std::string verb_text;
        bool kind_open = false;                   // CREATE, DROP or ALTER before the kind of object
        std::optional<std::string> object;        // a view, trigger, routine or event, before its name
        std::optional<BackupRefusal> at_end;      // a statement a dump does not hold: refused at its end
        bool has_name_before = false;             // the last token is a name
        TokenKind name_before_kind = TokenKind::Word;
        std::string name_before;
        bool name_before_cut = false;
        std::optional<std::string> dotted;        // a name followed by a dot
        std::string previous_word;
        bool after_load = false;
        int engine = 0;                           // 1 after ENGINE, 2 after ENGINE =
        SetStep set = SetStep::Target;
        std::string set_target;
        bool set_user = false;                    // the target is a user variable
    };

    static std::string written(TokenKind kind, std::string_view text, bool cut);
    static bool is_punct(const Token& token, char c);
    std::optional<BackupRefusal> run(bool final, std::string& load);
    // The bytes read since the last emission go to the load as they are, up to `end`.
    void emit_through(std::string& load, std::size_t end);
    // The next `length` bytes go to the load as `with`.
    void replace(std::string& load, std::size_t length, std::string_view with);
    int at(std::size_t offset) const;
    int before(std::size_t offset) const;
    void refuse(std::uint64_t line, std::string what, bool foreign = true);
    void code_byte(std::string& load);
    void word_byte();
    void quoted_byte();
    void comment_byte(std::string& load);
    void delimiter_line_byte();
    void executable_comment(std::string& load);
    void end_token();
    // A number, a string, a comma or a parenthesis inside a statement, where no check looks at
    // it (rows of values, mostly): what it changes of the statement, done without the checks.
    bool passes_quietly(const Token& token);
    void end_delimiter_line();
    void on_token(const Token& token);
    void on_word(const Token& token, std::string_view upper);
    void on_first_token(const Token& token, std::string_view upper);
    void on_object_kind(const Token& token, std::string_view upper);
    void on_set(const Token& token, std::string_view upper);
    void check_set_value(const Token& token);
    void end_statement(std::uint64_t line);

    ServerVersion server_;
    std::string buffer_;  // read and not yet taken
    std::size_t pos_ = 0;
    std::size_t emitted_ = 0;  // the bytes of buffer_ before it are in a load, or left out
    bool began_ = false;
    std::optional<BackupRefusal> refused_;
    Mode mode_ = Mode::Code;
    std::uint64_t line_ = 1;
    bool code_on_line_ = true;  // the load's own settings stand before the backup's first line
    std::string delimiter_ = ";";
    bool in_executable_ = false;
    std::uint64_t executable_line_ = 0;
    bool skipped_executable_ = false;  // the block comment is an executable one the server skips
    std::uint64_t comment_line_ = 0;
    char quote_ = 0;
    bool keep_text_ = true;  // the quoted token's text is kept
    Token token_;
    std::string delimiter_line_;
    std::uint64_t delimiter_line_number_ = 0;
    Statement statement_;
    std::map<std::string, std::string> saved_;  // user variable -> the setting saved in it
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

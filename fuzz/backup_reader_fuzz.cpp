// Arbitrary backup files through the restore's reader, read from a MariaDB and from a MySQL
// server. Besides the sanitizers, it checks that the pieces a file comes in change nothing
// (the same load or the same refusal, whatever the piece sizes); that a load read again is
// itself plus the session settings it begins with (the text the client gets holds no comment,
// executable comment or other construct that could be read in another way than the reader
// read it); and that what the reader passes is, read by a second and simpler reading of its
// own, only statements of the forms a dump writes: no comment, double quote or backslash left
// outside a string, no statement but SET, DROP, CREATE TABLE, LOCK, UNLOCK, ALTER TABLE and
// INSERT ... VALUES, rows of constants alone, no user variable but those a dump keeps its
// settings in, no dot between names, and no call but a column type's length, CURRENT_TIMESTAMP
// and the JSON check.

#include "engine/database/backup_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using nuv::engine::database::BackupReader;
using nuv::engine::database::ReadBackup;
using nuv::engine::database::ServerVersion;

namespace {

// The reader fed in pieces of 1 to 16 bytes, their sizes taken from the input's first byte on.
ReadBackup read_in_pieces(std::string_view text, ServerVersion server, std::uint8_t seed) {
    // One reader takes the pieces in order, since a cut can fall in the middle of a string, a name
    // or a statement.
    BackupReader reader(server);
    ReadBackup read;
    std::size_t at = 0;
    // The sizes follow from the seed alone, so an input that aborts does so again when it is
    // replayed. The arithmetic is unsigned and wraps; the added 1 keeps a seed of 0 from starting
    // at state 0.
    std::uint32_t state = seed * 2654435761u + 1;
    while (at < text.size()) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a few
        // steps. The size is never 0, so the loop advances. Seed 0 gives state 1, then 1103527590;
        // shifted right by 16 that is 16838, which leaves 6 modulo 16, so the first piece has 7
        // bytes.
        const std::size_t size = 1 + (state >> 16) % 16;
        std::string piece;
        read.refusal = reader.read(text.substr(at, size), piece);
        // The load keeps what earlier pieces gave, but the caller compares loads only when there
        // is no refusal.
        if (read.refusal) return read;
        read.load += piece;
        at += size;
    }
    std::string rest;
    // The end of the text can bring a refusal of its own, so finish is called even when the text
    // is empty and the loop never ran.
    read.refusal = reader.finish(rest);
    if (!read.refusal) read.load += rest;
    return read;
}

// --- The second reading ---------------------------------------------------------------------

struct Token {
    // Name is text in backticks and String text in single quotes, both without their quotes. An
    // unquoted identifier comes out as a Word, just as a keyword does, so is_name accepts both
    // kinds.
    enum Kind { Word, Number, Name, String, Variable, SystemVariable, Punct } kind;
    std::string text;  // words and variables in upper case
};

// ASCII letters alone are changed, whatever the locale, so the bytes of UTF-8 characters stay as
// they are.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}
bool digit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as part of a word, which keeps a UTF-8 identifier in one token. The
// cast is needed where char is signed, as such bytes would be negative there.
bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digit(c) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}
// The whole text must be one unsigned number: 12, 1.5, 1e+5 and 0x4D pass, while 1., 0x and 12abc
// do not. A minus sign is a token of its own, which insert_ok handles.
bool is_number(std::string_view t) {
    std::size_t i = 0;
    if (t.starts_with("0x")) {
        if (t.size() == 2) return false;
        return std::all_of(t.begin() + 2, t.end(), [](char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
    }
    // Moves the shared position past a run of digits and tells whether there was at least one.
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && digit(t[i])) ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// The load's statements as tokens; false when something is left that a client or a server
// could read otherwise.
bool statements_of(std::string_view s, std::vector<std::vector<Token>>& out) {
    // There is a statement to append to from the start. A semicolon opens the next one, so a load
    // that ends in a semicolon leaves an empty last statement, which statement_ok accepts.
    out.emplace_back();
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == ';') {
            out.emplace_back();
            ++i;
        } else if (c == '"' || c == '#' || c == '\\' || (c == '/' && i + 1 < s.size() && s[i + 1] == '*') ||
                   (c == '-' && i + 1 < s.size() && s[i + 1] == '-')) {
            // Two dashes are refused even without white space after them, where MySQL would read
            // two minus signs, and a double quote because the SQL mode decides whether it encloses
            // a string or a name.
            return false;
        } else if (c == '\'' || c == '`') {
            std::string text;
            ++i;
            while (true) {
                if (i >= s.size()) return false;
                if (s[i] == '\\') {
                    // A backslash does not escape inside backticks, so a name holding one is
                    // refused, as is a string that ends right after its backslash.
                    if (c == '`' || i + 1 >= s.size()) return false;
                    // The escaped byte is kept as it stands, so \n becomes the letter n. What
                    // matters here is where the string ends, not its value.
                    text += s[i + 1];
                    i += 2;
                } else if (s[i] == c) {
                    // A doubled quote stands for one quote and does not end the text: 'it''s' is
                    // the single token it's.
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        text += c;
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    text += s[i++];
                }
            }
            out.back().push_back({c == '`' ? Token::Name : Token::String, text});
        } else if (digit(c)) {
            // The run takes in letters and points too, so that 12abc is refused as a whole and not
            // split into a number and a word. A sign belongs to it only right after an e, as in
            // 1e-5. Looking at the byte before is in bounds, because the first byte of the run is
            // a digit and never gets that far.
            const std::size_t from = i;
            while (i < s.size() && (word_char(s[i]) || s[i] == '.' ||
                                    ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                ++i;
            const std::string_view number = s.substr(from, i - from);
            if (!is_number(number)) return false;
            out.back().push_back({Token::Number, std::string(number)});
        } else if (c == '@') {
            const bool system = i + 1 < s.size() && s[i + 1] == '@';
            i += system ? 2 : 1;
            // Points stay in the name, so @@GLOBAL.SQL_MODE is one token and set_ok can find its
            // scope by the point. A quoted variable name leaves the run empty and is refused.
            const std::size_t from = i;
            while (i < s.size() && (word_char(s[i]) || s[i] == '.')) ++i;
            if (i == from) return false;
            out.back().push_back({system ? Token::SystemVariable : Token::Variable, upper(s.substr(from, i - from))});
        } else if (word_char(c)) {
            const std::size_t from = i;
            while (i < s.size() && word_char(s[i])) ++i;
            out.back().push_back({Token::Word, upper(s.substr(from, i - from))});
        } else {
            // Any other byte passes here as a token of its own; the checks of each statement
            // decide whether it may stand there.
            out.back().push_back({Token::Punct, std::string(1, c)});
            ++i;
        }
    }
    return true;
}

// An empty text compares the kind alone.
bool is(const Token& t, Token::Kind kind, std::string_view text = {}) { return t.kind == kind && (text.empty() || t.text == text); }
bool is_name(const Token& t) { return t.kind == Token::Name || t.kind == Token::Word; }

// Seven tokens are the shortest form: INSERT INTO name VALUES ( constant ). A column list before
// VALUES is refused. For INSERT INTO `t` VALUES (1,-2), i goes from 4 past the parenthesis, the 1,
// the comma, the minus with its 2 and the closing parenthesis to 10, the number of tokens, and the
// statement passes.
bool insert_ok(const std::vector<Token>& t) {
    if (t.size() < 7 || !is(t[1], Token::Word, "INTO") || !is_name(t[2]) || !is(t[3], Token::Word, "VALUES")) return false;
    std::size_t i = 4;
    while (true) {
        if (i >= t.size() || !is(t[i++], Token::Punct, "(")) return false;
        while (true) {
            if (i >= t.size()) return false;
            const Token& v = t[i++];
            if (is(v, Token::Punct, "-")) {
                if (i >= t.size() || !is(t[i++], Token::Number)) return false;
            } else if (is(v, Token::Word, "_BINARY")) {
                if (i >= t.size() || !(is(t[i], Token::String) || is(t[i], Token::Number))) return false;
                // The position moves on here because the test above looks at the same token twice,
                // unlike the other branches, which advance within their test.
                ++i;
            } else if (is(v, Token::Word, "X") || is(v, Token::Word, "B")) {
                // X'4D' arrives as two tokens, the word X and a string, since a word ends at the
                // quote.
                if (i >= t.size() || !is(t[i++], Token::String)) return false;
            } else if (!(is(v, Token::Number) || is(v, Token::String) || is(v, Token::Word, "NULL"))) {
                return false;
            }
            if (i >= t.size()) return false;
            if (is(t[i], Token::Punct, ",")) {
                ++i;
                continue;
            }
            if (!is(t[i++], Token::Punct, ")")) return false;
            break;
        }
        // The statement may end only right after a closed row, so a comma after the last row or a
        // clause behind the rows is refused.
        if (i == t.size()) return true;
        if (!is(t[i++], Token::Punct, ",")) return false;
    }
}

// Tokens are judged one by one, not by their order. With no parenthesis among the punctuation
// allowed, a value can be neither a call nor a subquery.
bool set_ok(const std::vector<Token>& t) {
    static const std::set<std::string> kept = {
        "OLD_CHARACTER_SET_CLIENT", "OLD_CHARACTER_SET_RESULTS", "OLD_COLLATION_CONNECTION", "OLD_TIME_ZONE",
        "OLD_UNIQUE_CHECKS",        "OLD_FOREIGN_KEY_CHECKS",    "OLD_SQL_MODE",             "OLD_SQL_NOTES",
        "OLD_NOTE_VERBOSITY",       "SAVED_CS_CLIENT",           "SAVED_CS_RESULTS",         "SAVED_COL_CONNECTION",
        "SAVED_SQL_MODE"};
    for (std::size_t i = 1; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.kind == Token::Variable && !kept.contains(x.text)) return false;
        if (x.kind == Token::SystemVariable && x.text.find('.') != std::string::npos) return false;
        if (x.kind == Token::Punct && x.text != "=" && x.text != ",") return false;
        if (x.kind == Token::Name || is(x, Token::Word, "GLOBAL") || is(x, Token::Word, "SESSION")) return false;
    }
    return true;
}

bool create_table_ok(const std::vector<Token>& t) {
    if (t.size() < 4 || !is(t[1], Token::Word, "TABLE")) return false;
    // Column types with their lengths, and the words before a key's columns.
    static const std::set<std::string> before_parenthesis = {
        "TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT", "DECIMAL", "DEC", "NUMERIC", "FIXED", "FLOAT",
        "DOUBLE", "REAL", "BIT", "BOOL", "BOOLEAN", "CHAR", "VARCHAR", "NCHAR", "BINARY", "VARBINARY", "TINYTEXT",
        "TEXT", "MEDIUMTEXT", "LONGTEXT", "TINYBLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB", "ENUM", "SET", "DATE", "TIME",
        "DATETIME", "TIMESTAMP", "YEAR", "JSON", "GEOMETRY", "POINT", "LINESTRING", "POLYGON", "MULTIPOINT",
        "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "UUID", "INET4", "INET6", "SERIAL",
        "CURRENT_TIMESTAMP", "JSON_VALID", "KEY", "INDEX", "UNIQUE", "FULLTEXT", "SPATIAL", "CHECK", "BTREE", "HASH",
        "RTREE"};
    static const std::set<std::string> before_named_parenthesis = {"TABLE", "KEY", "INDEX", "REFERENCES", "(", ",",
                                                                   "UNIQUE", "FULLTEXT", "SPATIAL", "JSON_VALID"};
    // Starting at 2 keeps both looks back, at i - 1 and i - 2, inside the statement. In CREATE
    // TABLE `t` (`a` int(11)), the first parenthesis passes because the name before it follows
    // TABLE, the second because INT is a listed type. DEFAULT SLEEP(1) is refused: SLEEP is not
    // listed and DEFAULT does not introduce a name.
    for (std::size_t i = 2; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.kind == Token::Variable || x.kind == Token::SystemVariable) return false;
        if (x.kind == Token::Punct && x.text != "(" && x.text != ")" && x.text != "," && x.text != "=" && x.text != "-" &&
            x.text != "+")
            return false;
        if (!is(x, Token::Punct, "(")) continue;
        const Token& before = t[i - 1];
        if (before.kind == Token::Word && before_parenthesis.contains(before.text)) continue;
        if (is_name(before) && i >= 2 && before_named_parenthesis.contains(t[i - 2].text)) continue;
        return false;
    }
    return true;
}

bool statement_ok(const std::vector<Token>& t) {
    if (t.empty()) return true;
    if (t[0].kind != Token::Word) return false;
    const std::string& verb = t[0].text;
    if (verb == "INSERT") return insert_ok(t);
    if (verb == "SET") return set_ok(t);
    if (verb == "CREATE") return create_table_ok(t);
    // The exact token counts here and below admit one table per statement, so DROP TABLE IF EXISTS
    // a, b is refused.
    if (verb == "DROP")
        return t.size() == 5 && (is(t[1], Token::Word, "TABLE") || is(t[1], Token::Word, "VIEW")) &&
               is(t[2], Token::Word, "IF") && is(t[3], Token::Word, "EXISTS") && is_name(t[4]);
    if (verb == "LOCK")
        return t.size() == 4 && is(t[1], Token::Word, "TABLES") && is_name(t[2]) && is(t[3], Token::Word, "WRITE");
    if (verb == "UNLOCK") return t.size() == 2 && is(t[1], Token::Word, "TABLES");
    if (verb == "ALTER")
        return t.size() == 5 && is(t[1], Token::Word, "TABLE") && is_name(t[2]) &&
               (is(t[3], Token::Word, "DISABLE") || is(t[3], Token::Word, "ENABLE")) && is(t[4], Token::Word, "KEYS");
    // A verb not handled above is refused, so a new kind of statement in the loads needs its own
    // check here.
    return false;
}

bool only_dump_statements(std::string_view load) {
    std::vector<std::vector<Token>> statements;
    if (!statements_of(load, statements)) return false;
    return std::all_of(statements.begin(), statements.end(), statement_ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte seeds the piece sizes and the rest is the backup text, which may be empty.
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const ServerVersion server : {ServerVersion{101106, true}, ServerVersion{80036, false}}) {
        const ReadBackup whole = nuv::engine::database::read_backup(text, server);
        const ReadBackup pieces = read_in_pieces(text, server, data[0]);
        // The refusals must match as well as the loads, so this comes before the case where both
        // refuse is skipped.
        if (whole.refusal != pieces.refusal) std::abort();
        if (whole.refusal) continue;
        if (whole.load != pieces.load) std::abort();
        const ReadBackup again = nuv::engine::database::read_backup(whole.load, server);
        if (again.refusal) std::abort();
        // The first load already begins with the preamble, so the second holds it twice, and
        // everything after the added one must be the same byte for byte.
        if (again.load != std::string(nuv::engine::database::backup_load_preamble()) + whole.load) std::abort();
        // The preamble is part of the load, so its own statements have to pass this check too.
        if (!only_dump_statements(whole.load)) std::abort();
    }
    return 0;
}

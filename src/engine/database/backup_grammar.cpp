/*
 * Decides whether a SQL backup holds only statements a dump writes, and words the refusal, in
 * Italian, when one is not. BackupStatements takes the tokens one at a time and learns of a
 * statement's end separately. An INSERT is judged token by token through its steps, so its rows
 * are never stored; SET, DROP, CREATE, ALTER, LOCK and UNLOCK are held whole and read by Parser
 * once end() is called; anything else is refused at its first token. The state between tokens also
 * tells the reader, through next_quoted_text, how to read a quoted text. An empty optional means
 * no objection so far.
 */
#include "engine/database/backup_grammar.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace nuv::engine::database {

namespace backup_grammar {
namespace {

using Kind = BackupToken::Kind;

constexpr std::size_t kShown = 64;
// The most tokens of a statement read at its end: a CREATE TABLE of a thousand columns has
// about ten thousand.
constexpr std::size_t kLongestHeldStatement = 20000;

// The session settings a dump changes and gives back.
constexpr std::array<std::string_view, 9> kSettings = {
    "sql_mode",      "character_set_client", "character_set_results", "collation_connection", "time_zone",
    "unique_checks", "foreign_key_checks",   "sql_notes",             "note_verbosity"};

// The user variables a dump keeps a setting in, each with the one setting it keeps.
struct KeptSetting {
    std::string_view variable;  // in lower case
    std::string_view setting;
};
constexpr std::array<KeptSetting, 13> kKeptSettings = {{
    {"old_character_set_client", "character_set_client"},
    {"old_character_set_results", "character_set_results"},
    {"old_collation_connection", "collation_connection"},
    {"old_time_zone", "time_zone"},
    {"old_unique_checks", "unique_checks"},
    {"old_foreign_key_checks", "foreign_key_checks"},
    {"old_sql_mode", "sql_mode"},
    {"old_sql_notes", "sql_notes"},
    {"old_note_verbosity", "note_verbosity"},
    {"saved_cs_client", "character_set_client"},
    {"saved_cs_results", "character_set_results"},
    {"saved_col_connection", "collation_connection"},
    {"saved_sql_mode", "sql_mode"},
}};

// The sql_mode flags that leave the reading of the text alone (ANSI_QUOTES makes "..." a
// name, NO_BACKSLASH_ESCAPES ends a string at a quote the reader takes as escaped, and ANSI,
// DB2, MAXDB, MSSQL, ORACLE and POSTGRESQL include the first).
constexpr std::array<std::string_view, 27> kModes = {
    "ALLOW_INVALID_DATES",  "EMPTY_STRING_IS_NULL",      "ERROR_FOR_DIVISION_BY_ZERO", "HIGH_NOT_PRECEDENCE",
    "IGNORE_BAD_TABLE_OPTIONS", "IGNORE_SPACE",         "MYSQL323",                   "MYSQL40",
    "NO_AUTO_CREATE_USER",  "NO_AUTO_VALUE_ON_ZERO",     "NO_DIR_IN_CREATE",           "NO_ENGINE_SUBSTITUTION",
    "NO_FIELD_OPTIONS",     "NO_KEY_OPTIONS",            "NO_TABLE_OPTIONS",           "NO_UNSIGNED_SUBTRACTION",
    "NO_ZERO_DATE",         "NO_ZERO_IN_DATE",           "ONLY_FULL_GROUP_BY",         "PAD_CHAR_TO_FULL_LENGTH",
    "PIPES_AS_CONCAT",      "REAL_AS_FLOAT",             "SIMULTANEOUS_ASSIGNMENT",    "STRICT_ALL_TABLES",
    "STRICT_TRANS_TABLES",  "TIME_ROUND_FRACTIONAL",     "TRADITIONAL"};

// Character sets in which no character holds the byte of a backslash or of a quote: the
// client's text is read in one of them.
constexpr std::array<std::string_view, 6> kCharsets = {"utf8", "utf8mb3", "utf8mb4", "latin1", "ascii", "binary"};

// Engines that keep a table's rows in the schema's own files.
constexpr std::array<std::string_view, 5> kEngines = {"INNODB", "MYISAM", "ARIA", "MEMORY", "HEAP"};

// The column types a server writes in a table's definition.
constexpr std::array<std::string_view, 49> kColumnTypes = {
    "TINYINT",   "SMALLINT",   "MEDIUMINT", "INT",        "INTEGER",   "BIGINT",     "DECIMAL",    "DEC",
    "NUMERIC",   "FIXED",      "FLOAT",     "DOUBLE",     "REAL",      "BIT",        "BOOL",       "BOOLEAN",
    "CHAR",      "VARCHAR",    "NCHAR",     "BINARY",     "VARBINARY", "TINYTEXT",   "TEXT",       "MEDIUMTEXT",
    "LONGTEXT",  "TINYBLOB",   "BLOB",      "MEDIUMBLOB", "LONGBLOB",  "ENUM",       "SET",        "DATE",
    "TIME",      "DATETIME",   "TIMESTAMP", "YEAR",       "JSON",      "GEOMETRY",   "POINT",      "LINESTRING",
    "POLYGON",   "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "UUID", "INET4", "INET6",
    "SERIAL"};

// Table options a dump writes with a number (or DEFAULT) for value.
constexpr std::array<std::string_view, 15> kNumberOptions = {
    "PAGE_CHECKSUM",      "TRANSACTIONAL",  "KEY_BLOCK_SIZE", "STATS_PERSISTENT", "STATS_AUTO_RECALC",
    "STATS_SAMPLE_PAGES", "PACK_KEYS",      "CHECKSUM",       "TABLE_CHECKSUM",   "DELAY_KEY_WRITE",
    "MAX_ROWS",           "MIN_ROWS",       "AVG_ROW_LENGTH", "PAGE_COMPRESSED",  "PAGE_COMPRESSION_LEVEL"};

// What may stand between CREATE and a view, trigger, routine or event.
constexpr std::array<std::string_view, 11> kObjectModifiers = {
    "OR",  "REPLACE",  "ALGORITHM", "UNDEFINED", "MERGE", "TEMPTABLE", "DEFINER", "CURRENT_USER",
    "SQL", "SECURITY", "INVOKER"};

// Compares byte for byte, so callers fold the value to the list's case first. Each array's size
// must equal its number of entries: a spare slot would be an empty view, and would match the empty
// string upper_word gives for a token that is no whole word.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Looks the variable up without regard to ASCII case: @OLD_SQL_MODE finds old_sql_mode. A name
// written in quotes or cut short finds nothing, since a cut name could be the beginning of a
// different one. The pointer leads into the constant table and stays valid.
const KeptSetting* kept_setting(const BackupToken& variable) {
    if (variable.quoted || variable.cut) return nullptr;
    const std::string lowered = domain::ascii_lower(variable.text);
    const auto found = std::find_if(kKeptSettings.begin(), kKeptSettings.end(),
                                    [&](const KeptSetting& kept) { return kept.variable == lowered; });
    return found == kKeptSettings.end() ? nullptr : &*found;
}

bool is_charset(std::string_view name) { return contains(kCharsets, domain::ascii_lower(name)); }

// A collation is known by its character set: utf8mb4_general_ci passes through the prefix
// utf8mb4_. The underscore keeps utf8 from matching other sets that merely begin alike, and the
// bare utf8mb4 is no collation. What follows the prefix is not checked.
bool is_collation(std::string_view name) {
    const std::string lowered = domain::ascii_lower(name);
    if (lowered == "binary") return true;
    return std::any_of(kCharsets.begin(), kCharsets.end(),
                       [&](std::string_view charset) { return lowered.starts_with(std::string(charset) + "_"); });
}

// The first sql_mode flag of the list the reader does not allow; none when all are allowed.
std::optional<std::string> refused_mode(std::string_view modes) {
    for (std::string_view flag : domain::split_all(modes, ',')) {
        const std::string upper = domain::ascii_upper(domain::trim_white_space(flag));
        // Flags are trimmed and folded before the lookup, and empty ones are passed over. For
        // 'STRICT_ALL_TABLES,ansi_quotes' the first flag is in kModes and the answer is
        // ANSI_QUOTES.
        if (!upper.empty() && !contains(kModes, upper)) return upper;
    }
    return std::nullopt;
}

// Hexadecimal digits when hex is set, otherwise only 0 and 1. A text without characters passes, as
// all_of is then true, so X'' counts as a constant.
bool all_digits_of(std::string_view text, bool hex) {
    return std::all_of(text.begin(), text.end(), [&](char c) {
        if (hex) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        return c == '0' || c == '1';
    });
}

// A word's upper-case text; empty for any other token and for a word cut short.
std::string upper_word(const BackupToken& token) {
    return token.kind == Kind::Word && !token.cut ? domain::ascii_upper(token.text) : std::string();
}

// A name's text as a refusal of an object shows it: without its backquotes.
std::string plain_name(const BackupToken& token) {
    return token.kind == Kind::Word || token.kind == Kind::Backtick ? shown_backup_text(token.text, token.cut)
                                                                    : written_token(token);
}

// A held statement (every one but INSERT), read once it ended. Every step answers whether the
// statement may go on; the first refusal ends it.
class Parser {
public:
    // The span does not own the tokens: they must outlive the parser and stay unmoved while it
    // reads. There must be at least one, because statement() takes the first as the verb.
    Parser(std::span<const BackupToken> tokens, std::uint64_t end_line) : tokens_(tokens), end_line_(end_line) {}

    // Reads the statement once and returns the refusal, if any. The answers of the steps are
    // thrown away here: only refusal_ decides, so a step that fails must have recorded one. The
    // verbs must match those BackupStatements::take holds; one held there without a branch here
    // would pass unread.
    std::optional<BackupRefusal> statement() {
        const std::string verb = upper_word(tokens_.front());
        pos_ = 1;
        statement_ = verb;
        if (verb == "SET") set_statement();
        else if (verb == "DROP") drop_statement();
        else if (verb == "CREATE") create_statement();
        else if (verb == "ALTER") alter_statement();
        else if (verb == "LOCK") (void)(expect_then("TABLES", "LOCK TABLES") && name() && expect("WRITE") && finished());
        else if (verb == "UNLOCK") (void)(expect_then("TABLES", "UNLOCK TABLES") && finished());
        return std::move(refusal_);
    }

private:
    const BackupToken* peek(std::size_t ahead = 0) const {
        return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
    }
    bool at_word(std::string_view upper, std::size_t ahead = 0) const {
        const BackupToken* token = peek(ahead);
        return token && token->kind == Kind::Word && !token->cut && domain::equals_ascii_ci(token->text, upper);
    }
    bool at_punct(char c, std::size_t ahead = 0) const {
        const BackupToken* token = peek(ahead);
        return token && token->kind == Kind::Punct && token->text.size() == 1 && token->text[0] == c;
    }
    bool at(Kind kind) const { return peek() && peek()->kind == kind; }
    // Moves on only when the word matches, so alternatives can be chained: a failed try leaves the
    // position for the next one.
    bool accept(std::string_view upper) {
        if (!at_word(upper)) return false;
        ++pos_;
        return true;
    }
    bool accept_punct(char c) {
        if (!at_punct(c)) return false;
        ++pos_;
        return true;
    }
    bool accept(Kind kind) {
        if (!at(kind)) return false;
        ++pos_;
        return true;
    }

    // Each refusal answers false, so that a step ends with `return refuse(...)`.
    bool refuse(std::uint64_t line, std::string what, bool foreign = true) {
        // The first refusal stays, being the nearest to the cause; later ones, raised while
        // callers give up or try another alternative, are dropped. The flag foreign is passed as
        // false for views, triggers, routines and events, which the server's own backups can
        // contain.
        if (!refusal_) refusal_ = BackupRefusal{line, std::move(what), foreign};
        return false;
    }
    // The token here is none a dump writes at this point of the statement, or the statement
    // ended before it was whole.
    bool unexpected() {
        const BackupToken* token = peek();
        if (!token) return refuse(end_line_, fmt::format("un'istruzione {} incompleta", statement_));
        return refuse(token->line, fmt::format("{} con {}, che un backup non contiene", statement_, written_token(*token)));
    }
    // Like accept, but a mismatch is recorded as a refusal. In a chain of conditions the first
    // mismatch therefore both stops the reading and explains it; an expect must not stand before
    // an alternative that could still succeed.
    bool expect(std::string_view upper) { return accept(upper) || unexpected(); }
    bool expect_punct(char c) { return accept_punct(c) || unexpected(); }
    bool expect(Kind kind) { return accept(kind) || unexpected(); }
    // The word that names the statement's kind ("TABLE" after CREATE): the statement is then
    // called so in the refusals.
    bool expect_then(std::string_view upper, std::string called) {
        if (!expect(upper)) return false;
        statement_ = std::move(called);
        return true;
    }
    bool finished() { return !peek() || unexpected(); }
    // A kind of object the verb never takes in a backup: "CREATE USER".
    bool refuse_kind(std::string_view verb) {
        const BackupToken* token = peek();
        if (!token) return unexpected();
        const std::string upper = upper_word(*token);
        return refuse(token->line, fmt::format("{} {}, che un backup non contiene", verb,
                                               upper.empty() ? written_token(*token) : shown_backup_text(upper)));
    }
    bool at_schema_word() const { return at_word("DATABASE") || at_word("SCHEMA"); }
    bool refuse_schema(std::string_view verb) {
        // Reads peek() untested, so it may be called only after at_schema_word() has answered
        // true.
        return refuse(peek()->line, fmt::format("{} {}, che tocca un altro database", verb, upper_word(*peek())));
    }

    // A table's, column's or key's name, never with a schema's name and a dot before it.
    bool name() {
        const BackupToken* token = peek();
        if (!token || (token->kind != Kind::Backtick && token->kind != Kind::Word)) return unexpected();
        ++pos_;
        // A dot after the name is looked at but not consumed. With a name or * behind it the
        // statement names a schema and is refused as such; with anything else the dot stays for
        // the next step, which finds it out of place.
        if (at_punct('.')) {
            const BackupToken* after = peek(1);
            if (after && (after->kind == Kind::Word || after->kind == Kind::Backtick || after->kind == Kind::DoubleQuoted ||
                          (after->kind == Kind::Punct && after->text == "*")))
                return refuse(after->line, fmt::format("un nome con lo schema davanti ({}.{})", written_token(*token),
                                                       written_token(*after)));
        }
        return true;
    }
    bool names_in_parentheses() {
        if (!expect_punct('(')) return false;
        do
            if (!name()) return false;
        while (accept_punct(','));
        return expect_punct(')');
    }

    // --- SET ---------------------------------------------------------------------------

    void set_statement() {
        do
            if (!assignment()) return;
        while (accept_punct(','));
        // A value was accepted and something other than a comma follows, so it was the start of an
        // expression: in SET sql_notes = 0 + 1 the 0 is taken and the + ends up here.
        if (const BackupToken* token = peek())
            refuse(token->line, fmt::format("SET {} con un valore calcolato", target_));
    }

    // Two shapes pass besides NAMES: a user variable that saves a setting, and a setting that
    // receives a literal or a saved value. SET @OLD_SQL_MODE = @@SQL_MODE is the first:
    // kept_setting gives sql_mode and the lowered right side equals it. target_ is set as soon as
    // the left side is accepted, for the refusals that follow.
    bool assignment() {
        const BackupToken* token = peek();
        if (!token) return unexpected();
        const std::string upper = upper_word(*token);
        if (token->kind == Kind::Variable) {
            const KeptSetting* kept = kept_setting(*token);
            if (!kept) return refuse(token->line, fmt::format("la variabile {}, che un backup non usa", written_token(*token)));
            target_ = written_token(*token);
            ++pos_;
            if (!accept_punct('='))
                return refuse(peek() ? peek()->line : end_line_,
                              fmt::format("SET {} con un'assegnazione che un backup non contiene", target_));
            const BackupToken* value = peek();
            if (!value) return unexpected();
            // A user variable only ever keeps its own setting, to give it back later.
            if (value->kind != Kind::SystemVariable || value->cut || domain::ascii_lower(value->text) != kept->setting)
                return refuse(value->line,
                              fmt::format("SET {} = {}, che un backup non contiene", target_, written_token(*value)));
            ++pos_;
            return true;
        }
        // Catches both spellings, @@global.x and GLOBAL x, before the general refusals below, so
        // that the message names the reason: a global setting would outlast the session.
        if ((token->kind == Kind::SystemVariable && domain::ascii_lower(token->text).starts_with("global.")) ||
            upper == "GLOBAL")
            return refuse(token->line, "SET GLOBAL, che un backup non contiene");
        if (upper == "NAMES") return names();
        if (token->kind != Kind::Word)
            return refuse(token->line, fmt::format("SET {}, che un backup non contiene", written_token(*token)));
        const std::string setting = domain::ascii_lower(token->text);
        // SET SESSION sql_mode also ends here, because SESSION is read as the setting's name and
        // is not in the list.
        if (token->cut || !contains(kSettings, setting))
            return refuse(token->line, fmt::format("SET {}, che un backup non contiene", shown_backup_text(setting, token->cut)));
        target_ = setting;
        ++pos_;
        if (!accept_punct('='))
            return refuse(peek() ? peek()->line : end_line_,
                          fmt::format("SET {} con un'assegnazione che un backup non contiene", setting));
        return setting_value(setting);
    }

    // Called with the position still on NAMES. The character set may be a word or a quoted text,
    // unlike for character_set_client, where only a word passes; either way it must be one of
    // kCharsets, so DEFAULT is refused.
    bool names() {
        ++pos_;
        target_ = "NAMES";
        const BackupToken* charset = peek();
        if (!charset) return unexpected();
        if ((charset->kind != Kind::Word && charset->kind != Kind::SingleQuoted) || charset->cut || !is_charset(charset->text))
            return refuse(charset->line, fmt::format("SET NAMES {}, che un backup non usa", written_token(*charset)));
        ++pos_;
        if (!accept("COLLATE")) return true;
        const BackupToken* collation = peek();
        if (!collation) return unexpected();
        if ((collation->kind != Kind::Word && collation->kind != Kind::SingleQuoted) || collation->cut ||
            !is_collation(collation->text))
            return refuse(collation->line, fmt::format("SET NAMES COLLATE {}, che un backup non usa", written_token(*collation)));
        ++pos_;
        return true;
    }

    // Checks the right side against what a dump writes for this very setting. A user variable is
    // judged by kept_setting alone; a literal must fit the setting's own branch, which sets
    // written. Otherwise the common refusal at the end answers, and the position moves only on
    // success.
    bool setting_value(const std::string& setting) {
        const BackupToken* value = peek();
        if (!value) return unexpected();
        if (value->kind == Kind::Variable) {
            // Given back from a user variable: only the one that keeps this very setting.
            const KeptSetting* kept = kept_setting(*value);
            if (!kept) return refuse(value->line, fmt::format("la variabile {}, che un backup non usa", written_token(*value)));
            if (kept->setting != setting)
                return refuse(value->line, fmt::format("SET {} = {}, una variabile che non ne ha salvato il valore", setting,
                                                       written_token(*value)));
            ++pos_;
            return true;
        }
        bool written = false;
        if (setting == "sql_mode") {
            // A list cut short could hide a forbidden flag behind the cut, so it is refused
            // without being judged. An unquoted mode or a number leaves written false too.
            if (value->kind == Kind::SingleQuoted && !value->cut) {
                if (const std::optional<std::string> mode = refused_mode(value->text))
                    return refuse(value->line, fmt::format("SET sql_mode con {}, che fa leggere i testi al server in un altro modo",
                                                           shown_backup_text(*mode)));
                written = true;
            }
        } else if (setting == "character_set_client") {
            written = value->kind == Kind::Word && !value->cut && is_charset(value->text);
        } else if (setting == "character_set_results") {
            written = value->kind == Kind::Word && !value->cut && (is_charset(value->text) || upper_word(*value) == "NULL");
        } else if (setting == "collation_connection") {
            written = value->kind == Kind::Word && !value->cut && is_collation(value->text);
        } else if (setting == "time_zone") {
            written = value->kind == Kind::SingleQuoted && value->text == "+00:00";
        } else {
            // The checks and the notes are turned off, and given back.
            written = value->kind == Kind::Number && value->text == "0";
        }
        if (!written)
            return refuse(value->line, fmt::format("SET {} = {}, che un backup non contiene", setting, written_token(*value)));
        ++pos_;
        return true;
    }

    // --- DROP, ALTER ---------------------------------------------------------------------

    void drop_statement() {
        // Tested before the kinds so that DROP DATABASE gets the message about another database
        // rather than the general one. Of the rest, only DROP TABLE or DROP VIEW with IF EXISTS
        // and a single name passes: finished() refuses a second table.
        if (at_schema_word()) {
            refuse_schema("DROP");
            return;
        }
        // A view's DROP stands before the view, whose refusal says why it cannot be restored.
        if (accept("TABLE")) statement_ = "DROP TABLE";
        else if (accept("VIEW")) statement_ = "DROP VIEW";
        else return (void)refuse_kind("DROP");
        (void)(expect("IF") && expect("EXISTS") && name() && finished());
    }

    // The one accepted form is ALTER TABLE name DISABLE KEYS or ENABLE KEYS, which a dump puts
    // around a table's rows. A change to a column or a key is refused at the word after the name.
    void alter_statement() {
        if (at_schema_word()) {
            refuse_schema("ALTER");
            return;
        }
        if (!at_word("TABLE")) {
            refuse_kind("ALTER");
            return;
        }
        (void)(expect_then("TABLE", "ALTER TABLE") && name() && (accept("DISABLE") || accept("ENABLE") || unexpected()) &&
               expect("KEYS") && finished());
    }

    // --- CREATE --------------------------------------------------------------------------

    void create_statement() {
        // CREATE TABLE is the only CREATE that can pass; every path below this branch ends in a
        // refusal and only chooses its words. TABLE must follow directly, so CREATE TEMPORARY
        // TABLE is refused at TEMPORARY.
        if (at_word("TABLE")) {
            (void)(expect_then("TABLE", "CREATE TABLE") && create_table());
            return;
        }
        if (at_schema_word()) {
            refuse_schema("CREATE");
            return;
        }
        // A view, trigger, routine or event, after what a dump writes before it (its
        // definer, its algorithm).
        while (const BackupToken* token = peek()) {
            // Tokens that are no words, such as = and quoted names, are stepped over, which
            // carries the loop past a definer to the object's kind. In CREATE SQL SECURITY INVOKER
            // VIEW v the words up to INVOKER are modifiers and VIEW picks the message.
            const std::string upper = upper_word(*token);
            if (upper == "VIEW") return (void)unmovable("vista");
            if (upper == "TRIGGER") return (void)unmovable("trigger");
            if (upper == "FUNCTION" || upper == "PROCEDURE") return (void)unmovable("routine");
            if (upper == "EVENT") return (void)unmovable("evento");
            if (token->kind == Kind::Word && !contains(kObjectModifiers, upper)) return (void)refuse_kind("CREATE");
            ++pos_;
        }
        unexpected();
    }

    // What the swap into the live schema cannot move, in the server's own backups too.
    bool unmovable(std::string_view object) {
        const std::uint64_t line = peek()->line;
        ++pos_;
        while (accept("IF") || accept("NOT") || accept("EXISTS")) {
        }
        const BackupToken* token = peek();
        if (!token) return refuse(line, fmt::format("oggetti che non si possono spostare ({})", object), false);
        std::string named = plain_name(*token);
        // Shows both parts of a qualified name: for db.v the first name is at 0, the dot at 1 and
        // the second name at 2, giving "vista db.v".
        if (at_punct('.', 1) && peek(2)) named += "." + plain_name(*peek(2));
        return refuse(token->line, fmt::format("oggetti che non si possono spostare ({} {})", object, named), false);
    }

    // Needs at least one definition in parentheses, so CREATE TABLE a LIKE b fails at LIKE. A
    // query after the closing parenthesis, AS SELECT, fails in table_options, which knows no such
    // word.
    bool create_table() {
        if (!name() || !expect_punct('(')) return false;
        do
            if (!create_definition()) return false;
        while (accept_punct(','));
        return expect_punct(')') && table_options();
    }

    // Reads one entry between the commas. Key and constraint words are tried before a column's
    // name, so a column called key is taken as a column only in backquotes; KEY as a bare word
    // starts an index. A primary key takes no name of its own, hence index_rest(false).
    bool create_definition() {
        if (accept("PRIMARY")) return expect("KEY") && index_rest(false);
        if (accept("UNIQUE") || accept("FULLTEXT") || accept("SPATIAL")) {
            if (!accept("KEY")) (void)accept("INDEX");
            return index_rest(true);
        }
        if (accept("KEY") || accept("INDEX")) return index_rest(true);
        if (accept("CONSTRAINT")) {
            // The constraint's name is optional. A bare word that names a kind is not taken as the
            // name: CONSTRAINT CHECK (...) has none, while CONSTRAINT c CHECK (...) is named c.
            const bool named = at(Kind::Backtick) || (at(Kind::Word) && !at_word("PRIMARY") && !at_word("UNIQUE") &&
                                                      !at_word("FOREIGN") && !at_word("CHECK"));
            if (named && !name()) return false;
            if (accept("PRIMARY")) return expect("KEY") && index_rest(false);
            if (accept("UNIQUE")) {
                if (!accept("KEY")) (void)accept("INDEX");
                return index_rest(true);
            }
            if (accept("FOREIGN")) return expect("KEY") && foreign_key();
            if (accept("CHECK")) return json_check();
            return unexpected();
        }
        if (accept("FOREIGN")) return expect("KEY") && foreign_key();
        if (accept("CHECK")) return json_check();
        return name() && data_type() && column_attributes();
    }

    // The rest of a key after its kind: its name, its columns and its options.
    bool index_rest(bool named) {
        // USING is excluded so that KEY USING BTREE (a) is read as an index without a name.
        if (named && (at(Kind::Backtick) || (at(Kind::Word) && !at_word("USING"))) && !name()) return false;
        if (accept("USING") && !index_type()) return false;
        if (!expect_punct('(')) return false;
        do {
            if (!name()) return false;
            // An optional prefix length, as in a(10). Columns must be names: an expression in
            // parentheses fails in name() above.
            if (accept_punct('(') && !(expect(Kind::Number) && expect_punct(')'))) return false;
            if (!accept("ASC")) (void)accept("DESC");
        } while (accept_punct(','));
        if (!expect_punct(')')) return false;
        // Options may come in any order and number. The first token that is none ends the loop
        // with true; whether it may stand there is decided by create_table, which wants a comma or
        // a closing parenthesis.
        while (true) {
            if (accept("USING")) {
                if (!index_type()) return false;
            } else if (accept("COMMENT")) {
                if (!expect(Kind::SingleQuoted)) return false;
            } else if (accept("KEY_BLOCK_SIZE")) {
                (void)accept_punct('=');
                if (!expect(Kind::Number)) return false;
            } else if (at_word("NOT") && at_word("IGNORED", 1)) {
                pos_ += 2;
            } else if (!(accept("INVISIBLE") || accept("VISIBLE") || accept("IGNORED"))) {
                return true;
            }
        }
    }
    bool index_type() { return accept("BTREE") || accept("HASH") || accept("RTREE") || unexpected(); }

    // The index name before the columns is taken only in backquotes. The referenced table goes
    // through name(), so a key that points to a table of a named schema is refused like any
    // qualified name.
    bool foreign_key() {
        if (at(Kind::Backtick) && !name()) return false;
        if (!names_in_parentheses() || !expect("REFERENCES") || !name() || !names_in_parentheses()) return false;
        while (true) {
            if (accept("MATCH")) {
                if (!(accept("FULL") || accept("PARTIAL") || accept("SIMPLE") || unexpected())) return false;
            } else if (accept("ON")) {
                if (!(accept("DELETE") || accept("UPDATE") || unexpected())) return false;
                const bool action = accept("RESTRICT") || accept("CASCADE") ||
                                    (accept("SET") && (accept("NULL") || accept("DEFAULT") || unexpected())) ||
                                    (accept("NO") && expect("ACTION"));
                // SET or NO with a wrong word after it has already recorded a refusal; a word that
                // begins no action, as in ON DELETE FOO, has not, and gets it here.
                if (!action) return refusal_ ? false : unexpected();
            } else {
                return true;
            }
        }
    }

    // The check the server writes itself on a JSON column: CHECK (json_valid(`column`)).
    bool json_check() {
        return expect_punct('(') && expect("JSON_VALID") && expect_punct('(') && name() && expect_punct(')') &&
               expect_punct(')');
    }

    // The arguments are checked for their kind only, not against the type, so one loop serves
    // DECIMAL(10,2) and ENUM('a','b'). The sign words may follow in any order.
    bool data_type() {
        const BackupToken* token = peek();
        if (!token || !contains(kColumnTypes, upper_word(*token))) return unexpected();
        ++pos_;
        if (accept_punct('(')) {
            do
                if (!(accept(Kind::Number) || accept(Kind::SingleQuoted) || unexpected())) return false;
            while (accept_punct(','));
            if (!expect_punct(')')) return false;
        }
        while (accept("UNSIGNED") || accept("SIGNED") || accept("ZEROFILL")) {
        }
        return true;
    }

    // Stops in front of the comma or parenthesis that ends the definition and leaves it to
    // create_table. Each round takes one attribute together with its value. Anything not listed is
    // refused, so a generated column fails at GENERATED or AS and an inline foreign key at
    // REFERENCES.
    bool column_attributes() {
        while (peek() && !at_punct(',') && !at_punct(')')) {
            bool ok = true;
            if (accept("NOT")) ok = expect("NULL");
            else if (accept("NULL") || accept("AUTO_INCREMENT") || accept("INVISIBLE") || accept("VISIBLE") ||
                     accept("DEFAULT_GENERATED") || accept("BINARY"))
                ok = true;
            else if (accept("DEFAULT")) ok = accept("NULL") || current_timestamp() || constant();
            else if (accept("ON")) ok = expect("UPDATE") && (current_timestamp() || unexpected());
            else if (accept("PRIMARY")) ok = expect("KEY");
            else if (accept("UNIQUE")) (void)accept("KEY");
            else if (accept("KEY")) ok = true;
            else if (accept("COMMENT")) ok = expect(Kind::SingleQuoted);
            else if (accept("CHARACTER")) ok = expect("SET") && charset_name();
            else if (accept("CHARSET") || accept("COLLATE")) ok = charset_name();
            else if (accept("CHECK")) ok = json_check();
            else if (accept("COMPRESSED")) ok = !accept_punct('=') || expect(Kind::Word);
            else if (accept("COLUMN_FORMAT") || accept("STORAGE")) ok = expect(Kind::Word);
            else if (accept("SRID")) ok = expect(Kind::Number);
            else ok = unexpected();
            if (!ok) return false;
        }
        return true;
    }

    // CURRENT_TIMESTAMP, CURRENT_TIMESTAMP() or CURRENT_TIMESTAMP(3): the one call of a
    // table's definition a dump writes, evaluated by the server when a row is written.
    bool current_timestamp() {
        // False without a refusal when the word is not there, so that after DEFAULT the constant
        // can still be tried; after ON UPDATE the caller adds unexpected() itself.
        if (!accept("CURRENT_TIMESTAMP")) return false;
        if (!accept_punct('(')) return true;
        (void)accept(Kind::Number);
        return expect_punct(')');
    }

    // A constant as a default: a number (with its sign), a string, a hexadecimal or bit value,
    // a _binary string.
    bool constant() {
        // The method ends in a refusal of its own, so it must come last in a chain of
        // alternatives. A sign needs a number behind it: -5 passes, -'5' does not.
        if (accept_punct('-') || accept_punct('+')) return expect(Kind::Number);
        if (accept(Kind::Number) || accept(Kind::SingleQuoted)) return true;
        if (accept("_BINARY")) return accept(Kind::SingleQuoted) || expect(Kind::Number);
        const std::string upper = peek() ? upper_word(*peek()) : std::string();
        const BackupToken* digits = peek(1);
        // X and B introduce a value only with the quote directly after them. X'0F' passes; B'102'
        // fails on the 2; a text cut short fails because its unseen rest cannot be checked.
        if ((upper == "X" || upper == "B") && digits && digits->kind == Kind::SingleQuoted && digits->adjacent &&
            !digits->cut && all_digits_of(digits->text, upper == "X")) {
            pos_ += 2;
            return true;
        }
        return unexpected();
    }

    // The name is not looked up in kCharsets: that list concerns the text the client sends, while
    // this one describes a column or a table.
    bool charset_name() { return accept(Kind::Word) || expect(Kind::SingleQuoted); }

    // Reads to the end of the statement, so it also judges whatever trails the options. Commas
    // between options are skipped, and the = after an option's name may be left out. Words such as
    // PARTITION, UNION or SELECT match no branch and are refused by the last one.
    bool table_options() {
        while (peek()) {
            if (accept_punct(',')) continue;
            const bool by_default = accept("DEFAULT");
            bool ok = true;
            if (accept("CHARSET") || accept("COLLATE")) {
                (void)accept_punct('=');
                ok = charset_name();
            } else if (accept("CHARACTER")) {
                ok = expect("SET");
                (void)accept_punct('=');
                ok = ok && charset_name();
            } else if (by_default) {
                // DEFAULT may stand only before a character set or collation. This branch has to
                // come before those that read peek() untested, because the tokens may have run out
                // after DEFAULT.
                ok = unexpected();
            } else if (accept("ENGINE")) {
                (void)accept_punct('=');
                ok = engine();
            } else if (accept("AUTO_INCREMENT")) {
                (void)accept_punct('=');
                ok = expect(Kind::Number);
            } else if (accept("COMMENT")) {
                (void)accept_punct('=');
                ok = expect(Kind::SingleQuoted);
            } else if (accept("ROW_FORMAT")) {
                (void)accept_punct('=');
                ok = expect(Kind::Word);
            } else if (accept("ENCRYPTED")) {
                (void)accept_punct('=');
                ok = accept("YES") || expect("NO");
            } else if (peek()->kind == Kind::Word && contains(kNumberOptions, upper_word(*peek()))) {
                ++pos_;
                (void)accept_punct('=');
                ok = accept("DEFAULT") || expect(Kind::Number);
            } else if ((at_word("DATA") || at_word("INDEX")) && at_word("DIRECTORY", 1)) {
                ok = refuse(peek(1)->line,
                            fmt::format("{} DIRECTORY, che mette una tabella fuori dal database", upper_word(*peek())));
            } else if (at_word("CONNECTION")) {
                ok = refuse(peek()->line, "CONNECTION, che collega una tabella a un altro server");
            } else {
                ok = unexpected();
            }
            if (!ok) return false;
        }
        return true;
    }

    bool engine() {
        const BackupToken* token = peek();
        if (!token) return unexpected();
        if ((token->kind != Kind::Word && token->kind != Kind::SingleQuoted) ||
            !contains(kEngines, domain::ascii_upper(token->text)))
            return refuse(token->line, fmt::format("il motore {}, mentre si ripristinano solo tabelle InnoDB, MyISAM, Aria o MEMORY",
                                                   shown_backup_text(token->text, token->cut)));
        ++pos_;
        return true;
    }

    std::span<const BackupToken> tokens_;
    std::uint64_t end_line_;
    // The next token to read. It only moves forward: the steps look ahead with peek() instead of
    // going back.
    std::size_t pos_ = 0;
    std::string statement_;  // as the refusals call it: "CREATE TABLE"
    std::string target_;     // what the last SET assignment set
    // Empty while nothing has been refused; statement() moves it out, so a parser serves for one
    // statement.
    std::optional<BackupRefusal> refusal_;
};

// What stands among a row's values and is no constant.
BackupRefusal not_a_constant(std::uint64_t line, std::string_view shown) {
    return BackupRefusal{line, fmt::format("{} tra i valori di un INSERT, dove un backup scrive solo costanti", shown), true};
}
BackupRefusal not_a_constant(const BackupToken& token) {
    // A row's strings are read without their text.
    return not_a_constant(token.line, token.kind == Kind::SingleQuoted ? "un testo" : written_token(token));
}

}  // namespace

}  // namespace backup_grammar

using namespace backup_grammar;

// Shortens before it adds the mark: a text of 70 bytes gives its first 64 and an ellipsis. A token
// already cut gets the ellipsis even when fewer bytes are left.
std::string shown_backup_text(std::string_view text, bool cut) {
    std::string out = domain::to_valid_utf8(text.substr(0, kShown));
    if (cut || text.size() > kShown) out += "…";
    return out;
}

// Rebuilds the token with the marks its text lacks. They count towards kShown: a backquoted name
// of 64 bytes becomes 66, so the opening mark, 63 bytes and the ellipsis are shown. A
// single-quoted text goes through the default branch and appears without its quotes.
std::string written_token(const BackupToken& token) {
    switch (token.kind) {
    case Kind::Backtick: return shown_backup_text(fmt::format("`{}`", token.text), token.cut);
    case Kind::DoubleQuoted: return shown_backup_text(fmt::format("\"{}\"", token.text), token.cut);
    case Kind::Variable:
        return shown_backup_text(token.quoted ? fmt::format("@'{}'", token.text) : "@" + token.text, token.cut);
    case Kind::SystemVariable: return shown_backup_text("@@" + token.text, token.cut);
    default: return shown_backup_text(token.text, token.cut);
    }
}

BackupStatements::QuotedText BackupStatements::next_quoted_text() const {
    if (reading_ != Reading::Insert) return QuotedText::Kept;
    if (insert_ == InsertStep::Digits) return digits_;
    // Relies on the order in which InsertStep is declared: the steps before VALUES come ahead of
    // RowOpen, those of the rows after it. A step added in the wrong place would change how texts
    // are read.
    return insert_ < InsertStep::RowOpen ? QuotedText::Kept : QuotedText::Skipped;
}

// The first token of a statement picks the reading, which then lasts until end() is called:
// nothing here notices where a statement ends. Of a held statement only its excessive length is
// refused here.
std::optional<BackupRefusal> BackupStatements::take(const BackupToken& token) {
    if (reading_ == Reading::Insert) return insert_token(token);
    if (reading_ == Reading::Held) {
        // Tested before the token is added: 20000 tokens fit and the next one is refused, so
        // memory stays bounded even if the statement never ends.
        if (held_.size() >= kLongestHeldStatement)
            return BackupRefusal{token.line,
                                 fmt::format("un'istruzione {} troppo lunga", shown_backup_text(upper_word(held_.front()))), true};
        held_.push_back(token);
        return std::nullopt;
    }
    const std::string verb = upper_word(token);
    if (verb == "SET" || verb == "DROP" || verb == "CREATE" || verb == "ALTER" || verb == "LOCK" || verb == "UNLOCK") {
        reading_ = Reading::Held;
        held_.clear();
        held_.push_back(token);
        return std::nullopt;
    }
    // Not held: an INSERT can carry any number of rows, so it is followed step by step and the
    // length limit does not apply. The next token must be INTO.
    if (verb == "INSERT") {
        reading_ = Reading::Insert;
        insert_ = InsertStep::Into;
        return std::nullopt;
    }
    // The client's commands among them (USE, DELIMITER, source, system ...) act at the end of
    // their line: refused at once.
    if (verb == "USE") return BackupRefusal{token.line, "il comando USE, che passa a un altro database", true};
    if (verb == "DELIMITER")
        return BackupRefusal{
            token.line, "DELIMITER (un backup lo scrive solo per trigger, routine ed eventi, oggetti che non si possono spostare)",
            false};
    if (token.kind == Kind::Word && !verb.empty())
        return BackupRefusal{token.line, fmt::format("l'istruzione {}, che un backup non contiene", shown_backup_text(verb)), true};
    if (token.kind == Kind::Word)
        return BackupRefusal{token.line, fmt::format("l'istruzione {}, che un backup non contiene", written_token(token)), true};
    return BackupRefusal{token.line, fmt::format("un'istruzione che comincia con {}", written_token(token)), true};
}

// Takes one step for each token. INSERT INTO t VALUES (1),(2) runs through Into, Name, AfterName,
// RowOpen, Value, AfterValue and AfterRow, then RowOpen again for the second row. A word between
// INSERT and INTO, such as IGNORE, and a list of columns after the name are refused.
std::optional<BackupRefusal> BackupStatements::insert_token(const BackupToken& token) {
    const auto unexpected = [&] {
        return BackupRefusal{token.line, fmt::format("INSERT con {}, che un backup non contiene", written_token(token)), true};
    };
    const bool is_punct = token.kind == Kind::Punct;
    const char punct = is_punct ? token.text[0] : '\0';
    switch (insert_) {
    case InsertStep::Into:
        if (upper_word(token) != "INTO") return unexpected();
        insert_ = InsertStep::Name;
        return std::nullopt;
    case InsertStep::Name:
        if (token.kind != Kind::Backtick && token.kind != Kind::Word) return unexpected();
        insert_name_ = written_token(token);
        insert_ = InsertStep::AfterName;
        return std::nullopt;
    case InsertStep::AfterName:
        if (punct == '.') {
            // The statement is lost already, as both paths of Dotted refuse; the step waits for
            // one more token to show the full name.
            insert_ = InsertStep::Dotted;
            return std::nullopt;
        }
        if (upper_word(token) != "VALUES") return unexpected();
        insert_ = InsertStep::RowOpen;
        return std::nullopt;
    case InsertStep::Dotted:
        if (token.kind == Kind::Word || token.kind == Kind::Backtick || token.kind == Kind::DoubleQuoted || punct == '*')
            return BackupRefusal{token.line,
                                 fmt::format("un nome con lo schema davanti ({}.{})", insert_name_, written_token(token)), true};
        return unexpected();
    case InsertStep::RowOpen:
        if (punct != '(') return unexpected();
        insert_ = InsertStep::Value;
        return std::nullopt;
    case InsertStep::AfterRow:
        // Only a further row may follow, so ON DUPLICATE KEY UPDATE is refused at ON.
        if (punct != ',') return unexpected();
        insert_ = InsertStep::RowOpen;
        return std::nullopt;
    case InsertStep::AfterValue:
        if (punct == ',') {
            insert_ = InsertStep::Value;
            return std::nullopt;
        }
        if (punct == ')') {
            insert_ = InsertStep::AfterRow;
            return std::nullopt;
        }
        // Neither comma nor parenthesis: the value was part of an expression. In (1 + 2) the 1 is
        // taken and the + is refused below.
        break;
    case InsertStep::Value:
    case InsertStep::Signed:
    case InsertStep::Introduced:
    case InsertStep::Digits: return value_token(token);
    }
    return not_a_constant(token);
}

std::optional<BackupRefusal> BackupStatements::value_token(const BackupToken& token) {
    const InsertStep step = insert_;
    // Assumes the value is complete; the prefixes below, a minus, _binary, X and B, set their own
    // step instead. So -5 runs from Value to Signed and then to AfterValue.
    insert_ = InsertStep::AfterValue;
    const std::string upper = upper_word(token);
    switch (step) {
    case InsertStep::Signed:
        if (token.kind == Kind::Number) return std::nullopt;
        break;
    case InsertStep::Introduced:
        if (token.kind == Kind::SingleQuoted || token.kind == Kind::Number) return std::nullopt;
        break;
    case InsertStep::Digits:
        // The digits were read as such (next_quoted_text); X or b alone would be a name.
        if (token.kind == Kind::SingleQuoted && token.adjacent) return std::nullopt;
        // Here X or B turned out to introduce nothing, so the refusal shows that word and not the
        // present token, which may be a plain comma.
        return not_a_constant(token.line, digits_word_);
    default:
        // Reached for Value alone, as the other steps insert_token sends here have cases of their
        // own. Unlike a column's default, a value may not begin with a plus.
        if (token.kind == Kind::Number || token.kind == Kind::SingleQuoted || upper == "NULL") return std::nullopt;
        if (token.kind == Kind::Punct && token.text == "-") {
            insert_ = InsertStep::Signed;
            return std::nullopt;
        }
        if (upper == "_BINARY") {
            insert_ = InsertStep::Introduced;
            return std::nullopt;
        }
        if (upper == "X" || upper == "B") {
            insert_ = InsertStep::Digits;
            digits_ = upper == "X" ? QuotedText::HexDigits : QuotedText::BitDigits;
            digits_word_ = token.text;
            return std::nullopt;
        }
        break;
    }
    const bool named = token.kind == Kind::Word || token.kind == Kind::Backtick || token.kind == Kind::DoubleQuoted;
    // Only changes the message: the name would be refused as no constant anyway. It is recognised
    // in backquotes and double quotes too.
    if (named && !token.cut && domain::ascii_upper(token.text) == "LOAD_FILE")
        return BackupRefusal{token.line, "LOAD_FILE, che legge un file", true};
    return not_a_constant(token);
}

std::optional<BackupRefusal> BackupStatements::end(std::uint64_t line) {
    const Reading reading = reading_;
    // Reset first, so that the next token begins a new statement whatever this one's outcome.
    // held_ is left as it is: Parser reads it now and the next held verb clears it.
    reading_ = Reading::None;
    if (reading == Reading::Held) return Parser(held_, line).statement();
    // Complete only right after a row's closing parenthesis: a statement ending in "VALUES (1),"
    // stops at RowOpen and is refused. With no token since the last end there is nothing to judge,
    // and the empty statement passes.
    if (reading == Reading::Insert && insert_ != InsertStep::AfterRow)
        return BackupRefusal{line, "un'istruzione INSERT incompleta", true};
    return std::nullopt;
}

}  // namespace nuv::engine::database

/*
 * Finds the SQL inside C++ source text and checks the columns it names against a schema. The
 * source is cut into tokens, the tokens into units that end at a semicolon or a block brace, and
 * the SQL literals of a unit are joined, with gaps where code supplies a part, and analysed as one
 * statement. Column uses, probed columns and created columns gather in one census over all
 * sources. Comparing with the schema comes last, because a column created or probed in one source
 * also counts for the others. Everything rests on neighbouring tokens, not on a full grammar.
 */
#include "db/catalog_statements.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace nuv::testing::catalog_statements {

namespace catalog_statements_reading {

// ---- C++ tokens ----------------------------------------------------------------------------

enum class Kind : std::uint8_t { Word, Text, Mark };

// The line is the one where the token starts; joined string literals keep the line of the first,
// and a mark's text is a single character.
struct Token {
    Kind kind;
    std::string text;
    std::size_t line;
};

// The cast matters because the character functions are undefined for negative values, which a byte
// above 127 can be where char is signed.
bool word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Tells literals that could name a table or column, like "SONGS", from pieces of text such as "a
// b" or an empty string.
bool plain_word(std::string_view text) {
    return !text.empty() && word_start(text.front()) && std::all_of(text.begin(), text.end(), word_char);
}

// Accepts null, so callers can pass the neighbour of the first or last token without a check of
// their own.
bool is_mark(const Token* token, char mark) { return token && token->kind == Kind::Mark && token->text[0] == mark; }

bool is_word(const Token* token, std::string_view word) {
    return token && token->kind == Kind::Word && token->text == word;
}

// Words, string literals (adjacent ones joined, escapes read, raw strings as written) and
// single marks; comments, character literals, numbers and preprocessor lines are left out.
std::vector<Token> cpp_tokens(std::string_view src) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    std::size_t line = 1;
    // Stays true through leading white space, so an indented # still starts a directive but one
    // later in the line does not.
    bool line_start = true;
    // Comments and line breaks push no token, so literals separated only by them still meet here:
    // "SELECT a " followed by "FROM t" on the next line becomes one text.
    const auto push_text = [&tokens](std::string text, std::size_t at) {
        if (!tokens.empty() && tokens.back().kind == Kind::Text) tokens.back().text += text;
        else tokens.push_back({Kind::Text, std::move(text), at});
    };
    // Counts the line breaks in the stretch it jumps over; without this every token after a block
    // comment or a raw string would report too low a line.
    const auto advance_to = [&](std::size_t stop) {
        line += static_cast<std::size_t>(std::count(src.begin() + static_cast<std::ptrdiff_t>(i),
                                                    src.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
        i = stop;
    };
    while (i < src.size()) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
            line_start = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (line_start && c == '#') {
            // A directive runs on while its line break follows a backslash. The break that ends it
            // is left for the main loop, which counts it and starts a new line. The first
            // character is the #, so looking one back is valid by the time a break is met.
            while (i < src.size() && !(src[i] == '\n' && src[i - 1] != '\\')) {
                if (src[i] == '\n') ++line;
                ++i;
            }
            continue;
        }
        line_start = false;
        if (src.substr(i, 2) == "//") {
            while (i < src.size() && src[i] != '\n') ++i;
            continue;
        }
        if (src.substr(i, 2) == "/*") {
            const std::size_t end = src.find("*/", i + 2);
            advance_to(end == std::string_view::npos ? src.size() : end + 2);
            continue;
        }
        if (word_start(c)) {
            std::size_t j = i;
            while (j < src.size() && word_char(src[j])) ++j;
            const std::string_view word = src.substr(i, j - i);
            // A word that touches a quote may be the prefix of a literal rather than a name.
            if (j < src.size() && src[j] == '"') {
                if (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR") {
                    const std::size_t open = src.find('(', j);
                    // The delimiter between the quote and the parenthesis is part of the end mark:
                    // R"sql(...)sql" ends at )sql", so a plain )" inside the text does not end it.
                    const std::string close = ")" + std::string(src.substr(j + 1, open - j - 1)) + "\"";
                    const std::size_t end = src.find(close, open);
                    // Taken before the jump, which moves the line to the end of the literal.
                    const std::size_t at = line;
                    std::string text(src.substr(open + 1, end - open - 1));
                    advance_to(end + close.size());
                    push_text(std::move(text), at);
                    continue;
                }
                if (word == "u8" || word == "u" || word == "U" || word == "L") {
                    // Drops the prefix and stays at the quote, so the next turn reads an ordinary
                    // literal.
                    i = j;
                    continue;
                }
            }
            tokens.push_back({Kind::Word, std::string(word), line});
            i = j;
            continue;
        }
        // Takes digit separators along with the number; otherwise the quote in 1'000 would be read
        // as the start of a character literal.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < src.size() && (word_char(src[i]) || src[i] == '.' || src[i] == '\'')) ++i;
            continue;
        }
        if (c == '"') {
            std::string text;
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != '"') {
                // Stepping over both characters keeps an escaped quote from ending the literal.
                if (src[j] == '\\' && j + 1 < src.size()) {
                    const char e = src[j + 1];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    j += 2;
                } else {
                    text += src[j++];
                }
            }
            push_text(std::move(text), line);
            i = j + 1;
            continue;
        }
        // Skipped as a whole so that a quote, brace or semicolon in a character literal neither
        // opens a string nor moves the nesting.
        if (c == '\'') {
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != '\'') j += src[j] == '\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        // An operator of several characters arrives as several marks, for instance -> as - and
        // then >, and code that looks for one has to test them in turn.
        tokens.push_back({Kind::Mark, std::string(1, c), line});
        ++i;
    }
    return tokens;
}

// ---- SQL ------------------------------------------------------------------------------------

constexpr std::array kKeywords = {
    "select", "from", "where", "and", "or", "not", "in", "is", "null", "like", "order", "by", "asc", "desc",
    "limit", "offset", "group", "having", "join", "left", "right", "inner", "outer", "cross", "straight_join",
    "natural", "on", "using", "as", "cast", "convert", "signed", "unsigned", "distinct", "exists", "union", "all",
    "any", "some", "set", "insert", "into", "values", "update", "delete", "replace", "ignore", "for", "show",
    "columns", "tables", "table", "create", "drop", "alter", "add", "column", "modify", "change", "rename", "to",
    "if", "temporary", "primary", "key", "unique", "index", "default", "true", "false", "between", "case", "when",
    "then", "else", "end", "interval", "binary", "collate", "character", "charset", "escape", "regexp", "rlike",
    "div", "mod", "xor", "share", "nowait", "skip", "locked", "of", "separator", "duplicate", "lock", "unlock",
    "read", "write", "start", "transaction", "commit", "rollback", "session", "global", "names",
    "current_timestamp", "utc_timestamp", "database", "schema", "engine", "varchar", "char", "text", "int",
    "integer", "bigint", "tinyint", "double", "decimal", "date", "datetime", "time", "timestamp"};
// Words around which a word stands for a column.
constexpr std::array kBeforeColumn = {"select", "distinct", "where", "and", "or", "not", "on", "set", "by",
                                      "having", "when", "then", "else", "case", "straight_join"};
// Words that mark the word before them as a column, as LIKE does in "Title LIKE ?".
constexpr std::array kAfterColumn = {"from", "and", "or", "is", "in", "not", "like", "between",
                                     "asc", "desc", "then", "when", "else", "end", "regexp"};
// The comma and the parentheses are included so that the members of a list count as columns too.
constexpr std::string_view kOperators = "=<>!+-*/,()%|";
// Statements that say nothing of columns; CREATE TABLE defines them.
constexpr std::array kOtherStatements = {"set", "show", "drop", "alter", "rename", "lock", "unlock", "truncate",
                                         "use", "start", "commit", "rollback", "kill", "flush", "begin"};
// Only these kinds can tie their columns to a single table.
constexpr std::array kBindingStatements = {"select", "insert", "update", "delete", "replace"};

template <std::size_t N>
bool among(const std::array<const char*, N>& words, std::string_view word) {
    // The comparison is with a string view, so it compares the characters and not the pointers.
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The list is in lower case, so the argument must be lowered first.
bool keyword(std::string_view lowered) { return among(kKeywords, lowered); }

// Whether a literal holds SQL: one of its statement words in capitals, or a bound comparison.
bool holds_sql(std::string_view text) {
    // Works on whole words in capitals, so a message with "select" or "from" in ordinary prose is
    // not taken for SQL.
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < text.size();) {
        if (!word_start(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && word_char(text[j])) ++j;
        words.push_back(text.substr(i, j - i));
        i = j;
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string_view w = words[k];
        // The word that follows decides for INSERT, REPLACE, ORDER, GROUP, DELETE and CREATE,
        // which alone could be plain labels. An empty view stands in after the last word.
        const std::string_view next = k + 1 < words.size() ? words[k + 1] : std::string_view();
        if (w == "SELECT" || w == "WHERE" || w == "FROM" || w == "JOIN" || w == "VALUES" || w == "SET" ||
            w == "UPDATE")
            return true;
        if ((w == "INSERT" || w == "REPLACE") && next == "INTO") return true;
        if ((w == "ORDER" || w == "GROUP") && next == "BY") return true;
        if ((w == "DELETE" && next == "FROM") || (w == "CREATE" && next == "TABLE")) return true;
    }
    // Catches fragments without any statement word, such as "id=?"; ">=?" matches as well, through
    // its last two characters.
    for (const std::string_view compare : {"=?", "<?", ">?"})
        if (text.find(compare) != std::string_view::npos) return true;
    return false;
}

struct SqlToken {
    enum class Type : std::uint8_t { Word, Gap, Mark } type;
    std::string text;       // a word as written (without backquotes); a mark
    std::string qualifier;  // a.Column: a
    bool quoted = false;
    std::optional<std::string> table;  // a gap's table, when known
    std::size_t line = 0;
};

bool sql_mark(const SqlToken* token, char mark) {
    // The length test keeps the two-character mark of a quoted value from matching a single quote.
    return token && token->type == SqlToken::Type::Mark && token->text.size() == 1 && token->text[0] == mark;
}

// An unqualified, unquoted word, lowered; empty for anything else.
std::string sql_word(const SqlToken* token) {
    // A name in backquotes or behind a qualifier is never a keyword: `order` is a column, while a
    // bare ORDER belongs to the statement.
    if (!token || token->type != SqlToken::Type::Word || token->quoted || !token->qualifier.empty()) return {};
    return lower(token->text);
}

// The tokens of one literal of SQL: quoted values become a value mark, format placeholders
// ({}, {1}, {p}_name) a gap, with the table of the format's argument when it is known.
void sql_tokens(std::string_view text, std::size_t line, std::span<const std::optional<std::string>> arguments,
                std::vector<SqlToken>& out) {
    // Counts only the empty placeholders; numbered ones pick their argument themselves.
    std::size_t next_argument = 0;
    // Reads one name at i, moves i past it and returns it without backquotes. The caller makes
    // sure that a name or a backquote starts there. An unclosed backquote takes the rest of the
    // text.
    const auto read_name = [&text](std::size_t& i, bool& quoted) {
        quoted = text[i] == '`';
        if (quoted) {
            const std::size_t end = text.find('`', i + 1);
            std::string name(text.substr(i + 1, end - i - 1));
            i = end == std::string_view::npos ? text.size() : end + 1;
            return name;
        }
        std::size_t j = i;
        while (j < text.size() && word_char(text[j])) ++j;
        std::string name(text.substr(i, j - i));
        i = j;
        return name;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'') {
            // The value's content is dropped, so words inside it cannot pass for columns; an
            // escaped quote does not end it.
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '\'') j += text[j] == '\\' ? 2 : 1;
            out.push_back({SqlToken::Type::Mark, "''", {}, false, {}, line});
            i = j + 1;
        } else if (c == '{') {
            std::size_t j = text.find('}', i);
            j = j == std::string_view::npos ? text.size() : j + 1;
            const std::string_view inside = text.substr(i + 1, j - i - 2);
            std::optional<std::size_t> argument;
            // "{}" takes the next argument in turn and "{1}" the one with that index, counted from
            // 0. A named placeholder such as "{p}" matches no argument and leaves the table
            // unknown.
            if (inside.empty()) argument = next_argument++;
            else if (std::isdigit(static_cast<unsigned char>(inside.front())))
                argument = std::stoul(std::string(inside));
            // Word characters right after the brace belong to the same name, so "{p}_name" is one
            // gap and "_name" is not read as a column. The argument is then only part of the name,
            // and its table is not used.
            const bool glued = j < text.size() && word_char(text[j]);
            while (j < text.size() && word_char(text[j])) ++j;
            std::optional<std::string> table;
            if (argument && *argument < arguments.size() && !glued) table = arguments[*argument];
            out.push_back({SqlToken::Type::Gap, {}, {}, false, std::move(table), line});
            i = j;
        } else if (c == '@') {
            // Reduces variables like @row or @@name to a mark, which keeps their names out of the
            // columns.
            ++i;
            while (i < text.size() && (word_char(text[i]) || text[i] == '@')) ++i;
            out.push_back({SqlToken::Type::Mark, "@", {}, false, {}, line});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < text.size() && (word_char(text[i]) || text[i] == '.')) ++i;
            out.push_back({SqlToken::Type::Mark, "0", {}, false, {}, line});
        } else if (word_start(c) || c == '`') {
            bool quoted = false;
            SqlToken token{SqlToken::Type::Word, read_name(i, quoted), {}, quoted, {}, line};
            // The character after the dot must be able to start a name or be a star.
            const bool qualified = i + 1 < text.size() && text[i] == '.' &&
                                   (word_start(text[i + 1]) || text[i + 1] == '`' || text[i + 1] == '*');
            if (qualified) {
                ++i;
                // The first name read turns out to be the qualifier, and the name after the dot
                // becomes the token's text. Whether the token is quoted then depends on that
                // second name.
                token.qualifier = token.text;
                if (text[i] == '*') {
                    token.text = "*";
                    ++i;
                } else {
                    token.text = read_name(i, token.quoted);
                }
            }
            out.push_back(std::move(token));
        } else {
            out.push_back({SqlToken::Type::Mark, std::string(1, c), {}, false, {}, line});
            ++i;
        }
    }
}

// What one pass over the SQL tokens finds out. Slots keep an entry even for a table that is not
// known, because their number decides whether columns can be tied to one table.
struct Statement {
    std::string kind;                             // its first word, lowered; empty for a fragment
    std::vector<std::optional<std::string>> slots;  // the tables it reads or writes, when known
    std::set<std::string> aliases;                // lowered
    struct Column {
        std::string name;  // as written
        std::size_t line;
        bool ordering;  // in ORDER BY, GROUP BY or HAVING, where a select's own aliases stand too
    };
    std::vector<Column> columns;
};

Statement analyse(const std::vector<SqlToken>& tokens, const Schema& schema) {
    Statement statement;
    // A fragment that starts with a word takes that word as its kind: "AND x=?" gives "and", which
    // is in no statement list and so never ties its columns to a table.
    if (!tokens.empty() && tokens.front().type == SqlToken::Type::Word) statement.kind = sql_word(&tokens.front());
    bool ordering = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const SqlToken& token = tokens[k];
        const SqlToken* prev = k > 0 ? &tokens[k - 1] : nullptr;
        const SqlToken* next = k + 1 < tokens.size() ? &tokens[k + 1] : nullptr;
        const std::string before = sql_word(prev);
        const std::string here = sql_word(&token);
        // BY counts only after ORDER or GROUP. The state lasts until the next SELECT, WHERE, LIMIT
        // or FROM, so the columns of a later part are not treated as ordering.
        if (here == "having" || (here == "by" && (before == "order" || before == "group")))
            ordering = true;
        else if (here == "select" || here == "where" || here == "limit" || here == "from")
            ordering = false;
        // UPDATE names a table only as the first word of the statement. In "ON DUPLICATE KEY
        // UPDATE a=1" it stands further on, and the word after it is a column.
        if (before == "from" || before == "join" || before == "into" || (before == "update" && k == 1)) {
            bool slot = true;
            if (token.type == SqlToken::Type::Gap) {
                statement.slots.push_back(token.table);
            } else if (sql_mark(&token, '(')) {
                // A subquery fills a slot without a known table, which keeps the outer statement's
                // columns from being tied to the table inside.
                statement.slots.push_back(std::nullopt);
            } else if (token.type == SqlToken::Type::Word &&
                       (token.quoted || !token.qualifier.empty() || !keyword(lower(token.text)))) {
                const std::string name =
                    lower(token.qualifier.empty() ? token.text : token.qualifier + "." + token.text);
                // A name that the schema does not hold still takes its slot, with no table.
                statement.slots.push_back(schema.contains(name) ? std::optional(name) : std::nullopt);
            } else {
                // A keyword here, such as IGNORE after UPDATE, is no table, and the token goes on
                // to the tests below.
                slot = false;
            }
            if (slot) {
                // In "FROM songs s" the s is the alias; in "FROM songs WHERE" the next word is a
                // keyword and is not.
                const std::string alias = sql_word(next);
                if (!alias.empty() && !keyword(alias)) statement.aliases.insert(alias);
                continue;
            }
        }
        if (token.type != SqlToken::Type::Word) continue;
        const std::string word = lower(token.text);
        // Covers "COUNT(*) AS n" and the short form "COUNT(*) n".
        if (before == "as" || (sql_mark(prev, ')') && token.qualifier.empty() && !token.quoted && !keyword(word))) {
            statement.aliases.insert(word);
            continue;
        }
        // A qualified name is taken as a column whatever stands around it. The qualifier itself is
        // not kept.
        if (!token.qualifier.empty()) {
            if (token.text != "*") statement.columns.push_back({token.text, token.line, ordering});
            continue;
        }
        // A bare keyword is syntax, and a word before an opening parenthesis is a function.
        if ((!token.quoted && keyword(word)) || sql_mark(next, '(')) continue;
        const auto operator_mark = [](const SqlToken* t) {
            return t && t->type == SqlToken::Type::Mark && t->text.size() == 1 &&
                   kOperators.find(t->text[0]) != std::string_view::npos;
        };
        const std::string after = sql_word(next);
        // A bare word counts only when a neighbour marks a column's place: in "WHERE Title LIKE ?"
        // both neighbours of Title do.
        if (operator_mark(prev) || operator_mark(next) || among(kBeforeColumn, before) || among(kAfterColumn, after))
            statement.columns.push_back({token.text, token.line, ordering});
    }
    return statement;
}

// ---- the reading of one source ------------------------------------------------------------

class SourceReader {
public:
    // The arguments are kept as references, so they must outlive the reader; the findings go
    // straight into the caller's census.
    SourceReader(const Source& source, const Schema& schema, const std::string& prefix, Census& census)
        : source_(source), schema_(schema), prefix_(prefix), census_(census) {}

    // Gathers tokens into a unit and hands it to finish at each boundary: a semicolon outside
    // brackets, a brace that opens or closes a block, or the end of the source. The unit holds
    // pointers into the token list, which therefore must not change during the loop.
    void read() {
        const std::vector<Token> tokens = cpp_tokens(source_.text);
        std::vector<const Token*> unit;
        // Counts open parentheses, square brackets and initializer braces. Above 0 a semicolon
        // does not end the unit, so the header of a for loop stays whole, and so does a lambda
        // passed as an argument.
        int depth = 0;
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            const Token& token = tokens[k];
            if (token.kind == Kind::Mark) {
                const char mark = token.text[0];
                if (mark == '(' || mark == '[') {
                    ++depth;
                } else if (mark == ')' || mark == ']') {
                    depth = std::max(depth - 1, 0);
                } else if (mark == '{') {
                    // The text before the brace is finished first, in the outer scope, and only
                    // then does the block get a scope of its own.
                    if (depth == 0 && opens_block(unit, k > 0 ? &tokens[k - 1] : nullptr)) {
                        finish(unit);
                        scopes_.emplace_back();
                        continue;
                    }
                    ++depth;
                } else if (mark == '}') {
                    if (depth > 0) {
                        --depth;
                    } else {
                        finish(unit);
                        // The outermost scope stays even after an unmatched closing brace, because
                        // definitions are written to the last scope in the list.
                        if (scopes_.size() > 1) scopes_.pop_back();
                        continue;
                    }
                } else if (mark == ';' && depth == 0) {
                    finish(unit);
                    continue;
                }
            }
            unit.push_back(&token);
        }
        finish(unit);
        // A piece of SQL apart from its select may name the select's aliases.
        for (ColumnUse& use : uses_)
            if (use.table || !aliases_.contains(lower(use.column))) census_.uses.push_back(std::move(use));
    }

private:
    // A brace that opens a block rather than an initializer.
    static bool opens_block(const std::vector<const Token*>& unit, const Token* prev) {
        if (!prev || is_mark(prev, ')') || is_mark(prev, ']') || is_mark(prev, '}') || is_mark(prev, '{') ||
            is_mark(prev, ';') || is_mark(prev, ':'))
            return true;
        // Words that can stand between a header and its body.
        for (const std::string_view word : {"else", "do", "try", "const", "noexcept", "override", "mutable", "final"})
            if (is_word(prev, word)) return true;
        for (std::size_t k = 0; k < unit.size(); ++k) {
            // After "struct Name" the brace follows a plain word, just as in the initializer "Type
            // name{", so the whole unit has to be searched for the telling word.
            for (const std::string_view word : {"namespace", "struct", "class", "enum", "union"})
                if (is_word(unit[k], word)) return true;
            // A trailing return type, as in "auto f() -> int {", also ends in a plain word before
            // the body.
            if (k + 1 < unit.size() && is_mark(unit[k], '-') && is_mark(unit[k + 1], '>')) return true;
        }
        return false;
    }

    // The table a literal names: "{prefix}_{literal}" or the literal itself, lowered.
    std::optional<std::string> table_named(std::string_view text) const {
        if (!plain_word(text)) return std::nullopt;
        const std::string name = lower(text);
        // The prefixed name is tried first: with prefix "zn", the literal "SONGS" finds zn_songs
        // before songs. The prefix is used as given, so its letter case must match the schema's
        // keys.
        if (schema_.contains(prefix_ + "_" + name)) return prefix_ + "_" + name;
        if (schema_.contains(name)) return name;
        return std::nullopt;
    }

    // The one table that a stretch of code names, by a literal or a variable set from one.
    std::optional<std::string> resolve(std::span<const Token* const> tokens) const {
        // A set, so naming the same table twice still gives one answer, while two different tables
        // give none.
        std::set<std::string> found;
        for (const Token* token : tokens) {
            if (token->kind == Kind::Text) {
                if (auto table = table_named(token->text)) found.insert(*table);
            } else if (token->kind == Kind::Word) {
                // Searched from the innermost scope outwards, stopping at the first variable of
                // that name. One whose table is unknown thus hides an outer one instead of letting
                // it answer.
                for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
                    if (const auto it = scope->find(token->text); it != scope->end()) {
                        if (it->second) found.insert(*it->second);
                        break;
                    }
                }
            }
        }
        if (found.size() != 1) return std::nullopt;
        return *found.begin();
    }

    // table_has_column(backend, table, "Column"), find_column(columns, "Column"),
    // has_columns(columns, {"A", "B"}): the literal names, with the table of the other
    // arguments when they name one.
    void note_probes(const std::vector<const Token*>& unit) {
        for (std::size_t k = 0; k + 1 < unit.size(); ++k) {
            const Token* call = unit[k];
            if (call->kind != Kind::Word || !is_mark(unit[k + 1], '(') ||
                (call->text.find("has_column") == std::string::npos && call->text != "find_column"))
                continue;
            // Starts with one empty argument and opens another at each comma directly inside the
            // call. The commas in {"A", "B"} lie deeper, so that list stays a single argument. The
            // call's own closing parenthesis brings the depth to 0 and is not stored.
            std::vector<std::vector<const Token*>> arguments(1);
            int depth = 1;
            for (std::size_t j = k + 2; j < unit.size() && depth > 0; ++j) {
                const Token* t = unit[j];
                if (is_mark(t, '(') || is_mark(t, '{') || is_mark(t, '[')) ++depth;
                if (is_mark(t, ')') || is_mark(t, '}') || is_mark(t, ']')) --depth;
                if (depth == 1 && is_mark(t, ',')) arguments.emplace_back();
                else if (depth > 0) arguments.back().push_back(t);
            }
            std::vector<const Token*> others;
            for (std::size_t a = 0; a + 1 < arguments.size(); ++a)
                others.insert(others.end(), arguments[a].begin(), arguments[a].end());
            // The last argument holds the column names and the ones before it may name the table.
            // An empty name records a probe whose table is unknown.
            const std::string table = arguments.size() > 1 ? resolve(others).value_or("") : "";
            for (const Token* t : arguments.back())
                if (t->kind == Kind::Text && plain_word(t->text)) census_.probes.insert({table, lower(t->text)});
        }
    }

    // "Type name = ...", "Type name{...}", "Type name(...)": the table the value names.
    void note_definition(const std::vector<const Token*>& unit) {
        // Starts at 2 because a type and a name must come before the mark. The first such mark
        // settles the question, whether or not it turns out to be a definition.
        for (std::size_t p = 2; p < unit.size(); ++p) {
            if (!is_mark(unit[p], '=') && !is_mark(unit[p], '{') && !is_mark(unit[p], '(')) continue;
            const Token* name = unit[p - 1];
            const Token* type = unit[p - 2];
            if (name->kind != Kind::Word) return;
            // Keeps "return name(...)" and its like from passing for a definition. The marks cover
            // types that end in a template list, a reference or a pointer.
            const bool typed = (type->kind == Kind::Word && type->text != "return" && type->text != "throw" &&
                                type->text != "case" && type->text != "else") ||
                               is_mark(type, '>') || is_mark(type, '&') || is_mark(type, '*');
            if (!typed) return;
            // In "const auto table = name("SONGS");" the variable table gets whatever SONGS
            // resolves to. The entry is stored even when nothing is found, so that it hides an
            // outer variable of the same name.
            scopes_.back()[name->text] = resolve(std::span(unit).subspan(p + 1));
            return;
        }
    }

    // When the literal at `at` is the format of a call of format(...), the tables of the
    // arguments that follow it, in order.
    std::vector<std::optional<std::string>> format_arguments(const std::vector<const Token*>& unit,
                                                             std::size_t at) const {
        std::vector<std::optional<std::string>> tables;
        // The literal has to come directly after "format(".
        if (at < 2 || !is_mark(unit[at - 1], '(') || !is_word(unit[at - 2], "format")) return tables;
        std::vector<const Token*> argument;
        int depth = 0;
        for (std::size_t k = at + 1; k < unit.size(); ++k) {
            const Token* t = unit[k];
            if (depth == 0 && (is_mark(t, ',') || is_mark(t, ')'))) {
                // The comma right after the format leaves an empty argument that is not stored, so
                // index 0 is the first value: for format("SELECT {} FROM {}", column, table) the
                // second placeholder gets the table at index 1.
                if (!argument.empty()) tables.push_back(resolve(argument));
                argument.clear();
                if (is_mark(t, ')')) break;
                continue;
            }
            if (is_mark(t, '(') || is_mark(t, '{') || is_mark(t, '[')) ++depth;
            if (is_mark(t, ')') || is_mark(t, '}') || is_mark(t, ']')) --depth;
            argument.push_back(t);
        }
        return tables;
    }

    // Turns one unit into findings and empties it for the next. Probes are noted for every unit,
    // variable definitions only for units without SQL.
    void finish(std::vector<const Token*>& unit) {
        if (unit.empty()) return;
        note_probes(unit);
        const auto first = std::find_if(unit.begin(), unit.end(), [](const Token* t) {
            return t->kind == Kind::Text && holds_sql(t->text);
        });
        if (first == unit.end()) {
            note_definition(unit);
            unit.clear();
            return;
        }
        // The literals of SQL in order, and between them the code that fills the gaps.
        std::vector<SqlToken> sql;
        std::vector<const Token*> gap;
        for (auto it = first; it != unit.end(); ++it) {
            const Token* token = *it;
            // A literal that is a single plain word, such as "SONGS", stays with the code in the
            // gap, where it can name a table. In "SELECT a FROM " + name("SONGS") + " WHERE b=?"
            // the gap resolves to that table and fills the slot after FROM.
            if (token->kind == Kind::Text && (holds_sql(token->text) || !plain_word(token->text))) {
                if (it != first) sql.push_back({SqlToken::Type::Gap, {}, {}, false, resolve(gap), token->line});
                gap.clear();
                const auto at = static_cast<std::size_t>(it - unit.begin());
                sql_tokens(token->text, token->line, format_arguments(unit, at), sql);
            } else {
                gap.push_back(token);
            }
        }
        // Code after the last literal can supply the table too, as in "SELECT a FROM " + table.
        if (!gap.empty()) sql.push_back({SqlToken::Type::Gap, {}, {}, false, resolve(gap), gap.front()->line});
        unit.clear();

        const Statement statement = analyse(sql, schema_);
        // Kept for the whole source, since another unit may hold the ORDER BY that uses an alias
        // defined here.
        aliases_.insert(statement.aliases.begin(), statement.aliases.end());
        if (among(kOtherStatements, statement.kind)) return;
        if (statement.kind == "create") {
            // Created columns are noted without their table, and count as known only for uses that
            // are tied to no table.
            for (const Statement::Column& column : statement.columns) census_.created.insert(lower(column.name));
            return;
        }
        // Columns are tied to a table only when the statement has exactly one slot and its table
        // is known. With a join or a bare fragment, a column could belong to another table.
        const bool bound = among(kBindingStatements, statement.kind) && statement.slots.size() == 1 &&
                           statement.slots.front().has_value();
        if (bound) ++census_.bound_statements;
        for (const Statement::Column& column : statement.columns) {
            // In "SELECT COUNT(*) AS n FROM t ORDER BY n" the last n is the alias, not a column of
            // t. The same name in WHERE is still checked, because aliases cannot stand there.
            if (bound && column.ordering && statement.aliases.contains(lower(column.name))) continue;
            uses_.push_back({source_.path, column.line, column.name, bound ? statement.slots.front() : std::nullopt});
        }
    }

    const Source& source_;
    const Schema& schema_;
    const std::string& prefix_;
    Census& census_;
    // Starts with one empty scope for the top level of the source.
    std::vector<std::map<std::string, std::optional<std::string>>> scopes_{1};
    std::set<std::string> aliases_;
    // Held back until the whole source is read, as an alias that excuses a use may come later in
    // the text.
    std::vector<ColumnUse> uses_;
};

}  // namespace catalog_statements_reading

Census read_statements(std::span<const Source> sources, const Schema& schema, const std::string& prefix) {
    Census census;
    // Each source gets a new reader, so variables and aliases do not carry over from one source to
    // the next; only the census is shared.
    for (const Source& source : sources)
        catalog_statements_reading::SourceReader(source, schema, prefix, census).read();
    return census;
}

std::vector<std::string> missing_columns(const Census& census, const Schema& schema) {
    using catalog_statements_reading::lower;
    // Names that pass when the table of a use is unknown: created columns, those of every table in
    // the schema, and probed ones.
    std::set<std::string> anywhere = census.created;
    for (const auto& [table, columns] : schema) anywhere.insert(columns.begin(), columns.end());
    for (const auto& [table, column] : census.probes) anywhere.insert(column);
    std::vector<std::string> missing;
    for (const ColumnUse& use : census.uses) {
        const std::string column = lower(use.column);
        std::string line;
        if (use.table) {
            const auto table = schema.find(*use.table);
            const bool held = table != schema.end() && table->second.contains(column);
            // For a known table the column must be in that very table, or be probed for it. A
            // probe without a table does not count here. Names are compared lowered, so the
            // schema's columns must be in lower case.
            if (held || census.probes.contains({*use.table, column})) continue;
            line = use.path + ":" + std::to_string(use.line) + ": " + *use.table + "." + use.column;
        } else {
            if (anywhere.contains(column)) continue;
            line = use.path + ":" + std::to_string(use.line) + ": " + use.column + " (in no table)";
        }
        // Keeps the order in which the uses were found and reports a column once even when the
        // same source line names it several times.
        if (std::find(missing.begin(), missing.end(), line) == missing.end()) missing.push_back(std::move(line));
    }
    return missing;
}

}  // namespace nuv::testing::catalog_statements

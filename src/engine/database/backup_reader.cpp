#include "engine/database/backup_reader.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace nuv::engine::database {

namespace backup_reading {

// The longest look ahead a decision takes: "/*M!" and six digits, and the byte after them.
constexpr std::size_t kLookahead = 12;
// The longest look back: two bytes.
constexpr std::size_t kLookback = 2;
// The bytes of a token the reader keeps: enough for every word and setting it compares, and
// for what a refusal shows.
constexpr std::size_t kKept = 96;
constexpr std::size_t kShown = 64;
// The longest DELIMITER line a dump writes is "DELIMITER ;;".
constexpr std::size_t kLongestDelimiterLine = 64;

// Every load starts from the settings the reader reads the text with, on one line so that
// the backup's lines keep their numbers in the client's messages.
constexpr std::string_view kPreamble = "SET SESSION sql_mode='NO_AUTO_VALUE_ON_ZERO'; SET NAMES utf8mb4; ";

// Statements a dump never holds and that the client does not take for its own commands:
// refused at their end, so that a name with a schema in one is what the refusal names.
constexpr std::array<std::string_view, 47> kOtherStatements = {
    "ANALYZE", "BACKUP",    "BEGIN",   "BINLOG",  "CACHE",     "CALL",     "CHANGE",   "CHECK",    "CHECKSUM",
    "COMMIT",  "DEALLOCATE", "DELETE", "DESC",    "DESCRIBE",  "DO",       "EXECUTE",  "EXPLAIN",  "FLUSH",
    "GET",     "GRANT",     "HANDLER", "IMPORT",  "INSTALL",   "KILL",     "LOAD",     "OPTIMIZE", "PREPARE",
    "PURGE",   "RELEASE",   "RENAME",  "REPAIR",  "RESET",     "RESIGNAL", "REVOKE",   "ROLLBACK", "SAVEPOINT",
    "SELECT",  "SHOW",      "SHUTDOWN", "SIGNAL", "START",     "STOP",     "TABLE",    "TRUNCATE", "UNINSTALL",
    "UPDATE",  "XA"};

// The session settings a dump changes and restores.
constexpr std::array<std::string_view, 9> kSettings = {
    "sql_mode",       "character_set_client", "character_set_results", "collation_connection", "time_zone",
    "unique_checks",  "foreign_key_checks",   "sql_notes",             "note_verbosity"};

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

// Character sets in which no character holds the byte of a backslash or of a quote.
constexpr std::array<std::string_view, 6> kCharsets = {"utf8", "utf8mb3", "utf8mb4", "latin1", "ascii", "binary"};

// Engines that keep a table's rows in the schema's own files.
constexpr std::array<std::string_view, 5> kEngines = {"INNODB", "MYISAM", "ARIA", "MEMORY", "HEAP"};

constexpr std::array<std::string_view, 12> kCreateModifiers = {
    "OR", "REPLACE", "TEMPORARY", "ALGORITHM", "UNDEFINED", "MERGE", "TEMPTABLE", "DEFINER", "CURRENT_USER",
    "SQL", "SECURITY", "INVOKER"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word_byte(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '$' || c >= 0x80;
}
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_control(int c) { return (c >= 0 && c < 0x20 && !is_space(c)) || c == 0x7f; }
bool is_quote(int c) { return c == '\'' || c == '"' || c == '`'; }

// A text from the backup as a refusal shows it.
std::string shown(std::string_view text, bool cut = false) {
    std::string out = domain::to_valid_utf8(text.substr(0, kShown));
    if (cut || text.size() > kShown) out += "…";
    return out;
}

bool is_charset(std::string_view name) { return contains(kCharsets, domain::ascii_lower(name)); }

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
        if (!upper.empty() && !contains(kModes, upper)) return upper;
    }
    return std::nullopt;
}

// A system variable's name without its session scope; none for a global one.
std::optional<std::string> session_setting(std::string_view name) {
    std::string lowered = domain::ascii_lower(name);
    if (lowered.starts_with("global.")) return std::nullopt;
    for (std::string_view scope : {"session.", "local."})
        if (lowered.starts_with(scope)) lowered.erase(0, scope.size());
    return lowered;
}

}  // namespace backup_reading

using namespace backup_reading;

// A token as the backup writes it, for a refusal.
std::string BackupReader::written(TokenKind kind, std::string_view text, bool cut) {
    if (kind == TokenKind::Backtick) return shown(fmt::format("`{}`", text), cut);
    if (kind == TokenKind::DoubleQuoted) return shown(fmt::format("\"{}\"", text), cut);
    return shown(text, cut);
}

std::optional<ServerVersion> parse_server_version(std::string_view text) {
    std::array<std::uint32_t, 3> parts{};
    std::size_t at = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && is_digit(text[at]) && at - start < 4) parts[part] = parts[part] * 10 + (text[at++] - '0');
        if (at == start) return std::nullopt;
    }
    if (parts[1] > 99 || parts[2] > 99) return std::nullopt;
    const std::string lowered = domain::ascii_lower(text);
    return ServerVersion{parts[0] * 10000 + parts[1] * 100 + parts[2], lowered.find("mariadb") != std::string::npos};
}

std::string_view backup_load_preamble() { return kPreamble; }

BackupReader::BackupReader(ServerVersion server) : server_(server) {}

bool BackupReader::is_punct(const Token& token, char c) {
    return token.kind == TokenKind::Punct && token.text.size() == 1 && token.text[0] == c;
}

bool BackupReader::Token::is_number() const {
    return kind == TokenKind::Word && !cut && !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_digit(c); });
}

std::optional<BackupRefusal> BackupReader::read(std::string_view piece, std::string& load) {
    if (refused_) return refused_;
    buffer_.append(piece);
    return run(false, load);
}

std::optional<BackupRefusal> BackupReader::finish(std::string& load) { return run(true, load); }

int BackupReader::at(std::size_t offset) const {
    const std::size_t index = pos_ + offset;
    return index < buffer_.size() ? static_cast<unsigned char>(buffer_[index]) : -1;
}

int BackupReader::before(std::size_t offset) const {
    return offset <= pos_ ? static_cast<unsigned char>(buffer_[pos_ - offset]) : -1;
}

void BackupReader::refuse(std::uint64_t line, std::string what, bool foreign) {
    if (!refused_) refused_ = BackupRefusal{line, std::move(what), foreign};
}

std::optional<BackupRefusal> BackupReader::run(bool final, std::string& load) {
    if (refused_) return refused_;
    if (!began_) {
        load += kPreamble;
        began_ = true;
    }
    while (!refused_ && pos_ < buffer_.size() && (final || pos_ + kLookahead <= buffer_.size())) {
        switch (mode_) {
        case Mode::Code: code_byte(load); break;
        case Mode::Word: word_byte(); break;
        case Mode::Quoted: quoted_byte(); break;
        case Mode::LineComment:
        case Mode::BlockComment: comment_byte(load); break;
        case Mode::DelimiterLine: delimiter_line_byte(); break;
        }
    }
    if (refused_) return refused_;
    emit_through(load, pos_);
    // The last bytes read stay for the look back.
    const std::size_t kept = std::min(pos_, kLookback);
    buffer_.erase(0, pos_ - kept);
    pos_ = kept;
    emitted_ = kept;
    if (!final) return std::nullopt;
    switch (mode_) {
    case Mode::Word: end_token(); break;
    case Mode::Quoted: refuse(token_.line, "un testo o un nome tra virgolette che non si chiude"); break;
    case Mode::BlockComment: refuse(comment_line_, "un commento che non si chiude"); break;
    case Mode::DelimiterLine: end_delimiter_line(); break;
    case Mode::Code:
    case Mode::LineComment: break;
    }
    if (in_executable_) refuse(executable_line_, "un commento /*! che non si chiude");
    // The client runs the last statement at the end of its input, delimiter or not.
    if (!refused_) end_statement(line_);
    return refused_;
}

void BackupReader::emit_through(std::string& load, std::size_t end) {
    if (end > emitted_) load.append(buffer_, emitted_, end - emitted_);
    emitted_ = std::max(emitted_, end);
}

void BackupReader::replace(std::string& load, std::size_t length, std::string_view with) {
    emit_through(load, pos_);
    load += with;
    pos_ += length;
    emitted_ = pos_;
}

void BackupReader::code_byte(std::string& load) {
    const int c = at(0);
    if (c == '\n') {
        ++line_;
        code_on_line_ = false;
        ++pos_;
        return;
    }
    if (is_space(c)) {
        ++pos_;
        return;
    }
    if (is_control(c)) return refuse(line_, fmt::format("un carattere di controllo (0x{:02X})", c));
    if (c == delimiter_[0] && (delimiter_.size() == 1 || at(1) == delimiter_[1])) {
        if (in_executable_) return refuse(line_, "la fine di un'istruzione dentro un commento /*!");
        pos_ += delimiter_.size();
        code_on_line_ = true;
        return end_statement(line_);
    }
    const bool comment_starts = c == '#' || (c == '-' && at(1) == '-' && (at(2) < 0 || is_space(at(2)))) ||
                                (c == '/' && at(1) == '*') || (c == '*' && at(1) == '/' && in_executable_);
    // Where a comment (or an executable comment's end) was, the load has a space or a line
    // end: after two dashes, that would begin a comment of its own.
    if (comment_starts && before(1) == '-' && before(2) == '-')
        return refuse(line_, "due trattini attaccati a un commento");
    if (c == '#' || (c == '-' && at(1) == '-' && (at(2) < 0 || is_space(at(2))))) {
        if (in_executable_) return refuse(line_, "un commento dentro un commento /*!");
        mode_ = Mode::LineComment;
        return replace(load, 1, "");
    }
    if (c == '/' && at(1) == '*') return executable_comment(load);
    if (c == '*' && at(1) == '/' && in_executable_) {
        in_executable_ = false;
        return replace(load, 2, " ");
    }
    if (c == '\\') {
        const int next = at(1);
        const std::string command = next > 0x20 && next < 0x7f ? std::string{'\\', static_cast<char>(next)} : "\\";
        return refuse(line_, fmt::format("un comando del client ({})", command));
    }
    // The token's text keeps its buffer from one token to the next.
    token_.text.clear();
    token_.cut = false;
    token_.line = line_;
    token_.first_on_line = !code_on_line_;
    if (is_quote(c)) {
        token_.kind = c == '`' ? TokenKind::Backtick : c == '"' ? TokenKind::DoubleQuoted : TokenKind::SingleQuoted;
        // The text of a string is kept where a check looks at it: a setting's value, the
        // first token, an engine's name.
        keep_text_ = token_.kind != TokenKind::SingleQuoted || statement_.tokens == 0 ||
                     statement_.verb == Verb::Set || statement_.engine > 0;
        quote_ = static_cast<char>(c);
        mode_ = Mode::Quoted;
        ++pos_;
        return;
    }
    if (c == '@' && at(1) == '@') {
        token_.kind = TokenKind::SystemVariable;
        mode_ = Mode::Word;
        pos_ += 2;
        return;
    }
    if (c == '@' && is_quote(at(1))) {
        token_.kind = TokenKind::Variable;
        keep_text_ = true;
        quote_ = static_cast<char>(at(1));
        mode_ = Mode::Quoted;
        pos_ += 2;
        return;
    }
    if (c == '@' && (is_word_byte(at(1)) || at(1) == '.')) {
        token_.kind = TokenKind::Variable;
        mode_ = Mode::Word;
        ++pos_;
        return;
    }
    if (is_word_byte(c)) {
        token_.kind = TokenKind::Word;
        mode_ = Mode::Word;
        return;
    }
    // Punctuation, the dot among it: a number's "1.5" is the words 1 and 5 around a dot.
    token_.kind = TokenKind::Punct;
    token_.text.push_back(static_cast<char>(c));
    ++pos_;
    if (!passes_quietly(token_)) on_token(token_);
}

void BackupReader::executable_comment(std::string& load) {
    if (in_executable_) return refuse(line_, "un commento dentro un commento /*!");
    const bool mariadb_syntax = at(2) == 'M' && at(3) == '!';
    // /*M! is MariaDB's own: any other server takes it for a plain comment.
    if (at(2) != '!' && !(mariadb_syntax && server_.mariadb)) {
        mode_ = Mode::BlockComment;
        skipped_executable_ = false;
        comment_line_ = line_;
        return replace(load, 2, " ");
    }
    // As the server reads it: five digits, or six on MariaDB, are the version from which it
    // runs the comment; fewer digits are no version, and the comment always runs.
    const std::size_t start = mariadb_syntax ? 4 : 3;
    std::size_t digits = 0;
    while (digits < 7 && is_digit(at(start + digits))) ++digits;
    bool runs = true;
    std::size_t skipped = start;
    if (digits >= 5) {
        std::size_t length = 5;
        if (digits >= 6) {
            if (!server_.mariadb) return refuse(line_, "un commento /*! con una versione di sei cifre");
            length = 6;
        }
        std::uint32_t version = 0;
        for (std::size_t i = 0; i < length; ++i) version = version * 10 + static_cast<std::uint32_t>(at(start + i) - '0');
        // MariaDB skips the versions of MySQL 5.7 and later, which it does not follow, unless
        // the comment is its own.
        runs = version <= server_.number &&
               (!server_.mariadb || version < 50700 || version > 99999 || mariadb_syntax);
        skipped += length;
    }
    replace(load, skipped, " ");
    if (runs) {
        in_executable_ = true;
        executable_line_ = line_;
        return;
    }
    mode_ = Mode::BlockComment;
    skipped_executable_ = true;
    comment_line_ = line_;
}

void BackupReader::word_byte() {
    const bool variable = token_.kind == TokenKind::Variable || token_.kind == TokenKind::SystemVariable;
    const std::size_t limit = buffer_.size();
    std::size_t end = pos_;
    while (end < limit) {
        const int c = static_cast<unsigned char>(buffer_[end]);
        if (!is_word_byte(c) && !(variable && c == '.')) break;
        ++end;
    }
    const std::string_view bytes = std::string_view(buffer_).substr(pos_, end - pos_);
    const std::size_t room = kKept - std::min(kKept, token_.text.size());
    token_.text.append(bytes.substr(0, room));
    if (bytes.size() > room) token_.cut = true;
    pos_ = end;
    if (end < limit) end_token();
}

void BackupReader::quoted_byte() {
    // The plain bytes of the text in one go.
    std::size_t end = pos_;
    while (end < buffer_.size()) {
        const char c = buffer_[end];
        if (c == quote_ || c == '\\' || c == '\n' || c == '\0' || c == '*') break;
        ++end;
    }
    const auto keep = [&](std::string_view bytes) {
        if (!keep_text_) return;
        const std::size_t room = kKept - std::min(kKept, token_.text.size());
        token_.text.append(bytes.substr(0, room));
        if (bytes.size() > room) token_.cut = true;
    };
    if (end > pos_) {
        keep(std::string_view(buffer_).substr(pos_, end - pos_));
        pos_ = end;
        return;
    }
    const int c = at(0);
    if (c == 0) return refuse(line_, "un carattere di controllo (0x00)");
    if (c == '*' && at(1) == '/' && in_executable_)
        return refuse(line_, "un commento /*! che si chiude dentro un testo");
    if (c == '\\') {
        // Inside a name between backquotes the server takes a backslash as it is, and the
        // client as the start of one of its commands: nothing a dump writes.
        if (quote_ == '`') return refuse(line_, "una barra rovesciata in un nome tra apici inversi");
        const int next = at(1);
        if (next == 0) return refuse(line_, "un carattere di controllo (0x00)");
        ++pos_;
        if (next < 0) return;
        if (next == '\n') {
            ++line_;
            code_on_line_ = false;
        }
        keep(std::string_view(buffer_).substr(pos_, 1));
        ++pos_;
        return;
    }
    if (c == quote_) {
        if (at(1) == quote_) {
            keep(std::string_view(&quote_, 1));
            pos_ += 2;
            return;
        }
        ++pos_;
        return end_token();
    }
    if (c == '\n') {
        ++line_;
        code_on_line_ = false;
    }
    keep(std::string_view(buffer_).substr(pos_, 1));
    ++pos_;
}

void BackupReader::comment_byte(std::string& load) {
    const int c = at(0);
    if (c == 0) return refuse(line_, "un carattere di controllo (0x00)");
    if (mode_ == Mode::LineComment) {
        // The line end is the code's again.
        if (c == '\n') mode_ = Mode::Code;
        else emitted_ = ++pos_;
        return;
    }
    if (c == '*' && at(1) == '/') {
        mode_ = Mode::Code;
        pos_ += 2;
        emitted_ = pos_;
        return;
    }
    // A skipped executable comment may hold one comment of its own, and then ends at the
    // second "*/": nothing a dump writes, and nothing to guess about.
    if (skipped_executable_ && c == '/' && at(1) == '*') return refuse(line_, "un commento dentro un commento /*!");
    // Its line ends stay, so that the lines keep their numbers.
    if (c == '\n') {
        load += '\n';
        ++line_;
        code_on_line_ = false;
    }
    emitted_ = ++pos_;
}

void BackupReader::delimiter_line_byte() {
    const int c = at(0);
    if (c == '\n') return end_delimiter_line();
    if (is_control(c)) return refuse(line_, fmt::format("un carattere di controllo (0x{:02X})", c));
    if (delimiter_line_.size() >= kLongestDelimiterLine)
        return refuse(delimiter_line_number_, "DELIMITER con una riga troppo lunga");
    delimiter_line_ += static_cast<char>(c);
    ++pos_;
}

void BackupReader::end_delimiter_line() {
    mode_ = Mode::Code;
    std::string_view line = delimiter_line_;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    std::size_t blanks = 0;
    while (blanks < line.size() && (line[blanks] == ' ' || line[blanks] == '\t')) ++blanks;
    const std::string_view chosen = line.substr(blanks);
    if (blanks == 0 || (chosen != ";" && chosen != ";;"))
        return refuse(delimiter_line_number_,
                      fmt::format("DELIMITER {}, mentre un backup separa le istruzioni solo con ; e ;;", shown(chosen)));
    // The client takes the line as its command: it is no statement of the server's.
    delimiter_ = std::string(chosen);
    statement_ = Statement{};
}

void BackupReader::end_token() {
    mode_ = Mode::Code;
    if (!passes_quietly(token_)) on_token(token_);
}

bool BackupReader::passes_quietly(const Token& token) {
    Statement& s = statement_;
    if (s.tokens == 0 || s.verb == Verb::Set || s.kind_open || s.object || s.engine != 0 || s.dotted) return false;
    const bool quiet = token.kind == TokenKind::SingleQuoted || token.is_number() ||
                       (token.kind == TokenKind::Punct && token.text.size() == 1 &&
                        (token.text[0] == ',' || token.text[0] == '(' || token.text[0] == ')'));
    if (!quiet) return false;
    s.has_name_before = false;
    s.after_load = false;
    ++s.tokens;
    code_on_line_ = true;
    return true;
}

void BackupReader::on_token(const Token& token) {
    if (refused_) return;
    Statement& s = statement_;
    // A word that begins with a digit (a number, mostly) is no keyword.
    const bool keyword_like = token.kind == TokenKind::Word && !token.text.empty() && !is_digit(token.text[0]);
    const std::string upper_text = keyword_like ? domain::ascii_upper(token.text) : std::string();
    const std::string_view upper = upper_text;
    const bool is_name = (token.kind == TokenKind::Word && !token.is_number()) || token.kind == TokenKind::Backtick ||
                         token.kind == TokenKind::DoubleQuoted;
    // A name, a dot and another name: another schema's table (or a table's column, which
    // only views and triggers write).
    if (s.dotted) {
        const bool after_dot = token.kind == TokenKind::Word || token.kind == TokenKind::Backtick ||
                               token.kind == TokenKind::DoubleQuoted ||
                               (is_punct(token, '*'));
        if (after_dot)
            return refuse(token.line, fmt::format("un nome con lo schema davanti ({}.{})", *s.dotted,
                                                  written(token.kind, token.text, token.cut)));
        s.dotted.reset();
    }
    if (is_punct(token, '.') && s.has_name_before)
        s.dotted = written(s.name_before_kind, s.name_before, s.name_before_cut);
    s.has_name_before = is_name;
    if (is_name) {
        s.name_before_kind = token.kind;
        s.name_before = token.text;
        s.name_before_cut = token.cut;
    }

    if (keyword_like) on_word(token, upper);
    else s.after_load = false;
    if (refused_) return;

    // The engine of a table.
    if (s.engine == 0 && upper == "ENGINE") {
        s.engine = 1;
    } else if (s.engine == 1 && is_punct(token, '=')) {
        s.engine = 2;
    } else if (s.engine > 0) {
        s.engine = 0;
        if (!contains(kEngines, domain::ascii_upper(token.text)))
            return refuse(token.line, fmt::format("il motore {}, mentre si ripristinano solo tabelle InnoDB, MyISAM, Aria o MEMORY",
                                                  shown(token.text, token.cut)));
    }

    // A user variable read or written outside SET no longer holds what SET saved in it.
    if (token.kind == TokenKind::Variable && s.verb != Verb::Set) saved_.erase(domain::ascii_lower(token.text));

    if (s.tokens == 0) {
        on_first_token(token, upper);
    } else if (s.object) {
        if (!(token.kind == TokenKind::Word && (upper == "IF" || upper == "NOT" || upper == "EXISTS")))
            return refuse(token.line, fmt::format("oggetti che non si possono spostare ({} {})", *s.object, shown(token.text, token.cut)),
                          false);
    } else if (s.kind_open) {
        on_object_kind(token, upper);
    } else if (s.verb == Verb::Set) {
        on_set(token, upper);
    }
    ++s.tokens;
    code_on_line_ = true;
}

void BackupReader::on_word(const Token& token, std::string_view upper) {
    Statement& s = statement_;
    if (upper == "LOAD_FILE") return refuse(token.line, "LOAD_FILE, che legge un file");
    if (upper == "OUTFILE" || upper == "DUMPFILE") return refuse(token.line, fmt::format("INTO {}, che scrive un file", upper));
    if (s.after_load && (upper == "DATA" || upper == "XML"))
        return refuse(token.line, fmt::format("LOAD {}, che legge un file", upper));
    if (upper == "DIRECTORY")
        return refuse(token.line, fmt::format("{} DIRECTORY, che mette una tabella fuori dal database", shown(s.previous_word)));
    if (upper == "CONNECTION") return refuse(token.line, "CONNECTION, che collega una tabella a un altro server");
    s.after_load = upper == "LOAD";
    s.previous_word = upper;
}

void BackupReader::on_first_token(const Token& token, std::string_view upper) {
    Statement& s = statement_;
    if (token.kind != TokenKind::Word || upper.empty())
        return refuse(token.line, fmt::format("un'istruzione che comincia con {}", written(token.kind, token.text, token.cut)));
    s.verb_text = upper;
    if (upper == "SET") {
        s.verb = Verb::Set;
    } else if (upper == "CREATE" || upper == "DROP" || upper == "ALTER") {
        s.verb = upper == "CREATE" ? Verb::Create : upper == "DROP" ? Verb::Drop : Verb::Alter;
        s.kind_open = true;
    } else if (upper == "INSERT" || upper == "REPLACE") {
        s.verb = Verb::Insert;
    } else if (upper == "LOCK" || upper == "UNLOCK") {
        s.verb = Verb::Lock;
    } else if (upper == "DELIMITER") {
        // The client's command, taken by it only alone on its line.
        if (in_executable_) return refuse(token.line, "DELIMITER dentro un commento /*!");
        if (!token.first_on_line) return refuse(token.line, "DELIMITER a metà di una riga");
        mode_ = Mode::DelimiterLine;
        delimiter_line_.clear();
        delimiter_line_number_ = token.line;
    } else if (upper == "USE") {
        // Also a command of the client, which runs it at the end of its line.
        return refuse(token.line, "il comando USE, che passa a un altro database");
    } else if (contains(kOtherStatements, upper)) {
        s.at_end = BackupRefusal{token.line, fmt::format("l'istruzione {}, che un backup non contiene", upper), true};
    } else {
        // Any other word may be a command of the client (source, system, connect, charset...),
        // which it runs at the end of the line: refused at once.
        return refuse(token.line, fmt::format("l'istruzione {}, che un backup non contiene", shown(upper, token.cut)));
    }
}

void BackupReader::on_object_kind(const Token& token, std::string_view upper) {
    Statement& s = statement_;
    // A view's or trigger's DEFINER and the like stand before the kind.
    if (token.kind != TokenKind::Word) return;
    if (s.verb == Verb::Create && contains(kCreateModifiers, upper)) return;
    if (s.verb == Verb::Drop && upper == "TEMPORARY") return;
    if (s.verb == Verb::Alter && (upper == "ONLINE" || upper == "IGNORE")) return;
    s.kind_open = false;
    if (upper == "TABLE") return;
    if (upper == "DATABASE" || upper == "SCHEMA")
        return refuse(token.line, fmt::format("{} {}, che tocca un altro database", s.verb_text, upper));
    if (s.verb == Verb::Create) {
        if (upper == "VIEW") s.object = "vista";
        else if (upper == "TRIGGER") s.object = "trigger";
        else if (upper == "FUNCTION" || upper == "PROCEDURE") s.object = "routine";
        else if (upper == "EVENT") s.object = "evento";
        if (s.object) return;
    }
    if (s.verb == Verb::Drop && (upper == "VIEW" || upper == "TRIGGER")) return;
    refuse(token.line, fmt::format("{} {}, che un backup non contiene", s.verb_text, shown(upper, token.cut)));
}

void BackupReader::on_set(const Token& token, std::string_view upper) {
    Statement& s = statement_;
    const auto refuse_here = [&](std::string what) { refuse(token.line, std::move(what)); };
    const auto setting = [&](std::string name) {
        if (!contains(kSettings, name)) return refuse_here(fmt::format("SET {}, che un backup non contiene", shown(name)));
        s.set_target = std::move(name);
        s.set_user = false;
        s.set = SetStep::Equals;
    };
    switch (s.set) {
    case SetStep::Target:
        if (token.kind == TokenKind::Variable) {
            s.set_target = domain::ascii_lower(token.text);
            s.set_user = true;
            s.set = SetStep::Equals;
        } else if (token.kind == TokenKind::SystemVariable) {
            const std::optional<std::string> name = session_setting(token.text);
            if (!name) return refuse_here("SET GLOBAL, che un backup non contiene");
            setting(*name);
        } else if (token.kind == TokenKind::Word && (upper == "SESSION" || upper == "LOCAL")) {
            s.set = SetStep::ScopedName;
        } else if (token.kind == TokenKind::Word && upper == "GLOBAL") {
            refuse_here("SET GLOBAL, che un backup non contiene");
        } else if (token.kind == TokenKind::Word && upper == "NAMES") {
            s.set_target = "names";
            s.set = SetStep::Names;
        } else if (token.kind == TokenKind::Word) {
            setting(domain::ascii_lower(token.text));
        } else {
            refuse_here(fmt::format("SET {}, che un backup non contiene", shown(token.text, token.cut)));
        }
        return;
    case SetStep::ScopedName:
        if (token.kind != TokenKind::Word) return refuse_here("SET SESSION senza un'impostazione");
        return setting(domain::ascii_lower(token.text));
    case SetStep::Equals:
        if (is_punct(token, '=')) {
            s.set = SetStep::Value;
            return;
        }
        return refuse_here(fmt::format("SET {} con un'assegnazione che un backup non contiene", s.set_target));
    case SetStep::Value:
        s.set = SetStep::AfterValue;
        if (!s.set_user) return check_set_value(token);
        // A user variable only ever saves a session setting, to give it back later.
        if (token.kind == TokenKind::SystemVariable) {
            const std::optional<std::string> name = session_setting(token.text);
            if (name && contains(kSettings, *name)) {
                saved_[s.set_target] = *name;
                return;
            }
        }
        saved_.erase(s.set_target);
        return refuse_here(fmt::format("SET @{} = {}, che un backup non contiene", shown(s.set_target), shown(token.text, token.cut)));
    case SetStep::AfterValue:
        if (is_punct(token, ',')) {
            s.set = SetStep::Target;
            return;
        }
        return refuse_here(fmt::format("SET {} con un valore calcolato", s.set_target));
    case SetStep::Names:
        if ((token.kind == TokenKind::Word || token.kind == TokenKind::SingleQuoted) && is_charset(token.text)) {
            s.set = SetStep::AfterNames;
            return;
        }
        return refuse_here(fmt::format("SET NAMES {}, che un backup non usa", shown(token.text, token.cut)));
    case SetStep::AfterNames:
        if (token.kind == TokenKind::Word && upper == "COLLATE") {
            s.set = SetStep::Collation;
            return;
        }
        if (is_punct(token, ',')) {
            s.set = SetStep::Target;
            return;
        }
        return refuse_here("SET NAMES con un valore calcolato");
    case SetStep::Collation:
        if ((token.kind == TokenKind::Word || token.kind == TokenKind::SingleQuoted) && is_collation(token.text)) {
            s.set = SetStep::AfterValue;
            return;
        }
        return refuse_here(fmt::format("SET NAMES COLLATE {}, che un backup non usa", shown(token.text, token.cut)));
    }
}

void BackupReader::check_set_value(const Token& token) {
    const std::string& setting = statement_.set_target;
    const auto refused = [&] {
        refuse(token.line, fmt::format("SET {} = {}, che un backup non contiene", setting, shown(token.text, token.cut)));
    };
    if (token.kind == TokenKind::Variable) {
        // Given back from a user variable: only the one that saved this very setting.
        const auto saved = saved_.find(domain::ascii_lower(token.text));
        if (saved == saved_.end() || saved->second != setting)
            refuse(token.line, fmt::format("SET {} = @{}, una variabile che non ne ha salvato il valore", setting,
                                           shown(token.text, token.cut)));
        return;
    }
    const bool quoted = token.kind == TokenKind::SingleQuoted || token.kind == TokenKind::DoubleQuoted;
    const bool literal = quoted || token.kind == TokenKind::Word;
    if (setting == "sql_mode") {
        if (!quoted || token.cut) return refused();
        if (const std::optional<std::string> mode = refused_mode(token.text))
            refuse(token.line, fmt::format("SET sql_mode con {}, che fa leggere i testi al server in un altro modo", shown(*mode)));
        return;
    }
    if (setting == "character_set_client") {
        if (!literal || !is_charset(token.text)) refused();
        return;
    }
    if (setting == "character_set_results") {
        if (!literal || !(is_charset(token.text) || domain::ascii_upper(token.text) == "NULL")) refused();
        return;
    }
    if (setting == "collation_connection") {
        if (!literal || !is_collation(token.text)) refused();
        return;
    }
    // The time zone, the checks and the notes change nothing of how the text is read.
    if (!literal) refused();
}

void BackupReader::end_statement(std::uint64_t line) {
    Statement& s = statement_;
    if (s.object) refuse(line, fmt::format("oggetti che non si possono spostare ({})", *s.object), false);
    else if (s.at_end) refused_ = s.at_end;
    statement_ = Statement{};
}

ReadBackup read_backup(std::string_view text, ServerVersion server) {
    BackupReader reader(server);
    ReadBackup read;
    read.refusal = reader.read(text, read.load);
    if (!read.refusal) read.refusal = reader.finish(read.load);
    return read;
}

}  // namespace nuv::engine::database

#include "engine/database/backup_reader.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace nuv::engine::database {

namespace backup_reading {
namespace {

using Kind = BackupToken::Kind;

// The longest look ahead a decision takes: "/*M!" and six digits, and the byte after them.
constexpr std::size_t kLookahead = 12;
// The longest look back: two bytes.
constexpr std::size_t kLookback = 2;

// Every load starts from the settings the reader reads the text with, on one line so that
// the backup's lines keep their numbers in the client's messages. Both are statements of the
// grammar: a load read again passes as it is.
constexpr std::string_view kPreamble = "SET sql_mode='NO_AUTO_VALUE_ON_ZERO'; SET NAMES utf8mb4; ";

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_word_byte(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '$' || c >= 0x80;
}
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_control(int c) { return (c >= 0 && c < 0x20 && !is_space(c)) || c == 0x7f; }
bool is_quote(int c) { return c == '\'' || c == '"' || c == '`'; }

// A byte of the backup as a refusal shows it: itself when printable, else its code.
std::string shown_byte(int c) {
    if (c > 0x20 && c < 0x7f) return std::string(1, static_cast<char>(c));
    if (c < 0) return "la fine del file";
    return fmt::format("0x{:02X}", c);
}

}  // namespace

}  // namespace backup_reading

using namespace backup_reading;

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

void BackupReader::refuse(std::optional<BackupRefusal> refusal) {
    if (refusal && !refused_) refused_ = std::move(refusal);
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
        case Mode::Number: number_byte(); break;
        case Mode::Quoted: quoted_byte(); break;
        case Mode::LineComment:
        case Mode::BlockComment: comment_byte(load); break;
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
    case Mode::Number: number_byte(); break;
    case Mode::Quoted: refuse(token_.line, "un testo o un nome tra virgolette che non si chiude"); break;
    case Mode::BlockComment: refuse(comment_line_, "un commento che non si chiude"); break;
    case Mode::Code:
    case Mode::LineComment: break;
    }
    if (in_executable_) refuse(executable_line_, "un commento /*! che non si chiude");
    // The client runs the last statement at the end of its input, delimiter or not.
    if (!refused_) end_statement();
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
    gap_ = true;
}

void BackupReader::begin_token(Kind kind) {
    // The token's text keeps its buffer from one token to the next.
    token_.kind = kind;
    token_.text.clear();
    token_.cut = false;
    token_.quoted = false;
    token_.line = line_;
    token_.adjacent = !gap_;
    gap_ = false;
}

void BackupReader::code_byte(std::string& load) {
    const int c = at(0);
    if (c == '\n') {
        ++line_;
        gap_ = true;
        ++pos_;
        return;
    }
    if (is_space(c)) {
        gap_ = true;
        ++pos_;
        return;
    }
    if (is_control(c)) return refuse(line_, fmt::format("un carattere di controllo (0x{:02X})", c));
    if (c == ';') {
        if (in_executable_) return refuse(line_, "la fine di un'istruzione dentro un commento /*!");
        ++pos_;
        gap_ = true;
        return end_statement();
    }
    const bool line_comment = c == '#' || (c == '-' && at(1) == '-' && (at(2) < 0 || is_space(at(2))));
    const bool comment_starts = line_comment || (c == '/' && at(1) == '*') || (c == '*' && at(1) == '/' && in_executable_);
    // Where a comment (or an executable comment's end) was, the load has a space or a line
    // end: after two dashes, that would begin a comment of its own.
    if (comment_starts && before(1) == '-' && before(2) == '-')
        return refuse(line_, "due trattini attaccati a un commento");
    if (line_comment) {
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
    if (is_quote(c)) {
        begin_token(c == '`' ? Kind::Backtick : c == '"' ? Kind::DoubleQuoted : Kind::SingleQuoted);
        // A string's text is kept where the grammar looks at it; a row's are only read.
        quoted_text_ = c == '\'' ? statements_.next_quoted_text() : BackupStatements::QuotedText::Kept;
        quote_ = static_cast<char>(c);
        mode_ = Mode::Quoted;
        ++pos_;
        return;
    }
    if (c == '@' && at(1) == '@') {
        begin_token(Kind::SystemVariable);
        mode_ = Mode::Word;
        pos_ += 2;
        return;
    }
    if (c == '@' && is_quote(at(1))) {
        begin_token(Kind::Variable);
        token_.quoted = true;
        quoted_text_ = BackupStatements::QuotedText::Kept;
        quote_ = static_cast<char>(at(1));
        mode_ = Mode::Quoted;
        pos_ += 2;
        return;
    }
    if (c == '@' && (is_word_byte(at(1)) || at(1) == '.')) {
        begin_token(Kind::Variable);
        mode_ = Mode::Word;
        ++pos_;
        return;
    }
    if (is_digit(c)) {
        begin_token(Kind::Number);
        mode_ = Mode::Number;
        number_ = NumberStep::Integer;
        return;
    }
    if (is_word_byte(c)) {
        begin_token(Kind::Word);
        mode_ = Mode::Word;
        return;
    }
    begin_token(Kind::Punct);
    token_.text.push_back(static_cast<char>(c));
    ++pos_;
    end_token();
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
    const bool variable = token_.kind == Kind::Variable || token_.kind == Kind::SystemVariable;
    const std::size_t limit = buffer_.size();
    std::size_t end = pos_;
    while (end < limit) {
        const int c = static_cast<unsigned char>(buffer_[end]);
        if (!is_word_byte(c) && !(variable && c == '.')) break;
        ++end;
    }
    const std::string_view bytes = std::string_view(buffer_).substr(pos_, end - pos_);
    const std::size_t room = kBackupTokenKept - std::min(kBackupTokenKept, token_.text.size());
    token_.text.append(bytes.substr(0, room));
    if (bytes.size() > room) token_.cut = true;
    pos_ = end;
    if (end < limit) end_token();
}

void BackupReader::number_byte() {
    const int c = at(0);
    const auto take = [&](NumberStep next) {
        if (token_.text.size() < kBackupTokenKept) token_.text.push_back(static_cast<char>(c));
        else token_.cut = true;
        number_ = next;
        ++pos_;
    };
    const auto wrong = [&] {
        refuse(token_.line, fmt::format("un numero scritto come un backup non lo scrive ({}{})",
                                        shown_backup_text(token_.text, token_.cut), shown_byte(c)));
    };
    switch (number_) {
    case NumberStep::Integer:
        if (is_digit(c)) return take(NumberStep::Integer);
        if (c == 'x' && token_.text == "0") return take(NumberStep::HexFirst);
        if (c == '.') return take(NumberStep::FractionFirst);
        if (c == 'e' || c == 'E') return take(NumberStep::ExponentFirst);
        break;
    case NumberStep::Fraction:
        if (is_digit(c)) return take(NumberStep::Fraction);
        if (c == 'e' || c == 'E') return take(NumberStep::ExponentFirst);
        break;
    case NumberStep::FractionFirst:
        if (is_digit(c)) return take(NumberStep::Fraction);
        return wrong();
    case NumberStep::ExponentFirst:
        if (c == '+' || c == '-') return take(NumberStep::ExponentDigits);
        if (is_digit(c)) return take(NumberStep::Exponent);
        return wrong();
    case NumberStep::ExponentDigits:
        if (is_digit(c)) return take(NumberStep::Exponent);
        return wrong();
    case NumberStep::Exponent:
        if (is_digit(c)) return take(NumberStep::Exponent);
        break;
    case NumberStep::HexFirst:
        if (is_hex_digit(c)) return take(NumberStep::Hex);
        return wrong();
    case NumberStep::Hex:
        if (is_hex_digit(c)) return take(NumberStep::Hex);
        break;
    }
    // The server takes digits run into letters for a name (12ab, 1e5x, 0x1g).
    if (is_word_byte(c) || c == '.') return wrong();
    end_token();
}

void BackupReader::quoted_byte() {
    using QuotedText = BackupStatements::QuotedText;
    if (quoted_text_ == QuotedText::HexDigits || quoted_text_ == QuotedText::BitDigits) {
        // X'...' and b'...' hold digits and nothing else, as the server reads them.
        const bool hex = quoted_text_ == QuotedText::HexDigits;
        const int c = at(0);
        if (c == quote_ && at(1) != quote_) {
            ++pos_;
            return end_token();
        }
        if (hex ? is_hex_digit(c) : (c == '0' || c == '1')) {
            ++pos_;
            return;
        }
        return refuse(line_, fmt::format("un valore {}'…' con {}, che non è una cifra", hex ? "X" : "b", shown_byte(c)));
    }
    // The plain bytes of the text in one go.
    std::size_t end = pos_;
    while (end < buffer_.size()) {
        const char c = buffer_[end];
        if (c == quote_ || c == '\\' || c == '\n' || c == '\0' || c == '*') break;
        ++end;
    }
    const auto keep = [&](std::string_view bytes) {
        if (quoted_text_ != QuotedText::Kept) return;
        const std::size_t room = kBackupTokenKept - std::min(kBackupTokenKept, token_.text.size());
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
        if (next == '\n') ++line_;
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
    if (c == '\n') ++line_;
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
    }
    emitted_ = ++pos_;
}

void BackupReader::end_token() {
    mode_ = Mode::Code;
    refuse(statements_.take(token_));
}

void BackupReader::end_statement() { refuse(statements_.end(line_)); }

ReadBackup read_backup(std::string_view text, ServerVersion server) {
    BackupReader reader(server);
    ReadBackup read;
    read.refusal = reader.read(text, read.load);
    if (!read.refusal) read.refusal = reader.finish(read.load);
    return read;
}

}  // namespace nuv::engine::database

/*
 * Turns a server error into the reason a text value was refused, by matching the error number
 * together with the fixed wording of the message. refused_text picks the case, column_name cuts
 * the column out of the message's tail, and quoted_bytes rebuilds the raw bytes so that the first
 * character can be shown. An error that fits none of the patterns gives nullopt, which leaves the
 * caller with the plain error.
 */
#include "db/db_error.hpp"

#include "domain/text.hpp"

#include <cstddef>

namespace nuv::db {

namespace {

constexpr unsigned kIncorrectValue = 1366;
constexpr unsigned kDataTooLong = 1406;
constexpr unsigned kMixOfCollations = 1267;
constexpr std::string_view kStringValue = "Incorrect string value: '";
constexpr std::string_view kForColumn = "' for column ";
constexpr std::string_view kTooLong = "Data too long for column ";

// The server's quoting of the value's bytes: "\xHH" for a byte it could not show, the others
// as they are.
std::string quoted_bytes(std::string_view quoted) {
    std::string bytes;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        // Both digits must exist before they are read, hence i + 3 < size; an escape cut short is
        // copied as plain characters.
        if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
            const int high = domain::hex_digit(quoted[i + 2]);
            const int low = domain::hex_digit(quoted[i + 3]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                // Skips three characters and the loop's own step the fourth: "\xF0\x9F a" gives
                // the bytes F0 9F, then " a".
                i += 3;
                continue;
            }
        }
        bytes.push_back(quoted[i]);
    }
    return bytes;
}

// `db`.`table`.`column` or 'column', then " at row N": the last name.
std::string column_name(std::string_view named) {
    if (const std::size_t row = named.rfind(" at row "); row != std::string_view::npos) named = named.substr(0, row);
    if (const std::size_t close = named.rfind('`'); close != std::string_view::npos && close > 0) {
        // The search from close - 1 needs close > 0. For `db`.`table`.`Title` it finds the last
        // pair and gives Title.
        const std::size_t open = named.rfind('`', close - 1);
        if (open != std::string_view::npos) return std::string(named.substr(open + 1, close - open - 1));
    }
    if (named.size() >= 2 && named.front() == '\'' && named.back() == '\'') named = named.substr(1, named.size() - 2);
    return std::string(named);
}

}  // namespace

std::optional<RefusedText> refused_text(const DbError& error) {
    const std::string_view text = error.text;
    if (error.code == kDataTooLong && text.starts_with(kTooLong))
        return RefusedText{RefusedText::Reason::TooLong, column_name(text.substr(kTooLong.size())), {}};
    // A column's own collation against a value sent with the statement.
    if (error.code == kMixOfCollations && text.find(",IMPLICIT)") != std::string_view::npos &&
        text.find(",COERCIBLE)") != std::string_view::npos)
        return RefusedText{RefusedText::Reason::Uncomparable, {}, {}};
    if (error.code != kIncorrectValue || !text.starts_with(kStringValue)) return std::nullopt;
    // kStringValue ends with the opening quote and kForColumn starts with the closing one, so the
    // text between them is exactly the quoted value.
    const std::size_t end = text.find(kForColumn, kStringValue.size());
    if (end == std::string_view::npos) return std::nullopt;
    RefusedText found{RefusedText::Reason::Unstorable, column_name(text.substr(end + kForColumn.size())), {}};
    const std::string bytes = quoted_bytes(text.substr(kStringValue.size(), end - kStringValue.size()));
    const std::size_t length = domain::utf8_sequence_length(bytes);
    // A length of 0 leaves the character empty; the column is still reported.
    if (length > 0) found.character = bytes.substr(0, length);
    return found;
}

}  // namespace nuv::db

/*
 * Text, number and key helpers that the playlist readers build on. Cuts by column walk the UTF-8
 * text from its front to turn a character position into a byte offset, and give back views, so the
 * caller's text must outlive them. Signed, unsigned and fractional numbers go through one lenient
 * parser and differ in how its double is cut to range. The functions keep no state between calls;
 * a line cursor holds the rest of its text, and the key collector holds a set for each list it
 * fills.
 */
#include "schedule/plimport/import_text.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/editing/row_bound.hpp"
#include "schedule/notes/signed_hms.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace nuv::schedule::plimport {
namespace import_text {
namespace {

// 24 × 60 × 60 × 1000 milliseconds.
constexpr std::int64_t day_ms = 86'400'000;

// The byte length of the character that starts the text; a byte that starts no
// well-formed character counts as a character of its own, as domain::utf8_characters reads it.
std::size_t character_bytes(std::string_view text) {
    // Turning 0 into 1 guarantees progress: the loop in byte_offset would not end on a stray byte
    // otherwise.
    const std::size_t length = domain::utf8_sequence_length(text);
    return length == 0 ? 1 : length;
}

// The byte offset of the character position, or the text's size when it has fewer.
std::size_t byte_offset(std::string_view text, std::size_t characters) {
    // One step for each character: in "è12" position 1 is byte 2, because the first character
    // takes two bytes.
    std::size_t offset = 0;
    while (characters > 0 && offset < text.size()) {
        offset += character_bytes(text.substr(offset));
        --characters;
    }
    // The result stays within the text, so callers can hand it to substr, which throws for a
    // position past the end.
    return std::min(offset, text.size());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional leading sign and at most one point, at least one digit.
bool is_whole_decimal(std::string_view text) {
    // One sign is dropped, so "+-5" fails on the second. "5." and ".5" pass; "." and the empty
    // text fail for want of a digit.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (const char c : text) {
        if (is_digit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// The time brought into one day, as "HH:MM:SS".
std::string day_clock_text(std::int64_t time) {
    // -300,000 becomes 86,100,000, which is 23:55:00. A time more than a day before midnight is
    // still negative here, and since % keeps the sign of its left side, the last addition is what
    // brings it into the day.
    if (time < 0) time = domain::sat_add(time, day_ms);
    std::int64_t within = time % day_ms;
    if (within < 0) within += day_ms;
    return format_signed_hms(within);
}

// A number in the shortest fixed form that reads back the same: no decimals when whole.
std::string shortest_number_text(double value) {
    if (value == 0) value = 0;  // no "-0"
    // The largest double takes 309 digits in fixed form and the tiniest ones fewer than 330
    // characters, so 400 has room for them.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc{}) return fmt::format("{}", value);
    return std::string(buffer.data(), result.ptr);
}

// Whether the text starts with the ASCII prefix, letters compared without regard to case.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && domain::equals_ascii_ci(text.substr(0, prefix.size()), prefix);
}

}  // namespace
}  // namespace import_text

// The wording shared with the editing bound comes first; the Italian tail adds that the file would
// bring more rows and that nothing was imported.
catalog::CatalogError too_many_rows(std::size_t max_rows) {
    return catalog::CatalogError::composed(
        editing::too_many_rows(editing::RowDocument::Day, max_rows) +
        " e il file della playlist ne porterebbe di più; nulla è stato importato, controlla il file");
}

// An empty line comes back as an empty view, the end as no value, so loops must test the optional
// and not the line. "a\n\nb" gives "a", "" and "b".
std::optional<std::string_view> LineCursor::next() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return std::exchange(rest_, std::string_view());
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    LineCursor cursor(text);
    while (const std::optional<std::string_view> line = cursor.next()) lines.push_back(*line);
    return lines;
}

// The count is measured on the rest of the text, from a character boundary. A start past the end
// makes `begin` the text's size, for which substr gives an empty view.
std::string_view vb_mid_len(std::string_view text, std::size_t start, std::size_t count) {
    const std::size_t begin = import_text::byte_offset(text, start);
    const std::string_view rest = text.substr(begin);
    return rest.substr(0, import_text::byte_offset(rest, count));
}

std::string_view vb_mid(std::string_view text, std::size_t n) { return text.substr(import_text::byte_offset(text, n)); }

// Accepted characters are copied into `kept`, which drops the blanks between them, and the copy is
// parsed at the end: " -1 2.5kg" is kept as "-12.5" and gives -12.5.
double leading_decimal(std::string_view text) {
    std::string kept;
    bool point = false;
    bool digits_before_point = false;  // a non-zero digit before the point
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t length = domain::utf8_sequence_length(text.substr(offset));
        if (length == 0) break;  // a stray byte is no number
        // Plain ASCII skips the decoding; a longer character is decoded to learn whether it is a
        // blank to skip or the end of the number.
        if (length > 1 || domain::is_white_space(static_cast<unsigned char>(text[offset]))) {
            const std::u32string character = domain::utf8_characters(text.substr(offset, length));
            if (!domain::is_white_space(character.front())) break;
            offset += length;
            continue;
        }
        const char c = text[offset];
        // Any kept character, even a point, closes the place for a sign: "1-2" reads as 1.
        if ((c == '+' || c == '-') && kept.empty()) {
            if (c == '-') kept.push_back(c);
            else kept.push_back('0');  // from_chars takes no '+'; a leading zero reads the same
        } else if (c == '.' && !point) {
            point = true;
            kept.push_back(c);
        } else if (import_text::is_digit(c)) {
            if (!point && c != '0') digits_before_point = true;
            kept.push_back(c);
        } else {
            break;
        }
        ++offset;
    }
    // "-", "." and "-." end up here, with nothing for from_chars to read.
    if (std::none_of(kept.begin(), kept.end(), import_text::is_digit)) return 0;
    double value = 0;
    const auto result = std::from_chars(kept.data(), kept.data() + kept.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double's range: huge with digits before the point, else too small to tell from 0.
        const double magnitude = digits_before_point ? std::numeric_limits<double>::infinity() : 0.0;
        return kept.front() == '-' ? -magnitude : magnitude;
    }
    return result.ec == std::errc{} ? value : 0;
}

std::int64_t leading_integer(std::string_view text) { return domain::saturating_trunc(leading_decimal(text)); }

std::uint64_t leading_count(std::string_view text) {
    const double value = leading_decimal(text);
    // Casting a double outside the target's range is undefined, so both ends are settled before
    // the cast. 3.9 gives 3.
    if (!(value > 0)) return 0;
    // 2^64 is exactly representable; anything at or above it does not fit.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// The form is checked, not the range: "99:99" passes. Trimming lets a one-digit hour stand after a
// blank, as in " 9:30".
bool is_hour_minute_at(std::string_view text, std::size_t p) {
    return vb_mid_len(text, p + 2, 1) == ":" &&
           import_text::is_whole_decimal(domain::trim_white_space(vb_mid_len(text, p, 2))) &&
           import_text::is_whole_decimal(domain::trim_white_space(vb_mid_len(text, p + 3, 2)));
}

bool is_hour_minute_second(std::string_view text) {
    return is_hour_minute_at(text, 0) && vb_mid_len(text, 5, 1) == ":" &&
           import_text::is_whole_decimal(domain::trim_white_space(vb_mid_len(text, 6, 2)));
}

// The relative form ignores `offset`. In the absolute one, -60,000 to 60,000 around an offset of
// 36,000,000 gives "STOPSET 09:59:00 10:01:00".
std::string stopset_text(std::int64_t from, std::int64_t to, std::int64_t offset, bool relative) {
    if (relative) return fmt::format("{} {} {} R", "STOPSET", format_signed_hms(from), format_signed_hms(to));
    return fmt::format("{} {} {}", "STOPSET", import_text::day_clock_text(domain::sat_add(from, offset)),
                       import_text::day_clock_text(domain::sat_add(to, offset)));
}

void push_unique_key(std::vector<std::string>& keys, std::string_view key) {
    std::string upper = domain::to_upper_unicode(key);
    if (std::find(keys.begin(), keys.end(), upper) == keys.end()) keys.push_back(std::move(upper));
}

// The first push to a list copies what it already holds into the set, taken as it stands. Keys
// added to the list by other means after that go unnoticed. Sets are found by the list's address,
// hence the need for it to stay put.
void UniqueKeys::push(std::vector<std::string>& keys, std::string_view key) {
    const auto [in, first_use] = in_list_.try_emplace(&keys);
    if (first_use) in->second.insert(keys.begin(), keys.end());
    std::string upper = domain::to_upper_unicode(key);
    if (in->second.insert(upper).second) keys.push_back(std::move(upper));
}

// The track ends at a second '-', so "1-2-3" gives "0000001-2"; with nothing after the dash it is
// 0.
std::string normalize_code_track(std::string_view code_track) {
    const std::size_t dash = code_track.find('-');
    if (dash == std::string_view::npos) return std::string(code_track);
    const std::string_view code = code_track.substr(0, dash);
    const std::size_t characters = domain::utf8_characters(code).size();
    // The comparison comes before the subtraction because the count is unsigned: a code of eight
    // characters would wrap.
    std::string out(characters < 7 ? 7 - characters : 0, '0');
    out += code;
    out += '-';
    out += import_text::shortest_number_text(leading_decimal(code_track.substr(dash + 1)));
    return out;
}

void exec_or_mode_line(PlaylistLine& line) {
    struct Command {
        std::string_view prefix;
        std::string_view kind;
    };
    static constexpr std::array<Command, 3> commands = {{
        {"#EXECUTE", "EXEC"},
        {"#DEZAREDA MODE :", "DMOD"},
        {"DEZAREDA MODE :", "DMOD"},
    }};
    for (const auto& command : commands) {
        if (!import_text::starts_with_ascii_ci(line.text, command.prefix)) continue;
        // The prefixes are ASCII, so their byte size is also the character count vb_mid expects. A
        // new string is built before the assignment, since the view points into the text being
        // replaced.
        line.text = std::string(domain::trim_white_space(vb_mid(line.text, command.prefix.size())));
        line.kind = std::string(command.kind);
        return;
    }
}

}  // namespace nuv::schedule::plimport

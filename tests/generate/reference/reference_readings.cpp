/*
 * Reads single values out of catalog rows, channel settings, switch text, block notes and clock
 * names, each by a direct scan of what the caller passes in. No state is kept between calls, so
 * the functions can be called in any order. The channel lists are both built on the one lookup of
 * a table's serving channel, and the played length also supplies the length field of a rule. Block
 * lookup by day and block copying recognise a block by the same exact BLOCKBEGIN title. Clock
 * names take two passes: the offsets first move the date and time, then the placeholders are
 * written from the result.
 */
#include "generate/reference/reference_readings.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

namespace nuv::generate::reference {
namespace {

// A missing column reads as empty text, the same as a column that is present but empty. The result
// is a view, so it must not outlive the row's text.
std::string_view column_text(const catalog::RowMap& row, std::string_view column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string_view() : std::string_view(found->second);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number written by `count` ASCII digits from `from`, or -1 when one is not a digit.
int number_at(std::string_view text, std::size_t from, std::size_t count) {
    // There is no bounds check: the caller must know that from + count lies within the text.
    // Callers ask for four digits at most, so the int cannot overflow.
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!is_digit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<domain::Date> day_of(int year, int month, int day) {
    // The -1 that number_at gives for a non-digit is refused here, so callers pass its results on
    // unchecked. The checks also come before the casts below, which would otherwise wrap a
    // negative number into a plausible month or day.
    if (year < 1 || month < 1 || day < 1 || !domain::is_valid_date(year, month, day)) return std::nullopt;
    return domain::Date{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

// Only a to z are folded; every other byte, including those of accented letters, must match
// exactly.
bool ascii_upper_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// A note's parameter is a fixed time of day: BREAK h0930, ADVSPACE 09:30:00 (a leading "-"
// allowed, the separators unchecked).
bool fixed_time_break(std::string_view note) {
    // The size test guards the index: "BREAK " is six characters, so note[6] is the first one of
    // the parameter.
    if (note.starts_with("BREAK ")) return note.size() > 6 && note[6] == 'h';
    if (!note.starts_with("ADVSPACE ")) return false;
    std::string_view time = note.substr(9);
    if (time.starts_with('-')) time.remove_prefix(1);
    // Digits are required at 0, 1, 3, 4, 6 and 7, so eight characters must be left after the
    // optional sign; "09:30" alone does not count as a fixed time.
    return time.size() >= 8 && is_digit(time[0]) && is_digit(time[1]) && is_digit(time[3]) && is_digit(time[4]) &&
           is_digit(time[6]) && is_digit(time[7]);
}

// Both movers below give none for a result outside these years, and clock_name_at then keeps the
// date it had before that offset.
constexpr std::int32_t kFirstYear = 1;
constexpr std::int32_t kLastYear = 9999;
constexpr std::int64_t kDaySeconds = 86'400;

// `n` months later on the same day of the month (or the month's last); none outside the years
// a name may reach.
std::optional<domain::DateTime> months_later(const domain::DateTime& when, std::int64_t n) {
    std::int64_t month = 0;
    // Months are counted on one line with January of year 0 as 0. For 31 January 2024 and n = 1
    // this gives 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and remainder 1, so
    // February.
    if (__builtin_add_overflow(std::int64_t{when.year} * 12 + when.month - 1, n, &month)) return std::nullopt;
    const std::int64_t year = month >= 0 ? month / 12 : -((-month + 11) / 12);
    // Tested while the year is still 64 bits wide, before it is narrowed to 32.
    if (year < kFirstYear || year > kLastYear) return std::nullopt;
    domain::DateTime moved = when;
    moved.year = static_cast<std::int32_t>(year);
    moved.month = static_cast<std::uint8_t>(month - year * 12 + 1);
    // Needs the new year and month already set, since they decide the month's length: 31 January
    // 2024 plus one month becomes 29 February.
    moved.day = static_cast<std::uint8_t>(std::min<int>(moved.day, domain::days_in_month(moved.year, moved.month)));
    return moved;
}

// `n` units of `seconds` later, counted on one line of seconds from the first day; none
// outside the years a name may reach.
std::optional<domain::DateTime> seconds_later(const domain::DateTime& when, std::int64_t n, std::int64_t seconds) {
    std::int64_t step = 0;
    std::int64_t at = domain::day_number(domain::Date{when.year, when.month, when.day}) * kDaySeconds +
                      when.hour * 3600 + when.minute * 60 + when.second;
    if (__builtin_mul_overflow(n, seconds, &step) || __builtin_add_overflow(at, step, &at)) return std::nullopt;
    const std::int64_t first = domain::day_number(domain::Date{kFirstYear, 1, 1}) * kDaySeconds;
    const std::int64_t last = (domain::day_number(domain::Date{kLastYear, 12, 31}) + 1) * kDaySeconds - 1;
    if (at < first || at > last) return std::nullopt;
    // Counting from the first day keeps the dividend at zero or above, so the division rounds down
    // to the whole day whatever number domain::day_number gives that first day.
    const std::int64_t day = (at - first) / kDaySeconds + domain::day_number(domain::Date{kFirstYear, 1, 1});
    // What remains is the time of day: 23:30 plus one hour leaves 1800 seconds on the next day, so
    // 00:30:00. The nanoseconds are carried over untouched.
    const std::int64_t in_day = at - day * kDaySeconds;
    const domain::Date date = domain::date_of_day_number(day);
    return domain::DateTime{date.year,
                            date.month,
                            date.day,
                            static_cast<std::uint8_t>(in_day / 3600),
                            static_cast<std::uint8_t>(in_day / 60 % 60),
                            static_cast<std::uint8_t>(in_day % 60),
                            when.nanosecond};
}

// The tokens of a clock name's placeholders, in the order they are looked for, with the
// seconds one unit of them moves (months for the year and month tokens, none for weekdays).
struct NameToken {
    std::string_view text;
    std::int64_t months;
    std::int64_t seconds;
};
// The order matters because clock_name_at applies offsets in it, not in the order of the name. For
// "<dd+1><MM+1>" on 30 January 2025 the month moves first, to 28 February, then the day, to 1
// March; the other way round would end on 28 February.
constexpr std::array<NameToken, 18> kNameTokens = {{
    {"yyyy", 12, 0}, {"yy", 12, 0},   {"M", 1, 0},     {"MM", 1, 0},     {"MMM", 1, 0},    {"MMMM", 1, 0},
    {"dddd", 0, kDaySeconds},         {"ddd", 0, kDaySeconds},          {"dd", 0, kDaySeconds},
    {"d", 0, kDaySeconds},            {"HH", 0, 3600}, {"H", 0, 3600},   {"mm", 0, 60},    {"m", 0, 60},
    {"ss", 0, 1},    {"s", 0, 1},     {"dw", 0, 0},    {"DW", 0, 0},
}};

// Tokens are case-sensitive: "MM" is the month and "mm" the minute. The month must be 1 to 12, as
// it indexes the name tables directly.
std::string token_value(std::string_view token, const domain::DateTime& when) {
    static constexpr std::array<std::string_view, 12> months = {"gen", "feb", "mar", "apr", "mag", "giu",
                                                                "lug", "ago", "set", "ott", "nov", "dic"};
    static constexpr std::array<std::string_view, 12> month_names = {
        "gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno",
        "luglio", "agosto", "settembre", "ottobre", "novembre", "dicembre"};
    static constexpr std::array<std::string_view, 7> days = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
    static constexpr std::array<std::string_view, 7> day_names = {"domenica", "lunedì",  "martedì", "mercoledì",
                                                                  "giovedì",  "venerdì", "sabato"};
    // The ISO weekday runs from Monday 1 to Sunday 7; the remainder turns Sunday into 0, which is
    // where the name tables start.
    const int sunday_first = domain::iso_weekday(domain::Date{when.year, when.month, when.day}) % 7;
    if (token == "yyyy") return fmt::format("{:04}", when.year);
    if (token == "yy") return fmt::format("{:02}", (when.year % 100 + 100) % 100);
    if (token == "M") return std::to_string(when.month);
    if (token == "MM") return fmt::format("{:02}", when.month);
    if (token == "MMM") return std::string(months[when.month - 1]);
    if (token == "MMMM") return std::string(month_names[when.month - 1]);
    if (token == "dddd") return std::string(day_names[sunday_first]);
    if (token == "ddd") return std::string(days[sunday_first]);
    if (token == "dd") return fmt::format("{:02}", when.day);
    if (token == "d") return std::to_string(when.day);
    if (token == "HH") return fmt::format("{:02}", when.hour);
    if (token == "H") return std::to_string(when.hour);
    if (token == "mm") return fmt::format("{:02}", when.minute);
    if (token == "m") return std::to_string(when.minute);
    if (token == "ss") return fmt::format("{:02}", when.second);
    if (token == "s") return std::to_string(when.second);
    return std::to_string(sunday_first);  // dw, DW
}

// The offset of "<T+ n>" read from its sign: blanks, one sign, blanks, the digits; 0 without
// digits or past the 64-bit range.
std::int64_t offset_of(std::string_view text) {
    text = domain::trim_white_space_start(text);
    std::int64_t sign = 1;
    if (text.starts_with('+') || text.starts_with('-')) {
        if (text.front() == '-') sign = -1;
        text.remove_prefix(1);
    }
    text = domain::trim_white_space_start(text);
    std::int64_t number = 0;
    // Reading stops at the first character that is not a digit, so "+ 2x" gives 2.
    for (std::size_t i = 0; i < text.size() && is_digit(text[i]); ++i)
        if (__builtin_mul_overflow(number, 10, &number) || __builtin_add_overflow(number, text[i] - '0', &number))
            return 0;
    return sign * number;
}

}  // namespace

// Accepts "20240229" and "2024-02-29", the latter also with more text behind it. Eight characters
// are always taken as the compact form; anything else needs both dashes in place. A date that does
// not exist gives none.
std::optional<domain::Date> validity_day(const catalog::RowMap& row, std::string_view column) {
    const std::string_view text = column_text(row, column);
    if (text.size() == 8) return day_of(number_at(text, 0, 4), number_at(text, 4, 2), number_at(text, 6, 2));
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // What follows the date (a time of day) must begin a character of its own.
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80) return std::nullopt;
    return day_of(number_at(text, 0, 4), number_at(text, 5, 2), number_at(text, 8, 2));
}

// The schedule is compared as text, so a row without one sorts first. Positions are compared as
// numbers, which puts 9 before 10.
bool scheduled_then_position(const catalog::RowMap& a, const catalog::RowMap& b) {
    const std::string_view x = column_text(a, "scheduled");
    const std::string_view y = column_text(b, "scheduled");
    if (x != y) return x < y;
    return catalog::row_int(a, "position") < catalog::row_int(b, "position");
}

bool by_title(const catalog::RowMap& a, const catalog::RowMap& b) {
    return column_text(a, "title") < column_text(b, "title");
}

bool by_lastplay(const catalog::RowMap& a, const catalog::RowMap& b) {
    return column_text(a, "lastplay") < column_text(b, "lastplay");
}

// The first entry for the table with a non-blank channel wins; a blank one is passed over, so a
// later entry can still serve. The code is returned as stored, its surrounding blanks included,
// and the channel's own acronym is the fallback.
std::string serving_channel(const catalog::ChannelRefs& channel, std::string_view table) {
    for (const catalog::TableChannel& ref : channel.table_channels)
        if (domain::ascii_lower(ref.table) == domain::ascii_lower(table) &&
            !domain::trim_white_space(ref.channel).empty())
            return ref.channel;
    return channel.acronym;
}

// The empty code stands for the common channel and comes first. Unlike candidate_channels, the
// acronym appears only when serving_channel falls back to it or an entry names it.
std::vector<std::string> history_channels(const catalog::ChannelRefs& channel, std::string_view table) {
    std::vector<std::string> codes;
    if (channel.use_common_channel) codes.emplace_back();
    codes.push_back(serving_channel(channel, table));
    return codes;
}

std::vector<std::string> candidate_channels(const catalog::ChannelRefs& channel, std::string_view table) {
    std::vector<std::string> codes{channel.acronym};
    if (channel.use_common_channel) codes.emplace_back();
    const std::string serving = serving_channel(channel, table);
    // The serving channel is often one already listed, through the acronym fallback. With acronym
    // "AA", the common channel in use and "BB" serving, the list is "AA", "", "BB"; with "AA"
    // serving it is "AA", "".
    if (std::find(codes.begin(), codes.end(), serving) == codes.end()) codes.push_back(serving);
    return codes;
}

// Splits the text into words at blanks and returns what follows "key:" in the first word that
// starts with it, ignoring ASCII case. For the key "k", the text x:1 "K:a b" gives a b.
std::string switch_value(std::string_view switches, std::string_view key) {
    const std::string wanted = std::string(key) + ":";
    std::size_t at = 0;
    while (at < switches.size()) {
        if (switches[at] == ' ') {
            ++at;
            continue;
        }
        std::string word;
        // A quote opens a quoted word only at the word's start; there blanks are kept and a
        // doubled quote stands for one. Without a closing quote the word runs to the end of the
        // text.
        if (switches[at] == '"') {
            for (++at; at < switches.size(); ++at) {
                if (switches[at] != '"') {
                    word += switches[at];
                } else if (at + 1 < switches.size() && switches[at + 1] == '"') {
                    word += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        } else {
            for (; at < switches.size() && switches[at] != ' '; ++at) word += switches[at];
        }
        if (word.size() >= wanted.size() && ascii_upper_equal(std::string_view(word).substr(0, wanted.size()), wanted))
            return word.substr(wanted.size());
    }
    // An absent key and a key with an empty value both give empty text, so a caller cannot tell
    // them apart.
    return {};
}

// Resolves a block reference to a day: 0 means the day itself, -1 the latest earlier day that has
// the block, -2 the one before. The notes must come newest first, because the earlier days are
// kept in the order met and never sorted.
std::optional<domain::Date> block_day(std::span<const catalog::BlockBeginNote> notes, std::string_view name,
                                      std::int64_t block_days, const domain::Date& day) {
    const std::string head = fmt::format("BLOCKBEGIN {}", name);
    bool named = false;
    bool on_the_day = false;
    std::vector<domain::Date> earlier;  // distinct, newest first
    for (const catalog::BlockBeginNote& note : notes) {
        if (note.title != head) continue;
        // Set by a note of any day, later ones included.
        named = true;
        if (note.day == day) on_the_day = true;
        else if (note.day < day && std::find(earlier.begin(), earlier.end(), note.day) == earlier.end())
            earlier.push_back(note.day);
    }
    // A block no note mentions is accepted for the day itself; one noted only on other days is
    // not.
    if (block_days == 0) return !named || on_the_day ? std::optional(day) : std::nullopt;
    if (!named || block_days > 0) return std::nullopt;
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(block_days);  // 1 for -1, also for the lowest
    // Here back is at least 1, so the index below cannot wrap. With earlier days 10, 8 and 3, a
    // block_days of -2 picks 8 and -4 finds none.
    if (back > earlier.size()) return std::nullopt;
    return earlier[back - 1];
}

std::vector<catalog::DailyRow> rows_of_block(std::span<const catalog::DailyRow> rows, std::string_view name,
                                             bool from_another_day) {
    const std::string head = fmt::format("BLOCKBEGIN {}", name);
    const auto begin = std::find_if(rows.begin(), rows.end(), [&](const catalog::DailyRow& r) { return r.title == head; });
    std::vector<catalog::DailyRow> copies;
    if (begin == rows.end()) return copies;
    for (auto row = begin + 1; row != rows.end(); ++row) {
        // Neither marker is copied. A block without its BLOCKEND stops at the next BLOCKBEGIN or
        // at the end of the rows.
        if (row->title.starts_with("BLOCKEND") || row->title.starts_with("BLOCKBEGIN")) break;
        // Taken from another day, a row noted "BREAK h0930" is left out while "BREAK h0930 R"
        // stays; on the block's own day both are copied.
        if (from_another_day && fixed_time_break(row->note) && !row->note.ends_with(" R")) continue;
        copies.push_back(*row);
    }
    return copies;
}

// Bit 1 of ignoremark disregards the markout and bit 2 the markin; a markout of 0 counts as unset.
// With duration 180, markin 5 and markout 170 the length is 165; ignoremark 1 gives 175, 2 gives
// 170 and 3 gives 180.
std::int64_t played_length(const catalog::RowMap& row) {
    const std::int64_t ignore = catalog::row_int(row, "ignoremark");
    const std::int64_t markout = catalog::row_int(row, "markout");
    const std::int64_t end = markout != 0 && (ignore & 1) == 0 ? markout : catalog::row_int(row, "duration");
    if ((ignore & 2) != 0) return end;
    std::int64_t length = 0;
    // The subtraction can overflow only when the two values differ in sign, so the sign of end
    // tells which limit to clamp to.
    if (__builtin_sub_overflow(end, catalog::row_int(row, "markin"), &length))
        return end < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return length;
}

std::string field_text(const catalog::RowMap& row, RuleFieldCode code, std::uint8_t string_number) {
    switch (code) {
    case RuleFieldCode::Title: return catalog::row_text(row, "title");
    case RuleFieldCode::Category: return catalog::row_text(row, "category");
    case RuleFieldCode::GroupName: return catalog::row_text(row, "groupname");
    case RuleFieldCode::SoundCode: return catalog::row_text(row, "soundcode");
    case RuleFieldCode::Artist: return catalog::row_text(row, "artist");
    case RuleFieldCode::Album: return catalog::row_text(row, "album");
    case RuleFieldCode::Label: return catalog::row_text(row, "label");
    case RuleFieldCode::Composer: return catalog::row_text(row, "composer");
    case RuleFieldCode::Country: return catalog::row_text(row, "country");
    case RuleFieldCode::Layer: return catalog::row_text(row, "layer");
    case RuleFieldCode::Mood: return catalog::row_text(row, "mood");
    case RuleFieldCode::Voice: return catalog::row_text(row, "voice");
    case RuleFieldCode::Energy: return catalog::row_text(row, "energy");
    case RuleFieldCode::Bpm: return catalog::row_text(row, "bpm");
    case RuleFieldCode::Year: return catalog::row_text(row, "year");
    case RuleFieldCode::TextureIn: return catalog::row_text(row, "texturein");
    case RuleFieldCode::TextureOut: return catalog::row_text(row, "textureout");
    case RuleFieldCode::String: return catalog::row_text(row, fmt::format("string{}", string_number));
    // Normalised to "1" or "0", so any non-zero number in the column compares as "1".
    case RuleFieldCode::National: return catalog::row_int(row, "national") != 0 ? "1" : "0";
    case RuleFieldCode::FilterField: return {};
    case RuleFieldCode::Length: return std::to_string(played_length(row));
    case RuleFieldCode::Id: return catalog::row_text(row, "id");
    }
    return {};
}

// On 31 December 2024 "<yyyy><MM><dd+1>" becomes "20250101": the offset moves the whole date
// before the year and month are written, although they stand earlier in the name.
std::string clock_name_at(std::string_view name, domain::DateTime when) {
    // Read: every offset form first (forward, then back), then the plain ones; each token's
    // first occurrence only. An offset without its ">" ends the reading.
    std::vector<std::pair<std::string, std::string_view>> found;  // placeholder text, token
    bool reading = true;
    for (const char form : {'+', '-', '>'}) {
        for (const NameToken& token : kNameTokens) {
            if (!reading) break;
            const std::string pattern = fmt::format("<{}{}", token.text, form);
            const std::size_t at = name.find(pattern);
            if (at == std::string_view::npos) continue;
            if (form == '>') {
                found.emplace_back(pattern, token.text);
                continue;
            }
            const std::size_t sign = at + pattern.size() - 1;
            const std::size_t close = name.find('>', sign);
            if (close == std::string_view::npos) {
                reading = false;
                break;
            }
            found.emplace_back(std::string(name.substr(at, close - at + 1)), token.text);
            const std::int64_t n = offset_of(name.substr(sign, close - sign));
            // The placeholder is already recorded, so a zero or unreadable offset is still
            // replaced, with the date left unmoved.
            if (n == 0) continue;
            std::optional<domain::DateTime> moved;
            std::int64_t months = 0;
            // If the month count overflows, the second branch is tried, but month tokens have 0
            // seconds there and nothing moves. The "dw" and "DW" tokens have neither unit, so
            // their offsets never move the date.
            if (token.months != 0 && !__builtin_mul_overflow(n, token.months, &months)) moved = months_later(when, months);
            else if (token.seconds != 0) moved = seconds_later(when, n, token.seconds);
            // Offsets add up: the next one starts from the date this one produced.
            if (moved) when = *moved;
        }
    }
    // Written: every value from the date and time after all the offsets.
    std::string text(name);
    for (const auto& [placeholder, token] : found) {
        const std::string value = token_value(token, when);
        // Every identical copy of the placeholder is replaced, and the search resumes behind the
        // inserted value. In "<dd+1> <dd+2>" only the first was read, so the second stays as
        // written.
        for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

}  // namespace nuv::generate::reference

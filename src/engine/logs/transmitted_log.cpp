/*
 * Turns the playout's transmitted log, an INI text with one section per item, into table rows.
 * transmitted_columns gives the columns that follow the caller's "Hour", and transmitted_rows
 * fills one row per section in that same order. The readers of times and numbers never fail a row:
 * a bad time leaves an empty cell and a bad number counts as 0. Captions, statuses and table names
 * go through the catalog, while colours are chosen from the untranslated status.
 */
#include "engine/logs/transmitted_log.hpp"

#include "config/ini_doc.hpp"
#include "domain/date.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace nuv::engine::logs {

namespace transmitted_log {
namespace {

struct Column {
    std::string_view caption;
    std::uint32_t width;
    bool right;
};

// The order is tied to the pushes in transmitted_rows, which puts the time first and then one cell
// for each of these twelve. A column added or moved here needs the same change there.
constexpr Column kColumns[] = {
    {"Description", 300, false}, {"Length", 100, true},   {"Filename", 200, false}, {"Result", 200, false},
    {"Artist", 200, false},      {"Category", 200, false}, {"From", 200, false},     {"Mark In", 100, true},
    {"Mark Out", 100, true},     {"Scheduled", 200, false}, {"Note", 300, false},    {"Table", 100, false},
};

struct StatusColours {
    std::string_view status;
    std::string_view back;
    std::string_view fore;
};

// Matched as the playout writes them: letter case and spaces count.
constexpr StatusColours kStatusColours[] = {
    {"Skipped", "#c0c0c0", "#000000"},
    {"Skipped by user", "#c0c0c0", "#000000"},
    {"Skipped due to hours disabled", "#c0c0c0", "#000000"},
    {"Skipped due to months disabled", "#c0c0c0", "#000000"},
    {"Skipped due to link with at least one element cannot be played", "#c0c0c0", "#000000"},
    {"Cut by user", "#ffff6f", "#000000"},
    {"Loop enabled", "#ffff6f", "#000000"},
    {"Replay by user", "#ffff6f", "#000000"},
    {"Play end before", "#006400", "#ffff00"},
    {"File position", "#ff0000", "#ffffff"},
    {"File not found", "#ff0000", "#ffffff"},
    {"Error loading file", "#ff0000", "#ffffff"},
    {"Error preparing file", "#ff0000", "#ffffff"},
    {"Error Media not exist", "#ff0000", "#ffffff"},
};
// The starting colours of every row, kept when the status is missing or not in the table above.
// Its empty status is not compared with anything.
constexpr StatusColours kPlayedColours{"", "#006400", "#ffffff"};

struct TableCaption {
    std::string_view suffix;
    std::string_view caption;
};

// Compared with the end of the table's name, in lower case. No suffix here ends with another one,
// so at most one entry matches and their order does not matter.
constexpr TableCaption kTableCaptions[] = {
    {"_songs", "Songs"},           {"_clips", "Clips"},
    {"_commercials", "Commercials"}, {"_programs", "Programs"},
    {"_programs_segment", "Programs"}, {"_shows", "Shows"},
    {"_shows_episodes", "Shows"},  {"_shows_episodes_segment", "Shows"},
};

// "%Y%m%d %H%M%S%3f": eight digits, a space, nine digits, nothing else.
struct PlayedAt {
    domain::Date date;
    int hour, minute, second, millisecond;
};

std::optional<PlayedAt> read_played_at(std::string_view text) {
    text = domain::trim_white_space(text);
    if (text.size() != 18 || text[8] != ' ') return std::nullopt;
    std::array<int, 17> digits{};
    // The output index falls one behind after the space, so the digits lie without a gap: the date
    // in 0 to 7, the time in 8 to 16. "20240305 142530123" becomes 5 March 2024, 14:25:30.123.
    for (std::size_t at = 0, out = 0; at < text.size(); ++at) {
        if (at == 8) continue;
        if (text[at] < '0' || text[at] > '9') return std::nullopt;
        digits[out++] = text[at] - '0';
    }
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t at = from; at < from + count; ++at) value = value * 10 + digits[at];
        return value;
    };
    const PlayedAt at{{number(0, 4), static_cast<std::uint8_t>(number(4, 2)), static_cast<std::uint8_t>(number(6, 2))},
                      number(8, 2), number(10, 2), number(12, 2), number(14, 3)};
    // Three digits cannot exceed 999, so the milliseconds need no test. Hour 24 and second 60 are
    // refused.
    if (!domain::is_valid_date(at.date.year, at.date.month, at.date.day) || at.hour > 23 || at.minute > 59 ||
        at.second > 59)
        return std::nullopt;
    return at;
}

// A decimal number with a point, an optional sign and exponent, truncated to whole
// milliseconds held to the 64-bit range; 0 when the text is no such number.
std::int64_t read_count(std::string_view text) {
    text = domain::trim_white_space(text);
    std::string_view number = text;
    // from_chars takes a leading '-' but no '+', so one '+' is removed by hand. The second test
    // stops "+-5" from then being read as -5.
    if (number.starts_with('+')) {
        number.remove_prefix(1);
        if (number.starts_with('+') || number.starts_with('-')) return 0;
    }
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value, std::chars_format::general);
    // The whole text must be used up: "1500.9" goes on and is truncated to 1500, "12ms" gives 0.
    if (stop != end || number.empty()) return 0;
    // from_chars leaves value untouched in this case, so the answer is taken from the text:
    // "1e-400" gives 0, "1e400" the largest count and "-1e400" the smallest.
    if (error == std::errc::result_out_of_range) {
        // Too small to tell from zero, or beyond every count.
        const std::size_t exponent = number.find_first_of("eE");
        if (exponent != std::string_view::npos && number.substr(exponent + 1).starts_with('-')) return 0;
        return number.starts_with('-') ? INT64_MIN : INT64_MAX;
    }
    if (error != std::errc()) return 0;
    return domain::saturating_trunc(value);
}

}  // namespace

}  // namespace transmitted_log

std::vector<protocol::PrintColumnOut> transmitted_columns(const catalog::TablesAndChannels& catalog) {
    std::vector<protocol::PrintColumnOut> columns;
    for (const transmitted_log::Column& column : transmitted_log::kColumns)
        columns.push_back({catalog.translate(column.caption), column.width, column.right});
    return columns;
}

// Rewrites "BREAK h" and a number as a time and returns any other note unchanged. The number
// counts steps of 100,000 ms: "BREAK h513" is 51,300,000 ms, which is 14 whole hours and 855
// minutes, 15 past the hour, so "BREAK 14:15". The hours are not wrapped at 24, and text that is
// no number counts as 0.
std::string transmitted_note(std::string_view note) {
    constexpr std::string_view kBreak = "BREAK h";
    if (!note.starts_with(kBreak)) return std::string(note);
    const std::int64_t n = transmitted_log::read_count(note.substr(kBreak.size()));
    std::int64_t m = 0;
    // A number too large to multiply leaves the note as it was written.
    if (__builtin_mul_overflow(n, std::int64_t{100'000}, &m)) return std::string(note);
    return fmt::format("BREAK {:02}:{:02}", m / 3'600'000, (m / 60'000) % 60);
}

std::vector<protocol::PrintRowOut> transmitted_rows(const catalog::TablesAndChannels& catalog, std::string_view text,
                                                    domain::LengthFormat format) {
    const domain::LengthStyle style{format, true, false, false, false};
    // Used for the length and both marks; a missing key reads as 0 and is formatted like any other
    // length.
    const auto length = [&](std::string_view value) {
        return domain::format_length(transmitted_log::read_count(value), style);
    };
    std::vector<protocol::PrintRowOut> rows;
    // The loop binds to a member of the temporary document, which keeps the whole document alive
    // until the loop ends. Behind a function returning a reference, rules before C++23 would let
    // it die before the first item.
    for (const config::SettingsSection& item : config::IniDoc::parse(text).sections) {
        const auto key = [&](std::string_view name) { return item.get(name, ""); };
        protocol::PrintRowOut row;
        std::vector<std::string>& cells = row.cells;
        const auto played = transmitted_log::read_played_at(key("onairplayed"));
        cells.push_back(played ? fmt::format("{:02}:{:02}:{:02}.{:03}", played->hour, played->minute, played->second,
                                             played->millisecond)
                               : std::string());
        const std::string note = transmitted_note(key("note"));
        const std::string_view title = domain::trim_white_space_start(key("title"));
        // An item without a title is described by its note, already rewritten: an empty title with
        // "BREAK h513" shows "BREAK 14:15" here and again under "Note".
        cells.emplace_back(title.empty() ? domain::trim_white_space_start(note) : title);
        cells.push_back(length(key("lengthonair")));
        cells.emplace_back(key("file"));
        // Kept untranslated for the colour match below; only the cell gets the translation.
        const std::string_view status = key("status");
        cells.push_back(catalog.translate(status));
        cells.emplace_back(key("artist"));
        cells.emplace_back(key("category"));
        cells.emplace_back(key("insertby"));
        cells.push_back(length(key("onairmarkin")));
        cells.push_back(length(key("onairmarkout")));
        const auto scheduled = transmitted_log::read_played_at(key("onairscheduled"));
        cells.push_back(scheduled ? fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}.{:03}", scheduled->date.day,
                                                scheduled->date.month, scheduled->date.year, scheduled->hour,
                                                scheduled->minute, scheduled->second, scheduled->millisecond)
                                  : std::string());
        cells.push_back(note);
        // The suffixes are in lower case, so a name such as "Main_Songs" is lowered to match
        // "_songs". A name with no known suffix leaves the cell empty, but the cell is still
        // pushed to keep the columns aligned.
        const std::string table = domain::ascii_lower(key("tableelement"));
        std::string caption;
        for (const transmitted_log::TableCaption& entry : transmitted_log::kTableCaptions)
            if (table.ends_with(entry.suffix)) caption = catalog.translate(entry.caption);
        cells.push_back(std::move(caption));
        transmitted_log::StatusColours colours = transmitted_log::kPlayedColours;
        for (const transmitted_log::StatusColours& entry : transmitted_log::kStatusColours)
            if (entry.status == status) colours = entry;
        row.back = colours.back;
        row.fore = colours.fore;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace nuv::engine::logs

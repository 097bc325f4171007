/*
 * Builds the column values of one record by walking a field map in order. For an entry,
 * import_rows finds a text, either a literal or a record field passed through archive_text, may
 * swap it for a translation from the definition document, and hands it to convert_value, which
 * types it by the column's kind. The steps exchange plain text, so archive_text has to produce
 * spellings that convert_value reads, such as "True" or a year-first date. A failed conversion
 * adds a message to the row and the walk goes on.
 */
#include "catalog/extdata/row_import.hpp"

#include "db/vbcompat.hpp"
#include "domain/date.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace nuv::catalog::extdata {

namespace row_import {
namespace {

// The text read whole by a pattern of "%Y" (one to four digits), "%m", "%d", "%H", "%M",
// "%S" (one or two digits) and literal characters, as a valid date and time.
std::optional<domain::DateTime> read_date_time(std::string_view text, std::string_view pattern) {
    // The order matches kFields below, so a pattern letter's index there is its slot here. Parts
    // the pattern does not name keep these defaults, which makes a date-only pattern read as
    // midnight.
    int fields[6] = {0, 1, 1, 0, 0, 0};  // year, month, day, hour, minute, second
    std::size_t at = 0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '%' || p + 1 == pattern.size()) {
            if (at == text.size() || text[at] != pattern[p]) return std::nullopt;
            ++at;
            continue;
        }
        constexpr std::string_view kFields = "YmdHMS";
        const std::size_t field = kFields.find(pattern[++p]);
        if (field == std::string_view::npos) return std::nullopt;
        const std::size_t most = field == 0 ? 4 : 2;
        const std::size_t start = at;
        int value = 0;
        // Takes digits greedily up to the field's width, so "5/3/2024" fits "%d/%m/%Y" and the int
        // never holds more than four digits.
        while (at < text.size() && at - start < most && text[at] >= '0' && text[at] <= '9')
            value = value * 10 + (text[at++] - '0');
        if (at == start) return std::nullopt;
        fields[field] = value;
    }
    const auto [year, month, day, hour, minute, second] = fields;
    // Left-over text refuses the whole reading, and the ranges are checked on the ints, before the
    // casts to eight bits could wrap a number.
    if (at != text.size() || !domain::is_valid_date(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return domain::DateTime{year,
                            static_cast<std::uint8_t>(month),
                            static_cast<std::uint8_t>(day),
                            static_cast<std::uint8_t>(hour),
                            static_cast<std::uint8_t>(minute),
                            static_cast<std::uint8_t>(second),
                            0};
}

// The archive's times are seconds with up to three decimals ("12,5", ".25"); milliseconds
// as decimal text.
std::string milliseconds(std::string_view seconds) {
    // With a separator the milliseconds are assembled as digits: "12,5" gives "12" and "500",
    // hence 12500, and "1.2345" loses its fourth decimal to give 1234. Multiplying a binary
    // fraction instead could land just under a whole number and truncate one too low.
    const std::size_t separator = seconds.find_first_of(",.");
    if (separator == std::string_view::npos)
        return std::to_string(domain::saturating_trunc(db::vbcompat::val(seconds) * 1000));
    const std::string fraction = (std::string(seconds.substr(separator + 1)) + "000").substr(0, 3);
    return std::to_string(domain::saturating_trunc(db::vbcompat::val(std::string(seconds.substr(0, separator)) + fraction)));
}

// The sources whose texts are seconds.
constexpr std::array<std::string_view, 9> kTimeSources = {"ATTACCO", "STACCO",    "INTRO",   "OUTTRO",   "DURATA",
                                                          "FINESEC", "FINELAP", "INIZIOSEC", "INIZIOLAP"};

// The raw text of a record's field through the archive's conversion of its source; a
// message when the insertion date does not read.
std::string archive_text(bool clip, std::string_view record, const FieldMapEntry& entry, std::string text,
                         std::vector<std::string>& messages) {
    const std::string source = domain::ascii_upper(entry.source);
    // Fills bits 1 to 12, so "AX" gives 8186: bit 2 is clear and the ten characters the text lacks
    // count as set. An empty text would by that rule set all twelve, so it is caught first and
    // gives 0.
    if (source == "MESE") return clip || text.empty() ? "0" : std::to_string(read_mask(text, 12, 1));
    if (source == "ORARIO") {
        if (clip) return text;
        const std::int64_t position = domain::saturating_trunc(db::vbcompat::val(section_text(record, "POSIZ")));
        // The hours mask counts when bit 24 of POSIZ is clear. The comparison matters for negative
        // numbers, in which that bit may be set.
        const bool hours_apply = position < 2 || (position & (std::int64_t{1} << 24)) == 0;
        return hours_apply ? std::to_string(read_mask(text, 24, 0)) : "0";
    }
    if (std::find(kTimeSources.begin(), kTimeSources.end(), source) != kTimeSources.end()) return milliseconds(text);
    if (source == "DATAINS") {
        if (text.empty()) return text;
        // read_date_time accepts one-digit days, so the length test is what insists on the full
        // "01/02/2024" form. On failure import_rows still carries on with the empty text returned
        // below.
        if (const auto date = text.size() == 10 ? read_date_time(text, "%d/%m/%Y") : std::nullopt)
            return domain::format_date_time_pattern(*date, "%Y-%m-%d 00:00:00");
        messages.push_back(fmt::format("{}: {} non è una data", entry.column, text));
        return {};
    }
    if (source == "ITALIANA") {
        const bool national = !domain::ascii_upper(text).starts_with("FALS");
        const std::string column = domain::ascii_upper(entry.column);
        if (column == "NATIONAL") return national ? "True" : "False";
        if (column == "COUNTRY") return national ? "I" : "S";
        return text;
    }
    if (source == "CODICEAUTO") return text == "*" ? "True" : "False";
    return text;
}

// The artists of a song's artist field: the pieces after the first ";".
std::vector<std::string> further_artists(std::string_view text) {
    std::vector<std::string> artists;
    const std::size_t first = text.find(';');
    if (first == std::string_view::npos) return artists;
    for (const std::string_view piece : domain::split_all(text.substr(first + 1), ';')) artists.emplace_back(piece);
    return artists;
}

}  // namespace

}  // namespace row_import

ExternalRowValues import_rows(bool clip, const config::IniDoc* document, std::string_view record, const FieldMap& map,
                              std::span<const TableColumn> columns, std::span<const std::string> artist_columns,
                              const domain::DateTime& now) {
    ExternalRowValues row;
    for (const FieldMapEntry& entry : map) {
        std::string text;
        // A literal skips the archive's conversions but is still translated and typed like a
        // field. An entry with an empty source goes on with an empty text.
        if (entry.source.starts_with('#')) {
            text = entry.source.substr(1);
        } else if (!entry.source.empty()) {
            // A field the record lacks leaves the column as it is.
            if (!section_start(record, entry.source)) continue;
            text = row_import::archive_text(clip, record, entry, section_text(record, entry.source), row.messages);
        }
        if (!clip && std::any_of(artist_columns.begin(), artist_columns.end(), [&](const std::string& name) {
                return domain::equals_ascii_ci(name, entry.column);
            })) {
            // Handled before the column lookup, so an artist name needs no matching table column.
            // A text without ";" still sets an empty list, which differs from no list, and a later
            // artist entry replaces an earlier one.
            row.artists = row_import::further_artists(text);
            continue;
        }
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const TableColumn& candidate) {
            return domain::equals_ascii_ci(candidate.name, entry.column);
        });
        if (column == columns.end()) continue;
        if (document) {
            // The lookup key is the text after archive_text, so a section for a converted field
            // must list the converted spellings. A missing or empty translation keeps the text.
            const std::string section = fmt::format("{} {}", clip ? "Clip" : "Song", entry.column);
            if (const auto translated = document->get(section, text); translated && !translated->empty())
                text = std::string(*translated);
        }
        auto value = convert_value(column->kind, text, now);
        if (!value) {
            row.messages.push_back(fmt::format("{}: {}", column->name, value.error()));
            continue;
        }
        // The first entry that converts wins its column. One that failed was skipped above, so a
        // later entry for the same column can still fill it.
        const bool taken = std::any_of(row.values.begin(), row.values.end(),
                                       [&](const FieldValue& earlier) { return earlier.name == column->name; });
        if (!taken) row.values.push_back({column->name, std::move(value).value()});
    }
    return row;
}

Result<domain::Value, std::string> convert_value(ColumnKind kind, std::string_view text, const domain::DateTime& now) {
    using domain::Value;
    const std::string_view trimmed = domain::trim_white_space(text);
    switch (kind) {
    case ColumnKind::Integer:
        return Value::integer(trimmed.empty() ? 0 : domain::saturating_trunc(db::vbcompat::val(text)));
    case ColumnKind::Float: {
        std::string point(text);
        std::replace(point.begin(), point.end(), ',', '.');
        return Value::real(db::vbcompat::val(point));
    }
    case ColumnKind::Boolean: {
        const std::string lower = domain::ascii_lower(trimmed);
        if (lower == "true") return Value::boolean(true);
        return Value::boolean(!lower.empty() && db::vbcompat::val(lower) != 0);
    }
    case ColumnKind::DateTime: {
        if (trimmed.empty()) return Value::null();
        if (domain::equals_ascii_ci(trimmed, "now")) return Value::date_time(now);
        // Each pattern must match the trimmed text from end to end, so a date-only pattern cannot
        // accept a text with a time and drop the time.
        for (const std::string_view pattern :
             {"%Y-%m-%d %H:%M:%S", "%d/%m/%Y %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d", "%d/%m/%Y"})
            if (const auto read = row_import::read_date_time(trimmed, pattern)) return Value::date_time(*read);
        return fail(fmt::format("{} non è una data", text));
    }
    case ColumnKind::Text: break;
    }
    return Value::text(std::string(text));
}

std::uint64_t read_mask(std::string_view text, std::size_t length, unsigned first_bit) {
    std::uint64_t mask = 0;
    // A shift by 64 or more is undefined, hence the second bound. For example "1X" with length 3
    // and first bit 0 gives 5: bit 0 from the text and bit 2 from the missing character.
    for (std::size_t i = 0; i < length && first_bit + i < 64; ++i) {
        const char c = i < text.size() ? text[i] : '1';
        if (c == '1' || c == 'A') mask |= std::uint64_t{1} << (first_bit + i);
    }
    return mask;
}

}  // namespace nuv::catalog::extdata

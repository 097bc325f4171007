/*
 * Reads commercial lists into spots, and groups or filters the lines of fixed-column lists.
 * detect_list_format names the format, and read_adv_list uses that answer to choose one of two
 * line readers, each of which dates all its spots from the list's name. Every pass over a text
 * begins with non_empty_lines, and column positions are then measured through CharacterLine. The
 * three name and key date functions all end in calendar_date, which decides whether a day exists.
 * Work inside is done on views into the caller's text, and the results hold copies, so the text
 * may go once a call returns.
 */
#include "catalog/advimport/spot_lists.hpp"

#include "db/vbcompat.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nuv::catalog::advimport {

namespace spot_lists {
namespace {

// The non-empty lines of a text: cut at LF, one trailing CR dropped.
std::vector<std::string_view> non_empty_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::string_view line : domain::split_all(text, '\n')) {
        // A line holding a lone CR becomes empty here and is dropped by the next test, which is
        // why the order matters.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// A line by character positions: where each character begins. A byte that starts no
// well-formed character is one character, as domain::character_count counts it.
class CharacterLine {
public:
    explicit CharacterLine(std::string_view line) : line_(line) {
        for (std::size_t at = 0; at < line.size();) {
            starts_.push_back(at);
            // The length is 0 for a byte that starts no character; without the minimum of 1 the
            // loop would never move past it.
            at += std::max<std::size_t>(1, domain::utf8_sequence_length(line.substr(at)));
        }
    }

    std::size_t size() const { return starts_.size(); }

    // Characters first to last inclusive; none when the line ends before last.
    std::optional<std::string_view> range(std::size_t first, std::size_t last) const {
        // Checking last is enough for both ends, since first may not exceed it.
        if (last >= starts_.size() || first > last) return std::nullopt;
        // The end is where the next character begins, or the line's end after the last one. In
        // "aéb" the characters start at bytes 0, 1 and 3, so range(1, 1) gives the two bytes of
        // "é".
        const std::size_t end = last + 1 < starts_.size() ? starts_[last + 1] : line_.size();
        return line_.substr(starts_[first], end - starts_[first]);
    }

    // The character at a position; empty beyond the end.
    std::string_view at(std::size_t position) const { return range(position, position).value_or(std::string_view()); }

private:
    // A view, not a copy: the line must outlive this object and the ranges taken from it.
    std::string_view line_;
    std::vector<std::size_t> starts_;
};

// Val truncated toward zero, as the date fields of names are read.
std::int64_t truncated(std::string_view field) { return domain::saturating_trunc(db::vbcompat::val(field)); }

// Month and day read negative as 0, which no calendar day has.
std::int64_t day_field(std::string_view field) { return std::max<std::int64_t>(0, truncated(field)); }

std::optional<domain::Date> calendar_date(std::int64_t year, std::int64_t month, std::int64_t day) {
    // The year is stored in 32 bits, so one that does not fit is refused before the cast below
    // could change it.
    if (year < std::numeric_limits<std::int32_t>::min() || year > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    // Tested while still 64 bits wide: cast to int first, a month of 4294967297 would turn into 1
    // and pass.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    if (!domain::is_valid_date(year, static_cast<int>(month), static_cast<int>(day))) return std::nullopt;
    return domain::Date{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

// A number as the fixed-column detection takes it: an optional sign, then digits with an
// optional point and exponent, or inf, infinity or nan in any case. The shared reading also
// takes a comma for the point, which this test does not.
bool reads_as_number(std::string_view field) {
    if (field.empty() || field.find(',') != std::string_view::npos) return false;
    return domain::parse_f64_lenient(field).has_value();
}

std::string_view without_quotes_at_end(std::string_view text) {
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

// Takes off every quote at both ends, not just one pair; a text of nothing but quotes becomes
// empty.
std::string_view without_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    return without_quotes_at_end(text);
}

// A whole number in decimal digits (saturated to the signed 64-bit range), any other in the
// shortest positional digits that read back as the same number.
std::string area_text(std::string_view field) {
    const double area = db::vbcompat::val(field);
    // NaN equals nothing, itself included, so it needs its own test. An infinity passes the second
    // one and saturates.
    if (std::isnan(area) || std::trunc(area) == area) return std::to_string(domain::saturating_trunc(area));
    return domain::format_f64(area);
}

AdvSpot lista_spot(std::string_view line, const std::string& time, const std::optional<domain::Date>& date) {
    std::vector<std::string_view> fields = domain::split_all(line, ',');
    // A short record is filled up with empty fields, so the indexes below are valid for any line;
    // fields after the fifth are dropped.
    fields.resize(5);
    AdvSpot spot;
    spot.code = std::string(without_quotes(fields[1]));
    spot.area = area_text(fields[2]);
    const std::string_view text = fields[4];
    // Tested before quotes are removed: only a field with nothing in it takes the code as its
    // title, while a bare pair of quotes gives an empty title.
    if (text.empty()) {
        spot.title = spot.code;
    } else if (const std::size_t bar = text.find('|'); bar == std::string_view::npos) {
        spot.title = std::string(without_quotes(text));
    } else {
        // The first bar divides title from certificate: "Soap|C12" with its quotes gives Soap and
        // C12. Further bars stay in the certificate, which loses quotes only at its end.
        spot.title = std::string(without_quotes(text.substr(0, bar)));
        spot.certificate = std::string(without_quotes_at_end(text.substr(bar + 1)));
    }
    spot.file = spot.code;
    spot.time = time;
    spot.date = date;
    return spot;
}

std::vector<AdvSpot> read_lista(std::string_view name, std::string_view text) {
    const std::optional<domain::Date> date = lista_name_date(name);
    std::vector<AdvSpot> spots;
    // Carried from line to line: each spot takes the time of the last break opened before it.
    std::string time;
    for (const std::string_view line : non_empty_lines(text)) {
        const CharacterLine characters(line);
        // The range below is read without a check, so the line must have two characters.
        if (characters.size() < 2) continue;
        const std::string_view kind = *characters.range(0, 1);
        if (kind == "20") {
            // Skips the separator at character 6: 20,"06:00:00" gives 0600. An opening line of
            // fewer than nine characters leaves the time unchanged.
            if (characters.size() >= 9) time = std::string(*characters.range(4, 5)) + std::string(*characters.range(7, 8));
        } else if (kind == "21") {
            time.clear();
        } else {
            spots.push_back(lista_spot(line, time, date));
        }
    }
    return spots;
}

std::vector<AdvSpot> read_etere(std::string_view name, std::string_view text) {
    const std::optional<domain::Date> date = etere_list_date(name);
    std::vector<AdvSpot> spots;
    for (const std::string_view line : non_empty_lines(text)) {
        const CharacterLine characters(line);
        // The last column read below is character 56, so 57 characters make every range present.
        // The trailer test may come first because at() gives an empty view on a short line.
        if (characters.at(4) == "T" || characters.size() < 57) continue;
        AdvSpot spot;
        spot.time = std::string(*characters.range(11, 14));
        // Only the padding behind the title goes; white space before it is kept, as is any in the
        // time and code.
        spot.title = std::string(domain::trim_white_space_end(*characters.range(21, 50)));
        spot.code = std::string(*characters.range(51, 56));
        spot.file = spot.code;
        spot.date = date;
        spots.push_back(std::move(spot));
    }
    return spots;
}

// UTF-8 bytes after the first of a character have 10 as their top bits: in "é" (C3 A9), A9 & C0 is
// 80.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

}  // namespace spot_lists

std::optional<AdvListFormat> detect_list_format(std::string_view name, std::string_view text) {
    const std::vector<std::string_view> lines = spot_lists::non_empty_lines(text);
    if (lines.empty()) return std::nullopt;
    const std::string_view first = lines.front();
    if (first.starts_with("20,\"") && first.ends_with('"')) {
        // This is the colon between hours and minutes that read_lista steps over.
        if (spot_lists::CharacterLine(first).at(6) != ":") return std::nullopt;
        const std::optional<domain::Date> date = lista_name_date(name);
        if (!date || date->year < 2011) return std::nullopt;
        return AdvListFormat::Lista;
    }
    const spot_lists::CharacterLine head(first);
    // Eleven characters guarantee both ranges read below.
    if (head.size() < 11) return std::nullopt;
    if (!spot_lists::reads_as_number(domain::trim_white_space(*head.range(0, 3))) ||
        !spot_lists::reads_as_number(domain::trim_white_space(*head.range(5, 10))))
        return std::nullopt;
    // In a text of one line this is the first line again, so a trailer alone, such as 9999T000001,
    // is taken as Etere and then yields no spots.
    const spot_lists::CharacterLine trailer(lines.back());
    if (trailer.size() < 11 || trailer.at(4) != "T") return std::nullopt;
    return AdvListFormat::Etere;
}

std::vector<AdvSpot> read_adv_list(AdvListFormat format, std::string_view name, std::string_view text) {
    return format == AdvListFormat::Lista ? spot_lists::read_lista(name, text) : spot_lists::read_etere(name, text);
}

std::vector<EtereDateGroup> group_etere_lines_by_date(std::string_view text) {
    std::vector<EtereDateGroup> groups;
    for (const std::string_view line : spot_lists::non_empty_lines(text)) {
        const spot_lists::CharacterLine characters(line);
        if (characters.at(4) == "T" || characters.size() < 11) continue;
        const std::string_view key = *characters.range(5, 10);
        // All groups are searched, not just the last, so a day that comes back after another joins
        // its earlier group. Keys are compared as written, without being read as dates.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const EtereDateGroup& g) { return g.key == key; });
        // Inserting may move the groups in memory, so the iterator is taken anew from insert.
        if (group == groups.end()) group = groups.insert(groups.end(), EtereDateGroup{std::string(key), {}});
        group->lines.emplace_back(line);
    }
    return groups;
}

std::vector<std::string> etere_spot_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : spot_lists::non_empty_lines(text)) {
        const spot_lists::CharacterLine characters(line);
        // The length test is needed: on a shorter line at(4) is empty, which also differs from
        // "T".
        if (characters.size() >= 5 && characters.at(4) != "T") lines.emplace_back(line);
    }
    return lines;
}

std::optional<domain::Date> ddmmyy_date(std::string_view text) {
    if (text.size() < 6) return std::nullopt;
    // The fields are cut by bytes, so each cut must fall between characters. A text of exactly six
    // bytes has no byte 6 to look at.
    for (const std::size_t cut : {2, 4, 6})
        if (cut < text.size() && spot_lists::is_continuation_byte(text[cut])) return std::nullopt;
    // 310124 is cut into 31, 01 and 24 and gives 31 January 2024.
    return spot_lists::calendar_date(domain::sat_add(2000, spot_lists::truncated(text.substr(4, 2))),
                                     spot_lists::day_field(text.substr(2, 2)), spot_lists::day_field(text.substr(0, 2)));
}

std::optional<domain::Date> etere_list_date(std::string_view name) {
    constexpr std::string_view joined_prefix = "Zut_FileJoin_";
    if (name.starts_with(joined_prefix)) name.remove_prefix(joined_prefix.size());
    const spot_lists::CharacterLine characters(name);
    // Exactly ten characters must remain once the prefix is gone, so an extension or suffix in the
    // name leaves the list undated; the count also makes the ranges below present.
    if (characters.size() != 10 || characters.at(4) != "-" || characters.at(7) != "-") return std::nullopt;
    // Clamped to what calendar_date accepts as a year, so its range test cannot refuse one here.
    const std::int64_t year = std::clamp<std::int64_t>(spot_lists::truncated(*characters.range(0, 3)),
                                                       std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max());
    return spot_lists::calendar_date(year, spot_lists::day_field(*characters.range(5, 6)), spot_lists::day_field(*characters.range(8, 9)));
}

std::optional<domain::Date> lista_name_date(std::string_view name) {
    const spot_lists::CharacterLine characters(name);
    if (characters.size() < 8) return std::nullopt;
    // 05-03-24 gives 5 March 2024; whatever follows the eighth character is ignored.
    return spot_lists::calendar_date(domain::sat_add(2000, spot_lists::truncated(*characters.range(6, 7))),
                                     spot_lists::day_field(*characters.range(3, 4)),
                                     spot_lists::day_field(*characters.range(0, 1)));
}

}  // namespace nuv::catalog::advimport

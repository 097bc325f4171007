// Arbitrary bytes as a commercial list: the bytes before the first NUL are the file name,
// the rest the text, both made valid UTF-8 as the callers decode them. The detection, both
// readers, the line operations, the date readers and the day document run on every input.
// Besides the sanitizers, it checks what the imports rely on: every date read is a calendar
// date in its reader's range, every break time and code has its columns' width, every area
// is a plain decimal number, every key of the fixed-column cut has six characters, and the
// day document holds a code key for every spot it was given (no spot written over another).

#include "catalog/advimport/spot_keys.hpp"
#include "catalog/advimport/spot_lists.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nuv;
using namespace nuv::catalog::advimport;

[[noreturn]] void fail_with(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check_date(const std::optional<domain::Date>& date, std::int64_t lowest_year, std::int64_t highest_year) {
    if (!date) return;
    if (!domain::is_valid_date(date->year, date->month, date->day)) fail_with("a date not in the calendar");
    if (date->year < lowest_year || date->year > highest_year) fail_with("a year out of its reader's range");
}

// An area is decimal digits with at most a sign and a point, never an exponent or a word.
void check_area(const std::string& area) {
    if (area.empty()) fail_with("an empty area");
    if (area.find_first_not_of("-.0123456789") != std::string::npos) fail_with("an area that is no plain number");
    if (area.find('.') == std::string::npos && !domain::parse_i64_exact(area)) fail_with("a whole area out of range");
}

void check_spots(AdvListFormat format, const std::vector<AdvSpot>& spots) {
    for (const AdvSpot& spot : spots) {
        if (spot.file != spot.code) fail_with("a file that is not the code");
        if (!spot.time.empty() && domain::character_count(spot.time) != 4) fail_with("a break time not of four characters");
        if (format == AdvListFormat::Etere) {
            if (domain::character_count(spot.code) != 6) fail_with("a fixed-column code not of six characters");
            if (!spot.area.empty() || !spot.certificate.empty()) fail_with("a fixed-column spot with an area");
            check_date(spot.date, INT32_MIN, INT32_MAX);
        } else {
            check_area(spot.area);
            check_date(spot.date, 1991, 2099);
        }
        if (spot.date != spots.front().date) fail_with("two dates in one list");
    }

    std::vector<const AdvSpot*> all;
    for (const AdvSpot& spot : spots) all.push_back(&spot);
    const config::SettingsDoc document = write_spot_keys(all);
    std::size_t codes = 0;
    for (const config::SettingsSection& section : document.sections()) {
        for (std::size_t n = 1; section.find("code" + std::to_string(n)); ++n) ++codes;
    }
    if (codes != spots.size()) fail_with("the day document lost a spot");

    std::size_t grouped = 0;
    for (const AdvDay& day : group_spots_by_day(spots)) grouped += day.spots.size();
    if (grouped != spots.size()) fail_with("the days lost a spot");
    if (first_spot_per_code(spots).size() > spots.size()) fail_with("more codes than spots");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string name = domain::to_valid_utf8(bytes.substr(0, nul));
    const std::string text = nul == std::string_view::npos ? std::string() : domain::to_valid_utf8(bytes.substr(nul + 1));

    const std::optional<AdvListFormat> format = detect_list_format(name, text);
    if (format == AdvListFormat::Lista && (!lista_name_date(name) || lista_name_date(name)->year < 2011))
        fail_with("a comma-separated list without a day from 2011 on");
    for (const AdvListFormat each : {AdvListFormat::Lista, AdvListFormat::Etere})
        check_spots(each, read_adv_list(each, name, text));

    const std::vector<std::string> spot_lines = etere_spot_lines(text);
    std::size_t grouped = 0;
    std::vector<std::string> keys;
    for (const EtereDateGroup& group : group_etere_lines_by_date(text)) {
        if (domain::character_count(group.key) != 6) fail_with("a day key not of six characters");
        for (const std::string& key : keys)
            if (key == group.key) fail_with("one day key in two groups");
        keys.push_back(group.key);
        grouped += group.lines.size();
        check_date(ddmmyy_date(group.key), 1991, 2099);
    }
    if (grouped > spot_lines.size()) fail_with("more grouped lines than spot lines");

    check_date(etere_list_date(name), INT32_MIN, INT32_MAX);
    check_date(ddmmyy_date(name), 1991, 2099);
    return 0;
}

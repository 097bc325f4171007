/*
 * Builds a playlist file name by choosing a pattern from the type number and appending the date's
 * parts in that pattern's order. Month and day get two digits, while the four-part year is written
 * without padding. For day 7, month 3, year 2024, type 3 gives "070324.out" and type 4 gives
 * "20240307.sch".
 */
#include "schedule/formats/automation_file_name.hpp"

#include <string>


namespace nuv::schedule {
namespace {

// Keeps the last two digits: 7 gives "07" and 123 gives "23". The value must not be negative,
// since its remainders would produce characters below '0'.
void append_two_digits(std::int64_t value, std::string& out) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// %Y: the year in decimal, as strftime writes it.
void append_year(std::int32_t year, std::string& out) { out += std::to_string(year); }

// %y: the year within its century.
void append_short_year(std::int32_t year, std::string& out) { append_two_digits((year % 100 + 100) % 100, out); }

}  // namespace

std::string automation_file_name(AutomationType type, const domain::Date& date) {
    std::string out;
    switch (type) {
    case 1:
    case 2:
        append_year(date.year, out);
        out.push_back('-');
        append_two_digits(date.month, out);
        out.push_back('-');
        append_two_digits(date.day, out);
        out += ".txt";
        break;
    case 3:
        append_two_digits(date.day, out);
        append_two_digits(date.month, out);
        append_short_year(date.year, out);
        out += ".out";
        break;
    case 4:
    case 5:
        append_year(date.year, out);
        append_two_digits(date.month, out);
        append_two_digits(date.day, out);
        out += ".sch";
        break;
    // Type 0 has no case of its own and is served here.
    default:
        append_two_digits(date.day, out);
        out.push_back('-');
        append_two_digits(date.month, out);
        out.push_back('-');
        append_short_year(date.year, out);
        out += ".txt";
        break;
    }
    return out;
}

}  // namespace nuv::schedule

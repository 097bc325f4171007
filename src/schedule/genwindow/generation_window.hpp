#pragma once
// What the generation window works out before a generation: the days of its range, the
// filters the template's clocks use within the chosen hours and how often (the window shows
// them, and the generator needs each filter's candidates once), the id lists it saves, and the
// characters refused in names that become file names.

#include "catalog/clocks/template_records.hpp"
#include "catalog/tables/row_table.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

// Every day from `start` to `end`, both included; none when `start` comes after `end`.
std::vector<domain::Date> days_between(const domain::Date& start, const domain::Date& end);

// The filters a window uses: each id once in the order of first use, and how often it is used.
struct WindowFilters {
    std::vector<std::int64_t> filters;
    std::map<std::int64_t, std::uint64_t> uses;

    friend bool operator==(const WindowFilters&, const WindowFilters&) = default;
};

// One element row of a clock, as far as the window reads it.
struct ClockElementRef {
    std::int64_t clock = 0;
    catalog::RowTable table_element;
    std::int64_t element = 0;
};

// The filters of the clocks the template places on the days, at begin hours from `begin` up
// to `end` (milliseconds; a negative `end` means no upper bound). A filter counts once per
// listing in its clock, per placement of the clock and per day.
WindowFilters generation_window_filters(std::span<const domain::Date> days,
                                        std::span<const catalog::TemplateRow> template_rows, std::int64_t begin,
                                        std::int64_t end, std::span<const ClockElementRef> clock_elements);

// The decimal integers of a text of pieces separated by ";" (blanks around a piece allowed),
// in text order with repeats; a piece that is no integer of 64 bits is passed over.
std::vector<std::int64_t> parse_id_list(std::string_view text);

// The characters refused in a name that becomes a file name, in the order the first one found
// is reported: double quote, <, >, |, :, *, ?, backslash, /.
std::span<const std::string_view> forbidden_file_name_chars();

}  // namespace nuv::schedule

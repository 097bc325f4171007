#pragma once
// The play history of a song or an artist, one row per day.

#include "domain/date.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

struct HistoryCellOut {
    std::string text;  // such as the time of a passage
    std::optional<std::string> back;  // the background colour, applied unchanged
    bool manual = false;  // the passage was set by hand
    std::string tip;
};

NUV_DESCRIBE_RECORD(HistoryCellOut,
    omitted_when_empty("text", &Record::text),
    omitted_when_absent("back", &Record::back),
    only_when_true("manual", &Record::manual),
    omitted_when_empty("tip", &Record::tip))

struct HistoryRowOut {
    domain::Date date;
    std::string kind;    // a short text shown after the date
    bool empty = false;  // the day has no passage
    std::vector<HistoryCellOut> cells;
};

NUV_DESCRIBE_RECORD(HistoryRowOut,
    member("date", &Record::date),
    omitted_when_empty("kind", &Record::kind),
    only_when_true("empty", &Record::empty),
    member("cells", &Record::cells))

struct HistoryOut {
    std::string title;          // the heading
    std::string element_title;  // finds the element in the open day
    bool applicable = false;    // false: the chosen row has no history, only the heading shows
    std::uint64_t columns = 0;  // cells per row: 24 hours, or the most passages of a day
    bool show_hours = false;    // one column per passage instead of one per hour
    std::vector<HistoryRowOut> rows;
};

NUV_DESCRIBE_RECORD(HistoryOut,
    member("title", &Record::title),
    member("element_title", &Record::element_title),
    member("applicable", &Record::applicable),
    member("columns", &Record::columns),
    member("show_hours", &Record::show_hours),
    member("rows", &Record::rows))

}  // namespace nuv::protocol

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

template <>
struct RecordInfo<HistoryCellOut> {
    static constexpr auto descriptor = describe_record("HistoryCellOut",
        omitted_when_empty("text", &HistoryCellOut::text),
        omitted_when_absent("back", &HistoryCellOut::back),
        only_when_true("manual", &HistoryCellOut::manual),
        omitted_when_empty("tip", &HistoryCellOut::tip));
};

struct HistoryRowOut {
    domain::Date date;
    std::string kind;    // a short text shown after the date
    bool empty = false;  // the day has no passage
    std::vector<HistoryCellOut> cells;
};

template <>
struct RecordInfo<HistoryRowOut> {
    static constexpr auto descriptor = describe_record("HistoryRowOut",
        member("date", &HistoryRowOut::date),
        omitted_when_empty("kind", &HistoryRowOut::kind),
        only_when_true("empty", &HistoryRowOut::empty),
        member("cells", &HistoryRowOut::cells));
};

struct HistoryOut {
    std::string title;          // the heading
    std::string element_title;  // finds the element in the open day
    bool applicable = false;    // false: the chosen row has no history, only the heading shows
    std::uint64_t columns = 0;  // cells per row: 24 hours, or the most passages of a day
    bool show_hours = false;    // one column per passage instead of one per hour
    std::vector<HistoryRowOut> rows;
};

template <>
struct RecordInfo<HistoryOut> {
    static constexpr auto descriptor = describe_record("HistoryOut",
        member("title", &HistoryOut::title),
        member("element_title", &HistoryOut::element_title),
        member("applicable", &HistoryOut::applicable),
        member("columns", &HistoryOut::columns),
        member("show_hours", &HistoryOut::show_hours),
        member("rows", &HistoryOut::rows));
};

}  // namespace nuv::protocol

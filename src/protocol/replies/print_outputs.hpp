#pragma once
// Printable tables of texts: their columns and rows (shared by the schedule printout, the
// missing-files check and the log viewer), the schedule printout and the files check.

#include "domain/date.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::protocol {

struct PrintColumnOut {
    std::string caption;
    std::uint32_t width = 0;  // pixels, as the grid shows it
    bool right = false;       // right-aligned
};

template <>
struct RecordInfo<PrintColumnOut> {
    static constexpr auto descriptor = describe_record("PrintColumnOut",
        member("caption", &PrintColumnOut::caption),
        member("width", &PrintColumnOut::width),
        only_when_true("right", &PrintColumnOut::right));
};

struct PrintRowOut {
    std::vector<std::string> cells;  // as shown, one per column
    std::string back;  // the background colour, applied unchanged
    std::string fore;  // the text colour
    std::string font;  // "b" bold, "s" struck through, "bs" both
};

template <>
struct RecordInfo<PrintRowOut> {
    static constexpr auto descriptor = describe_record("PrintRowOut",
        member("cells", &PrintRowOut::cells),
        omitted_when_empty("back", &PrintRowOut::back),
        omitted_when_empty("fore", &PrintRowOut::fore),
        omitted_when_empty("font", &PrintRowOut::font));
};

struct PrintDayOut {
    domain::Date date;
    std::vector<PrintRowOut> rows;
};

template <>
struct RecordInfo<PrintDayOut> {
    static constexpr auto descriptor = describe_record("PrintDayOut",
        member("date", &PrintDayOut::date),
        member("rows", &PrintDayOut::rows));
};

// A channel's days as printable tables, in date order.
struct SchedulePrintOut {
    std::string channel;
    std::vector<PrintColumnOut> columns;
    std::vector<PrintDayOut> days;
};

template <>
struct RecordInfo<SchedulePrintOut> {
    static constexpr auto descriptor = describe_record("SchedulePrintOut",
        member("channel", &SchedulePrintOut::channel),
        member("columns", &SchedulePrintOut::columns),
        member("days", &SchedulePrintOut::days));
};

// The result of the media-files check.
struct CheckFilesOut {
    std::string title;
    std::string summary;  // one line with the counts
    std::vector<PrintColumnOut> columns;
    std::vector<PrintRowOut> rows;  // one per file found
    std::string text;  // the report to save
};

template <>
struct RecordInfo<CheckFilesOut> {
    static constexpr auto descriptor = describe_record("CheckFilesOut",
        member("title", &CheckFilesOut::title),
        member("summary", &CheckFilesOut::summary),
        member("columns", &CheckFilesOut::columns),
        member("rows", &CheckFilesOut::rows),
        member("text", &CheckFilesOut::text));
};

}  // namespace nuv::protocol

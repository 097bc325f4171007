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

NUV_DESCRIBE_RECORD(PrintColumnOut,
    member("caption", &Record::caption),
    member("width", &Record::width),
    only_when_true("right", &Record::right))

struct PrintRowOut {
    std::vector<std::string> cells;  // as shown, one per column
    std::string back;  // the background colour, applied unchanged
    std::string fore;  // the text colour
    std::string font;  // "b" bold, "s" struck through, "bs" both
};

NUV_DESCRIBE_RECORD(PrintRowOut,
    member("cells", &Record::cells),
    omitted_when_empty("back", &Record::back),
    omitted_when_empty("fore", &Record::fore),
    omitted_when_empty("font", &Record::font))

struct PrintDayOut {
    domain::Date date;
    std::vector<PrintRowOut> rows;
};

NUV_DESCRIBE_RECORD(PrintDayOut,
    member("date", &Record::date),
    member("rows", &Record::rows))

// A channel's days as printable tables, in date order.
struct SchedulePrintOut {
    std::string channel;
    std::vector<PrintColumnOut> columns;
    std::vector<PrintDayOut> days;
};

NUV_DESCRIBE_RECORD(SchedulePrintOut,
    member("channel", &Record::channel),
    member("columns", &Record::columns),
    member("days", &Record::days))

// The result of the media-files check.
struct CheckFilesOut {
    std::string title;
    std::string summary;  // one line with the counts
    std::vector<PrintColumnOut> columns;
    std::vector<PrintRowOut> rows;  // one per file found
    std::string text;  // the report to save
};

NUV_DESCRIBE_RECORD(CheckFilesOut,
    member("title", &Record::title),
    member("summary", &Record::summary),
    member("columns", &Record::columns),
    member("rows", &Record::rows),
    member("text", &Record::text))

}  // namespace nuv::protocol

#pragma once
// The commands of the generation window of a schedule tab, of the schedule printout and
// of the export of changed days. Times of day are milliseconds from the start of the
// schedule's day, kept as sent.

#include "domain/date.hpp"
#include "grid/view.hpp"
#include "protocol/requests/generate_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct GenerateForm {
    std::uint64_t sheet = 0;
};

// Read from the object form only: "sheet" first, then the request beside it.
struct GenerateDay {
    std::uint64_t sheet = 0;
    GenerateRequest request;
};

struct GenerateFilters {
    std::uint64_t sheet = 0;
    std::int64_t template_id = 0;  // wire name "template"
    domain::Date from;
    domain::Date to;
    std::int64_t hour_from = 0;
    std::int64_t hour_to = -1;  // negative: no end
};

// One of the two at a time; none leaves the kept one unchanged.
struct SaveGenerateView {
    std::uint64_t sheet = 0;
    std::optional<GenerateOptions> options;
    std::optional<FilterView> filters;
};

// None removes the selection of that name.
struct SaveFilterSelection {
    std::uint64_t sheet = 0;
    std::string name;
    std::optional<std::vector<std::string>> filters;
};

struct SchedulePrint {
    std::uint64_t sheet = 0;
    domain::Date from;
    domain::Date to;
    std::int64_t hour_from = 0;
    std::optional<std::int64_t> hour_to;  // inclusive; none: no end
    bool artists = false;
    grid::View view;
};

struct ExportPlaylists {
    std::vector<PlaylistDayOut> days;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, GenerateForm, required("sheet", &Form::sheet))
// The command's own member; the request's members, beside it, are read after it.
NUV_DESCRIBE_FORM(command, GenerateDay, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, GenerateFilters,
    required("sheet", &Form::sheet),
    required("template", &Form::template_id),
    required("from", &Form::from),
    required("to", &Form::to),
    defaulted("hour_from", &Form::hour_from),
    defaulted("hour_to", &Form::hour_to))
NUV_DESCRIBE_FORM(command, SaveGenerateView,
    required("sheet", &Form::sheet),
    defaulted("options", &Form::options),
    defaulted("filters", &Form::filters))
NUV_DESCRIBE_FORM(command, SaveFilterSelection,
    required("sheet", &Form::sheet),
    required("name", &Form::name),
    defaulted("filters", &Form::filters))
NUV_DESCRIBE_FORM(command, SchedulePrint,
    required("sheet", &Form::sheet),
    required("from", &Form::from),
    required("to", &Form::to),
    defaulted("hour_from", &Form::hour_from),
    defaulted("hour_to", &Form::hour_to),
    defaulted("artists", &Form::artists),
    required("view", &Form::view))
NUV_DESCRIBE_FORM(command, ExportPlaylists, required("days", &Form::days))

}  // namespace nuv::protocol

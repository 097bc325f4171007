#pragma once
// What the generation of daily playlists answers: the generation form of an open schedule
// and the result of generating one day, with the question it may need answered.

#include "domain/date.hpp"
#include "protocol/requests/generate_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/replies/schedule_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

// A clock of a template, for a generation of one clock alone.
struct GenerateClock {
    std::int64_t row = 0;  // the template row that places it ("template_row" of the request)
    std::int64_t clock = 0;
    std::string name;
    std::int64_t begin_hour = 0;
};

NUV_DESCRIBE_RECORD(GenerateClock,
    member("row", &Record::row),
    member("clock", &Record::clock),
    member("name", &Record::name),
    member("begin_hour", &Record::begin_hour))

struct GenerateTemplate {
    std::int64_t id = 0;  // "template" of the request
    std::string name;
    std::vector<GenerateClock> clocks;
};

NUV_DESCRIBE_RECORD(GenerateTemplate,
    member("id", &Record::id),
    member("name", &Record::name),
    member("clocks", &Record::clocks))

struct GenerateFormOut {
    std::vector<GenerateTemplate> templates;
    std::string reference;  // the channel's reference channel
    bool can_export = false;
    std::optional<GenerateOptions> options;  // the options last saved for the form
};

NUV_DESCRIBE_RECORD(GenerateFormOut,
    member("templates", &Record::templates),
    omitted_when_empty("reference", &Record::reference),
    member("can_export", &Record::can_export),
    omitted_when_absent("options", &Record::options))

// A question of the generation; the client sends the request again with the answer:
//   retry           no element meets a filter's rules ("retry" automatic or disabled)
//   other_template  the hours hold rows of another template ("other_template")
//   clocks          the clocks at these begin hours are already in the day ("clocks")
#define NUV_GENERATE_ASKS(X)                 \
    X(Retry, "retry")                        \
    X(OtherTemplate, "other_template")       \
    X(Clocks, "clocks")

struct GenerateAsk {
    struct Retry {};
    struct OtherTemplate {};
    struct Clocks {
        std::vector<std::int64_t> clocks;
    };

    NUV_UNION_FORMS(NUV_GENERATE_ASKS) form;
};

NUV_DEFINE_UNION(GenerateAsk, "kind", NUV_GENERATE_ASKS)
NUV_DESCRIBE_FORM(GenerateAsk, Clocks, member("clocks", &Form::clocks))

// The result of generating one day.
struct GenerateOut {
    domain::Date date;
    bool made = false;
    std::uint64_t rows = 0;  // rows made
    std::optional<GenerateAsk> ask;
    std::vector<std::string> notes;  // lines of the run's log
    std::optional<ScheduleExportOut> export_result;  // wire name "export"
    std::optional<ScheduleState> state;  // of the open schedule after the generation
};

NUV_DESCRIBE_RECORD(GenerateOut,
    member("date", &Record::date),
    member("made", &Record::made),
    member("rows", &Record::rows),
    omitted_when_absent("ask", &Record::ask),
    omitted_when_empty("notes", &Record::notes),
    omitted_when_absent("export", &Record::export_result),
    omitted_when_absent("state", &Record::state))

}  // namespace nuv::protocol

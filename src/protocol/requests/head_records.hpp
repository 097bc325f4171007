#pragma once
// The heads of a clock and of a weekly template, which their editors save apart from the
// rows: names, notes, rules and, for a clock, its length, automation and users' rights.

#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nuv::protocol {

struct ClockHeadIn {
    std::string name;
    std::string replace_name;
    std::int64_t duration = 0;  // milliseconds, kept as sent; the save accepts under 24 hours
    std::int64_t id_automation = 0;
    std::string note;
    std::vector<std::int64_t> rules;
    // (user id, whether the user may change the clock in the daily schedule)
    std::vector<std::pair<std::int64_t, bool>> rights;

    friend bool operator==(const ClockHeadIn&, const ClockHeadIn&) = default;
};

NUV_DESCRIBE_RECORD(ClockHeadIn,
    required("name", &Record::name),
    defaulted("replace_name", &Record::replace_name),
    defaulted("duration", &Record::duration),
    defaulted("id_automation", &Record::id_automation),
    defaulted("note", &Record::note),
    defaulted("rules", &Record::rules),
    defaulted("rights", &Record::rights))

struct TemplateHeadIn {
    std::string name;
    std::string note;
    std::vector<std::int64_t> rules;
    bool used_for_creation = false;

    friend bool operator==(const TemplateHeadIn&, const TemplateHeadIn&) = default;
};

NUV_DESCRIBE_RECORD(TemplateHeadIn,
    required("name", &Record::name),
    defaulted("note", &Record::note),
    defaulted("rules", &Record::rules),
    defaulted("used_for_creation", &Record::used_for_creation))

NUV_OUTLINE_CODEC(ClockHeadIn)
NUV_OUTLINE_CODEC(TemplateHeadIn)

ReadResult<ClockHeadIn> read_clock_head_in(const JsonValue& value);
ReadResult<TemplateHeadIn> read_template_head_in(const JsonValue& value);

}  // namespace nuv::protocol

#pragma once
// The heads of a clock and of a weekly template, which their editors save apart from the
// rows: names, notes, rules and, for a clock, its length, automation and users' rights.

#include "domain/result.hpp"
#include "protocol/json/json_value.hpp"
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

template <>
struct RecordInfo<ClockHeadIn> {
    static constexpr auto descriptor = describe_record("ClockHeadIn",
        required("name", &ClockHeadIn::name),
        defaulted("replace_name", &ClockHeadIn::replace_name),
        defaulted("duration", &ClockHeadIn::duration),
        defaulted("id_automation", &ClockHeadIn::id_automation),
        defaulted("note", &ClockHeadIn::note),
        defaulted("rules", &ClockHeadIn::rules),
        defaulted("rights", &ClockHeadIn::rights));
};

struct TemplateHeadIn {
    std::string name;
    std::string note;
    std::vector<std::int64_t> rules;
    bool used_for_creation = false;

    friend bool operator==(const TemplateHeadIn&, const TemplateHeadIn&) = default;
};

template <>
struct RecordInfo<TemplateHeadIn> {
    static constexpr auto descriptor = describe_record("TemplateHeadIn",
        required("name", &TemplateHeadIn::name),
        defaulted("note", &TemplateHeadIn::note),
        defaulted("rules", &TemplateHeadIn::rules),
        defaulted("used_for_creation", &TemplateHeadIn::used_for_creation));
};

Result<ClockHeadIn, ReadError> read_clock_head_in(const JsonValue& value);
Result<TemplateHeadIn, ReadError> read_template_head_in(const JsonValue& value);

}  // namespace nuv::protocol

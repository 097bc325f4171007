#pragma once
// A clock placed in a day of a channel's schedule.

#include "protocol/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::protocol {

struct ScheduleClock {
    std::int64_t begin_hour = 0;  // the time of day the clock begins, in milliseconds
    std::optional<std::int64_t> clock;  // the clock's id; none for an hour without clock
    std::string name;
};

template <>
struct RecordInfo<ScheduleClock> {
    static constexpr auto descriptor = describe_record("ScheduleClock",
        member("begin_hour", &ScheduleClock::begin_hour),
        omitted_when_absent("clock", &ScheduleClock::clock),
        omitted_when_empty("name", &ScheduleClock::name));
};

}  // namespace nuv::protocol

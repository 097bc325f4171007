#pragma once
// The rights entries of the daily schedule, as the station's setup writes them: keys with a
// text each, whose number sits between two underscores ("SCHED_12_B").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::schedule {

// The number between the two underscores of a text of three parts, once trailing "B" and
// blanks are gone: "A_12_B" and "A_12_X" give 12, "A_-3_C" gives -3; "A_12" (two parts) and
// "A_x_B" give none. The number is a signed 64-bit integer, with Unicode white space around it
// allowed and nothing else.
std::optional<std::int64_t> parse_middle_number(std::string_view text);

namespace daily {

using KeyedText = std::pair<std::string, std::string>;
using KeyedNumber = std::pair<std::string, std::optional<std::int64_t>>;

// One entry per distinct key, sorted by key (keys met first stay first among equals), each
// with the first number parse_middle_number reads from the texts of its key.
std::vector<KeyedNumber> merge_keyed_entries(const std::vector<KeyedText>& entries);

}  // namespace daily

}  // namespace nuv::schedule

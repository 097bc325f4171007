#pragma once
// The tests' view of a record reader: "ok <canonical JSON>" or "error <message>", the
// message without its position (positions are checked apart).

#include "record_kinds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nuv::protocol::testing {

inline std::string read_record(std::string_view kind, std::string_view text) {
    const RecordKind* found = find_record_kind(kind);
    if (!found) return "no record kind " + std::string(kind);
    auto result = read_record_text(*found, text);
    return result ? "ok " + *result : "error " + result.error().description;
}

struct ReadCase {
    std::string kind;
    std::string text;
    std::string expected;
};

inline void expect_reads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) EXPECT_EQ(read_record(c.kind, c.text), c.expected) << c.kind << " " << c.text;
}

}  // namespace nuv::protocol::testing

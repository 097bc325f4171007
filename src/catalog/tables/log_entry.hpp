#pragma once
// One line for the engine's log. Catalog operations that change data return their lines
// instead of writing a log themselves; the engine writes them with the time and the user.

#include <cstdint>
#include <string>

namespace nuv::catalog {

struct LogEntry {
    std::string channel;    // the channel the line is about; empty for none
    std::string text;
    std::uint8_t kind = 0;  // the kind code written as "(Type:{})"; 0 for none

    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// The kind code of a line that reports a failure (a file not written, a tool not started).
inline constexpr std::uint8_t kLogKindFailure = 8;

}  // namespace nuv::catalog

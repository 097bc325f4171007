#pragma once
// The media route's byte-range cases: the Range header, the file's size and the range the
// route answers with (none: the whole file, or 416 when the header asks past the end). One
// table for the unit test and the web_request fuzz target, which checks it once at start.

#include "server/byte_range.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::server {

struct ByteRangeCase {
    std::optional<std::string_view> header;
    std::uint64_t size;
    std::optional<ByteRange> expected;
};

inline constexpr ByteRangeCase kByteRangeCases[] = {
    {"bytes=0-", 9'000'000, ByteRange{0, 8'999'999}},
    {"bytes=4194304-", 9'000'000, ByteRange{4'194'304, 8'999'999}},
    {"bytes=8388608-", 9'000'000, ByteRange{8'388'608, 8'999'999}},
    {"bytes=-500", 100, ByteRange{0, 99}},
    {"bytes=-0", 100, std::nullopt},
    {"bytes=100-", 100, std::nullopt},
    {"bytes=500-100", 100, std::nullopt},
    {"bytes=0-99,200-299", 1000, ByteRange{0, 99}},
    {"Bytes=0-", 100, std::nullopt},
    {"bytes 0-", 100, std::nullopt},
    {"bytes=abc-", 100, std::nullopt},
    {"bytes= 5 - 10", 100, ByteRange{5, 10}},
    {"bytes=+5-+10", 100, ByteRange{5, 10}},
    {"  bytes=5-10\t", 100, ByteRange{5, 10}},
    {"bytes=5-1000", 100, ByteRange{5, 99}},
    {"bytes=-", 100, std::nullopt},
    {"bytes=5", 100, std::nullopt},
    {"bytes=-5-", 100, std::nullopt},
    {"bytes=18446744073709551616-", 100, std::nullopt},
    {"bytes=0-", 0, std::nullopt},
    {std::nullopt, 100, std::nullopt},
};

}  // namespace nuv::server

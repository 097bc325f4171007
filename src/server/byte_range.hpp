#pragma once
// The byte ranges of the media route and the media types of the file routes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::server {

// Both ends inclusive: start <= end < the file's size.
struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The longest range one answer carries.
inline constexpr std::uint64_t kMaxRangeBytes = 4 * 1024 * 1024;

// The first range of a "bytes=" header value, fitted to the size; none when it cannot be
// satisfied (no text, another unit, no "-", a side that is no number, both sides empty, an
// empty file, a start past the end).
std::optional<ByteRange> parse_byte_range(std::optional<std::string_view> range, std::uint64_t size);

// The Content-Type of a media file by its extension; "application/octet-stream" otherwise.
std::string_view media_mime_type(std::string_view path);

// The Content-Type of a picture by its extension; none when the file is no image.
std::optional<std::string_view> image_mime_type(std::string_view path);

}  // namespace nuv::server

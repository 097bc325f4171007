/*
 * Reads the Range header of a media request and finds content types by file extension. A range is
 * cut down step by step: unit, first range of the list, the two sides of the dash, then fitting to
 * the file size, and a failure at any step gives none. The fitting does not apply kMaxRangeBytes,
 * so a caller that wants answers of that length must shorten the result.
 */
#include "server/byte_range.hpp"

#include "domain/text.hpp"
#include "server/http_answer.hpp"

#include <array>
#include <string>
#include <utility>

namespace nuv::server {

namespace {

// ASCII digits with an optional leading "+", within 64 bits.
std::optional<std::uint64_t> read_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the value cannot wrap. At 1844674407370955161 a further 5
        // gives exactly the 64-bit maximum and passes, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The text after the last "." of the whole path (the whole path without one), lower-cased.
std::string extension_of(std::string_view path) {
    // The dot is sought in the whole path: "a.b/song" gives "b/song", which matches no table
    // entry, and "song." gives an empty text.
    const auto dot = path.rfind('.');
    return domain::ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

// Compares exactly, so table names must be lower case to match what extension_of returns.
template <std::size_t N>
std::optional<std::string_view> look_up(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                                        std::string_view extension) {
    for (const auto& [name, type] : table)
        if (name == extension) return type;
    return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kMediaTypes{{
    {"wav", "audio/wav"}, {"mp3", "audio/mpeg"}, {"mp2", "audio/mpeg"}, {"mpa", "audio/mpeg"},
    {"ogg", "audio/ogg"}, {"oga", "audio/ogg"},  {"opus", "audio/ogg"}, {"m4a", "audio/mp4"},
    {"aac", "audio/mp4"}, {"mp4", "video/mp4"},  {"m4v", "video/mp4"},  {"mov", "video/quicktime"},
    {"flac", "audio/flac"}, {"webm", "video/webm"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kImageTypes{{
    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"},   {"gif", "image/gif"},
    {"bmp", "image/bmp"},  {"webp", "image/webp"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
}};

}  // namespace

std::optional<ByteRange> parse_byte_range(std::optional<std::string_view> range, std::uint64_t size) {
    if (!range) return std::nullopt;
    std::string_view text = trim_blanks(*range);
    if (text.size() < 6 || text.substr(0, 6) != "bytes=") return std::nullopt;
    text.remove_prefix(6);
    // "bytes=0-99,200-299" is cut to "0-99"; the later ranges are dropped, not checked.
    text = trim_blanks(text.substr(0, text.find(',')));
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view start_text = trim_blanks(text.substr(0, dash));
    const std::string_view end_text = trim_blanks(text.substr(dash + 1));
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> end;
    if (!start_text.empty() && !(start = read_number(start_text))) return std::nullopt;
    if (!end_text.empty() && !(end = read_number(end_text))) return std::nullopt;
    // Must come before the fitting below, where `size - 1` would wrap to the 64-bit maximum for an
    // empty file.
    if (size == 0) return std::nullopt;
    ByteRange result;
    if (start) {
        result.start = *start;
        // An end past the file is pulled back: "0-999" of 500 bytes becomes 0 to 499.
        result.end = end ? std::min(*end, size - 1) : size - 1;
    } else if (end) {
        // Without a start the number counts bytes from the end: "-500" of 2000 bytes gives 1500 to
        // 1999. A count larger than the file gives all of it, and the test keeps the subtraction
        // from wrapping.
        result.start = *end <= size ? size - *end : 0;
        result.end = size - 1;
    } else {
        return std::nullopt;
    }
    // Catches three cases at once: a reversed range such as "9-5", a start at or past the file's
    // size, and "-0", whose start equals the size.
    if (result.start > result.end) return std::nullopt;
    return result;
}

std::string_view media_mime_type(std::string_view path) {
    const std::string extension = extension_of(path);
    if (extension.empty()) return "application/octet-stream";
    return look_up(kMediaTypes, extension).value_or("application/octet-stream");
}

// Unlike media_mime_type there is no fallback type, so callers can use an empty result as the test
// for "not an image".
std::optional<std::string_view> image_mime_type(std::string_view path) {
    const std::string extension = extension_of(path);
    if (extension.empty()) return std::nullopt;
    return look_up(kImageTypes, extension);
}

}  // namespace nuv::server

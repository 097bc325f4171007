// Arbitrary request targets through the web server's readers (the path and query split,
// form decoding, the media and image queries, the access check) and arbitrary Range header
// values against files of several sizes. Besides the sanitizers, it checks that decoded
// texts are valid UTF-8, that without a configured token nothing is refused but a repeated
// "token", that a configured token passes only when given, that every range found lies in
// its file, and, once at start, the byte-range cases the media route promises.

#include "domain/text.hpp"
#include "server/access_check.hpp"
#include "byte_range_cases.hpp"
#include "server/byte_range.hpp"
#include "server/query_string.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>


namespace {

void check_range_table() {
    for (const nuv::server::ByteRangeCase& c : nuv::server::kByteRangeCases)
        if (nuv::server::parse_byte_range(c.header, c.size) != c.expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check_range_table();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string_view query = nuv::server::target_query(text);
    const std::string_view path = nuv::server::target_path(text);
    if (path.size() + (query.size() + (text.size() > path.size() ? 1 : 0)) != text.size()) std::abort();
    const auto pairs = nuv::server::parse_query(query);
    for (const auto& [key, value] : pairs)
        if (!nuv::domain::is_valid_utf8(key) || !nuv::domain::is_valid_utf8(value)) std::abort();
    (void)nuv::server::read_media_query(pairs);
    (void)nuv::server::read_image_query(pairs);

    std::size_t tokens = 0;
    for (const auto& pair : pairs) tokens += pair.first == "token" ? 1 : 0;
    using Kind = nuv::server::AccessDecision::Kind;
    const auto open = nuv::server::check_access(query, std::nullopt, std::nullopt);
    if ((open.kind == Kind::BadQuery) != (tokens > 1) || open.kind == Kind::Refused) std::abort();
    const std::optional<std::string> token = "k3y";
    const auto guarded = nuv::server::check_access(query, text, token);
    if (guarded.kind == Kind::Pass && tokens <= 2) {
        bool given = text.substr(0, 7) == "Bearer " && text.substr(7) == "k3y";
        for (const auto& [key, value] : pairs) given = given || (key == "token" && value == "k3y");
        if (!given) std::abort();
    }

    for (const std::uint64_t file_size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{9'000'000},
                                          UINT64_MAX}) {
        const auto range = nuv::server::parse_byte_range(text, file_size);
        if (range && (range->start > range->end || range->end >= file_size)) std::abort();
    }
    (void)nuv::server::media_mime_type(text);
    (void)nuv::server::image_mime_type(text);
    return 0;
}

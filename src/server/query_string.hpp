#pragma once
// The query strings of the API routes, read with the rules of form encoding: pairs separated
// by "&", key and value split at the first "=", "+" read as a space, percent escapes
// decoded, byte sequences that are not UTF-8 replaced by U+FFFD. The readers' messages are
// the ones a client sees after "Failed to deserialize query string: ".

#include "domain/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::server {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The pairs in their order; empty pieces ("a=1&&b=2") are skipped.
QueryPairs parse_query(std::string_view query);

// The part of a request target after the first "?" (empty without one), and the path before it.
std::string_view target_path(std::string_view target);
std::string_view target_query(std::string_view target);

// The media and peaks routes' query: the pre-listening token, the caller's session, and
// whether the MP3 copy is asked ("1" or "true" exactly).
struct MediaQuery {
    std::string token;
    std::optional<std::string> session;
    std::optional<std::string> copy;

    bool wants_copy() const { return copy && (*copy == "1" || *copy == "true"); }
};

// "duplicate field `x`" for a member given twice, "missing field `token`" without token;
// other keys are ignored.
Result<MediaQuery, std::string> read_media_query(const QueryPairs& pairs);

// The image route's query.
struct ImageQuery {
    std::uint64_t grid = 0;
    std::string id;  // JSON text of a cell value
    std::string column;
    std::optional<std::string> session;
};

// The members read in the order they come ("duplicate field", the number reader's
// messages for grid), then the first missing one of grid, id, column.
Result<ImageQuery, std::string> read_image_query(const QueryPairs& pairs);

// An unsigned decimal number with one optional leading "+": "cannot parse integer from
// empty string", "invalid digit found in string", "number too large to fit in target type".
Result<std::uint64_t, std::string> read_query_number(std::string_view text);

}  // namespace nuv::server

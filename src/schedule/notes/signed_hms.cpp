/*
 * Converts between millisecond times and "HH:MM:SS" text with an optional leading minus, taking
 * the fields from fixed byte positions so that malformed text still gives a time.
 */
#include "schedule/notes/signed_hms.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"

namespace nuv::schedule {

using catalog::vb_val;
using catalog::time_of_day_hhmmss;
using catalog::byte_piece;

namespace {

std::int64_t field(std::string_view text, std::size_t from) {
    std::string_view piece;
    return byte_piece(text, from, 2, piece) ? vb_val(piece) : 0;
}

}  // namespace

std::string format_signed_hms(std::int64_t time) {
    if (time >= 0) return time_of_day_hhmmss(time);
    // The sign is written apart from the digits, so -900,000 gives "-00:15:00", and exactly one
    // day back gives a minus before a zero time.
    return "-" + time_of_day_hhmmss(domain::sat_abs(time) % 86'400'000);
}

SignedHms parse_signed_hms(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::int64_t seconds = 0;
    if (text.size() >= 2) seconds = domain::sat_mul(field(text, 0), 3600);
    if (text.size() >= 5) seconds = domain::sat_add(seconds, domain::sat_mul(field(text, 3), 60));
    // A field counts only when both its bytes are there: "01:3" reads as one hour, 3,600,000 ms.
    if (text.size() >= 8) seconds = domain::sat_add(seconds, field(text, 6));
    SignedHms result;
    const std::int64_t ms = domain::sat_mul(seconds, 1000);
    result.time = negative ? domain::sat_neg(ms) : ms;
    std::string_view boundary;
    if (text.size() > 8 && byte_piece(text, 8, 0, boundary)) result.rest = text.substr(8);
    return result;
}

}  // namespace nuv::schedule

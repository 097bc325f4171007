/*
 * Turns the raw query of a request target into typed records for the media and image routes. The
 * target is cut at its first "?", parse_query makes decoded pairs of the rest, and a reader picks
 * out the keys it knows. Failures come back as message strings, and the first one ends the
 * reading. No state is kept between calls.
 */
#include "server/query_string.hpp"

#include "domain/text.hpp"

namespace nuv::server {

namespace {

// "+" as a space and %XX decoded; a "%" not followed by two hexadecimal digits stays as it is.
std::string decode_component(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the raw text is tested, never the output, so an escaped "%2B" stays a plus and
        // "%2541" becomes "%41", not "A".
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && domain::hex_digit(text[i + 1]) >= 0 &&
                   domain::hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(domain::hex_digit(text[i + 1]) * 16 + domain::hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    // Checked only once everything is decoded, because one character may be spread over several
    // escapes, as in "%C3%A9".
    return domain::to_valid_utf8(out);
}

std::string duplicate(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }
std::string missing(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

// Takes the value of a member, refusing a second one.
Result<void, std::string> take(std::optional<std::string>& slot, std::string_view name, const std::string& value) {
    // An empty first value also fills the slot, so "token=&token=x" is a duplicate.
    if (slot) return fail(duplicate(name));
    slot = value;
    return {};
}

}  // namespace

QueryPairs parse_query(std::string_view query) {
    QueryPairs pairs;
    // Splitting comes before decoding, so "%26" and "%3D" inside a key or value cannot act as
    // separators.
    for (const std::string_view piece : domain::split_all(query, '&')) {
        if (piece.empty()) continue;
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos) {
            // A bare "a" gives the same pair as "a=".
            pairs.emplace_back(decode_component(piece), std::string());
        } else {
            pairs.emplace_back(decode_component(piece.substr(0, equals)), decode_component(piece.substr(equals + 1)));
        }
    }
    return pairs;
}

// Without "?" find gives npos and substr keeps the whole target. The result is a view into the
// target's characters and must not outlive them.
std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

std::string_view target_query(std::string_view target) {
    const auto mark = target.find('?');
    return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

Result<MediaQuery, std::string> read_media_query(const QueryPairs& pairs) {
    std::optional<std::string> token;
    MediaQuery query;
    for (const auto& [key, value] : pairs) {
        if (key == "token") {
            NUV_TRY(take(token, key, value));
        } else if (key == "session") {
            NUV_TRY(take(query.session, key, value));
        } else if (key == "copy") {
            NUV_TRY(take(query.copy, key, value));
        }
    }
    // Only absence fails here; "token=" passes with an empty token.
    if (!token) return fail(missing("token"));
    query.token = std::move(*token);
    return query;
}

Result<std::uint64_t, std::string> read_query_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return fail(std::string("cannot parse integer from empty string"));
    std::uint64_t value = 0;
    bool too_large = false;
    for (const char c : text) {
        if (c < '0' || c > '9') return fail(std::string("invalid digit found in string"));
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying: after 1844674407370955161 a digit 5 still fits, a 6 does not.
        // The loop goes on, so a later non-digit is reported instead of the size; the wrapped
        // value is never returned.
        if (value > (UINT64_MAX - digit) / 10) too_large = true;
        value = value * 10 + digit;
    }
    if (too_large) return fail(std::string("number too large to fit in target type"));
    return value;
}

Result<ImageQuery, std::string> read_image_query(const QueryPairs& pairs) {
    std::optional<std::string> grid_text;
    std::optional<std::uint64_t> grid;
    std::optional<std::string> id;
    std::optional<std::string> column;
    ImageQuery query;
    for (const auto& [key, value] : pairs) {
        if (key == "grid") {
            // The text is kept just to detect repetition, ahead of parsing: "grid=1&grid=x"
            // reports the duplicate, not the bad digit.
            NUV_TRY(take(grid_text, key, value));
            grid = NUV_TRY(read_query_number(value));
        } else if (key == "id") {
            NUV_TRY(take(id, key, value));
        } else if (key == "column") {
            NUV_TRY(take(column, key, value));
        } else if (key == "session") {
            NUV_TRY(take(query.session, key, value));
        }
    }
    if (!grid) return fail(missing("grid"));
    if (!id) return fail(missing("id"));
    if (!column) return fail(missing("column"));
    query.grid = *grid;
    query.id = std::move(*id);
    query.column = std::move(*column);
    return query;
}

}  // namespace nuv::server

/*
 * Reads browser JSON leniently for the sheet code: each reader checks the type itself and returns
 * an empty or zero result on a mismatch. json_i64 and decimal_integer do the number reading that
 * the member and list readers build on.
 */
#include "catalog/sheet/json_reading.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <fmt/format.h>

#include <limits>

namespace nuv::catalog::sheet {

using domain::JsonValue;

std::optional<std::int64_t> json_i64(const JsonValue& value) {
    if (const auto* negative = value.if_negative()) return *negative;
    // Non-negative integers are held unsigned, so those above the signed maximum must be refused
    // before the cast.
    if (const auto* positive = value.if_unsigned();
        positive && *positive <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(*positive);
    return std::nullopt;
}

std::optional<std::int64_t> decimal_integer(std::string_view text) {
    return domain::parse_i64_exact(domain::trim_white_space(text));
}

const JsonValue* json_member(const JsonValue& object, std::string_view name) {
    const auto* members = object.if_object();
    if (!members) return nullptr;
    const JsonValue* found = nullptr;
    // The scan does not stop at a match, which is what lets the last of repeated names win.
    for (const domain::JsonMember& member : *members)
        if (member.name == name) found = &member.value;
    return found;
}

bool json_true(const JsonValue* value) {
    if (!value) return false;
    const bool* flag = value->if_bool();
    return flag && *flag;
}

std::int64_t json_int_member(const JsonValue& object, std::string_view name) {
    const JsonValue* member = json_member(object, name);
    if (!member) return 0;
    if (member->is_integer()) return json_i64(*member).value_or(0);
    if (const auto* text = member->if_string()) return decimal_integer(*text).value_or(0);
    return 0;
}

std::optional<std::vector<std::int64_t>> json_id_list(const JsonValue* value) {
    std::vector<std::int64_t> ids;
    // An empty list and no result differ: the first means no ids were sent, the second that the
    // value has the wrong type and callers should refuse it.
    if (!value || value->is_null()) return ids;
    const auto* items = value->if_array();
    if (!items) return std::nullopt;
    for (const JsonValue& item : *items)
        if (const auto id = json_i64(item)) ids.push_back(*id);
    return ids;
}

std::string_view first_characters(std::string_view text, std::size_t limit) {
    std::size_t at = 0;
    for (std::size_t count = 0; count < limit && at < text.size(); ++count) {
        const std::size_t length = domain::utf8_sequence_length(text.substr(at));
        // A length of 0 still advances by one byte, so the loop ends even on malformed UTF-8, with
        // that byte counted as a character.
        at += length == 0 ? 1 : length;
    }
    return text.substr(0, at);
}

std::string invalid_value(std::string_view label) { return fmt::format("{}: valore non valido", label); }

}  // namespace nuv::catalog::sheet

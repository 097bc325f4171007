#include "catalog/setup/form_values.hpp"

#include "catalog/setup/setup_tables.hpp"
#include "catalog/setup/submitted_values.hpp"
#include "domain/text.hpp"

#include <nlohmann/json.hpp>

#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::catalog::setup {

namespace {

using domain::JsonValue;
using domain::Value;

nlohmann::ordered_json to_library_json(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::Null: return nullptr;
    case JsonValue::Kind::Bool: return *value.if_bool();
    case JsonValue::Kind::Unsigned: return *value.if_unsigned();
    case JsonValue::Kind::Negative: return *value.if_negative();
    case JsonValue::Kind::Float: return *value.if_float();
    case JsonValue::Kind::String: return *value.if_string();
    case JsonValue::Kind::Array: {
        auto array = nlohmann::ordered_json::array();
        for (const JsonValue& item : *value.if_array()) array.push_back(to_library_json(item));
        return array;
    }
    case JsonValue::Kind::Object: {
        // As a map: a repeated name keeps the place of its first member and the value of
        // its last. The names are matched through an index, not by the library's search
        // of the members so far, which would take time quadratic in their number.
        const auto& members = *value.if_object();
        std::vector<const domain::JsonMember*> kept;
        std::unordered_map<std::string_view, std::size_t> place_of;
        kept.reserve(members.size());
        place_of.reserve(members.size());
        for (const domain::JsonMember& member : members) {
            const auto [place, added] = place_of.try_emplace(member.name, kept.size());
            if (added)
                kept.push_back(&member);
            else
                kept[place->second] = &member;
        }
        std::vector<std::pair<const std::string, nlohmann::ordered_json>> pairs;
        pairs.reserve(kept.size());
        for (const domain::JsonMember* member : kept) pairs.emplace_back(member->name, to_library_json(member->value));
        // Built from distinct names, so no search for duplicates is needed.
        return nlohmann::ordered_json::object_t(std::make_move_iterator(pairs.begin()),
                                                std::make_move_iterator(pairs.end()));
    }
    }
    return nullptr;
}

// A submitted value as text: null is empty, a string its characters, anything else its
// compact JSON text (5, true, [1,2]).
std::string text_of(const JsonValue& value) {
    if (value.is_null()) return {};
    if (const auto* text = value.if_string()) return *text;
    return to_library_json(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The first `limit` characters (bytes that are not UTF-8 count one each); a negative limit
// keeps everything.
std::string first_characters(std::string text, std::int64_t limit) {
    if (limit < 0) return text;
    std::size_t at = 0;
    for (std::int64_t count = 0; count < limit && at < text.size(); ++count) {
        const std::size_t length = domain::utf8_sequence_length(std::string_view(text).substr(at));
        at += length == 0 ? 1 : length;
    }
    text.resize(at);
    return text;
}

std::int64_t clamped(std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

std::string tags_text(const JsonValue& value) {
    const auto* items = value.if_array();
    if (!items) return text_of(value);
    std::string joined;
    for (const JsonValue& item : *items) {
        if (item.is_null()) continue;
        const std::string text = text_of(item);
        if (text.empty()) continue;
        if (!joined.empty()) joined += '+';
        joined += text;
    }
    return joined;
}

std::string text_field(const FieldDefinition& field, const JsonValue& value, const FormContext& context) {
    std::string text = text_of(value);
    if (field.folder) text = context.clear_folders ? std::string() : folder_with_separator(text);
    if (field.name == "Cmd" && context.internal_command) text = "\"FFMPEG.EXE\"";
    if (field.name == "Code" && context.table == "epg_category") text = domain::to_upper_unicode(text);
    return first_characters(std::move(text), field.first_number);
}

Value converted(const FieldDefinition& field, const JsonValue& value, const FormContext& context) {
    constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    switch (field.kind) {
    case FieldKind::Text: return Value::text(text_field(field, value, context));
    case FieldKind::Memo:
    case FieldKind::TextChoice: return Value::text(text_of(value));
    case FieldKind::Suggest:
    case FieldKind::Password: return Value::text(first_characters(text_of(value), field.first_number));
    case FieldKind::Number:
        return Value::integer(clamped(json_to_i64(value), field.first_number, field.second_number));
    case FieldKind::Check:
        if (const auto* flag = value.if_bool()) return Value::integer(*flag ? 1 : 0);
        return Value::integer(json_to_i64(value) != 0 ? 1 : 0);
    case FieldKind::IntegerChoice: return Value::integer(json_to_i64(value));
    case FieldKind::Length: return Value::integer(clamped(json_to_i64(value), 0, kInt32Max));
    case FieldKind::Color: return Value::integer(color_code(text_of(value)));
    case FieldKind::Time: return Value::integer(clamped(json_to_i64(value), kInt32Min, kInt32Max));
    case FieldKind::Tags: return Value::text(tags_text(value));
    }
    return Value::text(text_of(value));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int64_t color_code(std::string_view text) {
    const std::string_view trimmed = domain::trim_white_space(text);
    if (trimmed.size() != 7 || trimmed[0] != '#') return -1;
    std::uint32_t rgb = 0;
    for (char c : trimmed.substr(1)) {
        const int digit = hex_digit(c);
        if (digit < 0) return -1;
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(0xFF000000u | rgb);
}

ColumnValues form_values(std::span<const FieldDefinition> fields, const domain::JsonValue& form,
                         const FormContext& context) {
    const SubmittedForm submitted(form);
    ColumnValues values;
    for (const FieldDefinition& field : fields) {
        if (!field.saved || field.read_only) continue;
        values.emplace_back(field.name, converted(field, submitted.value(field.name), context));
    }
    return values;
}

}  // namespace nuv::catalog::setup

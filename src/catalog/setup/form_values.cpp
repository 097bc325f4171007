/*
 * Turns a submitted JSON form into column values. form_values walks the field definitions and
 * looks each one up in the form, converted picks the conversion by the field's kind, and the small
 * helpers cut, clamp or join. No conversion here reports an error: out-of-range numbers are
 * clamped and an unreadable colour becomes a fixed code.
 */
#include "catalog/setup/form_values.hpp"

#include "catalog/setup/json_text.hpp"
#include "catalog/setup/setup_tables.hpp"
#include "catalog/setup/submitted_values.hpp"
#include "catalog/sheet/json_reading.hpp"
#include "domain/text.hpp"

#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::setup {

namespace {

using domain::JsonValue;
using domain::Value;

// The first `limit` characters; a negative limit keeps everything.
std::string first_characters(std::string text, std::int64_t limit) {
    if (limit < 0) return text;
    return std::string(sheet::first_characters(text, static_cast<std::size_t>(limit)));
}

std::int64_t clamped(std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// Joins a list of tags with "+", skipping nulls and empty texts: ["a", null, "", "b"] gives "a+b".
// A value that is not a list is taken as its text, so an already joined string passes unchanged.
std::string tags_text(const JsonValue& value) {
    const auto* items = value.if_array();
    if (!items) return json_text_form(value);
    std::string joined;
    for (const JsonValue& item : *items) {
        if (item.is_null()) continue;
        const std::string text = json_text_form(item);
        if (text.empty()) continue;
        if (!joined.empty()) joined += '+';
        joined += text;
    }
    return joined;
}

// The cut to max_chars comes last, so it also bounds what the steps before it add or replace, such
// as the trailing separator of a folder.
std::string text_field(const FieldDef& field, const JsonValue& value, const FormContext& context) {
    std::string text = json_text_form(value);
    if (field.files_only) text = context.clear_folders ? std::string() : with_trailing_separator(text);
    if (field.name == "Cmd" && context.internal_command) text = "\"FFMPEG.EXE\"";
    if (field.name == "Code" && context.table == "epg_category") text = domain::to_upper_unicode(text);
    return first_characters(std::move(text), field.max_chars);
}

Value converted(const FieldDef& field, const JsonValue& value, const FormContext& context) {
    constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    switch (field.kind) {
    case FieldKind::Text: return Value::text(text_field(field, value, context));
    case FieldKind::Memo:
    case FieldKind::TextChoice: return Value::text(json_text_form(value));
    case FieldKind::Suggest:
    case FieldKind::Password: return Value::text(first_characters(json_text_form(value), field.max_chars));
    case FieldKind::Number:
        return Value::integer(clamped(json_to_i64(value), field.min, field.max));
    case FieldKind::Check:
        // A JSON flag is read directly; any other value counts as ticked when its integer reading
        // is not zero, so 5 is stored as 1.
        if (const auto* flag = value.if_bool()) return Value::integer(*flag ? 1 : 0);
        return Value::integer(json_to_i64(value) != 0 ? 1 : 0);
    case FieldKind::IntegerChoice: return Value::integer(json_to_i64(value));
    // A length cannot be negative, while a time below may be; both are kept within 32 signed bits.
    case FieldKind::Length: return Value::integer(clamped(json_to_i64(value), 0, kInt32Max));
    case FieldKind::Color: return Value::integer(color_code(json_text_form(value)));
    case FieldKind::Time: return Value::integer(clamped(json_to_i64(value), kInt32Min, kInt32Max));
    case FieldKind::Tags: return Value::text(tags_text(value));
    }
    // Reached only by a kind that has no case above.
    return Value::text(json_text_form(value));
}

}  // namespace

std::int64_t color_code(std::string_view text) {
    const std::string_view trimmed = domain::trim_white_space(text);
    // Seven characters leave exactly six digits after the "#", so the sum below fits in 24 bits
    // and never touches the top byte.
    if (trimmed.size() != 7 || trimmed[0] != '#') return -1;
    std::uint32_t rgb = 0;
    for (char c : trimmed.substr(1)) {
        const int digit = domain::hex_digit(c);
        if (digit < 0) return -1;
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    // "#FF0000" gives 0xFFFF0000, which is -65536 as a signed value.
    return static_cast<std::int32_t>(0xFF000000u | rgb);
}

ColumnValues form_values(std::span<const FieldDef> fields, const domain::JsonValue& form,
                         const FormContext& context) {
    const SubmittedForm submitted(form);
    ColumnValues values;
    for (const FieldDef& field : fields) {
        // A skipped field yields no pair at all, rather than an empty value.
        if (!field.stored || field.read_only) continue;
        values.emplace_back(std::string(field.name), converted(field, submitted.value(field.name), context));
    }
    return values;
}

}  // namespace nuv::catalog::setup

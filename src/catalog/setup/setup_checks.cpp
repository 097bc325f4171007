/*
 * Judges a setup record before it is stored, working from the form definitions and the record's
 * own columns. Table names are resolved through setup_table, directly or by way of form_fields,
 * and a name it does not know brings no demand and no refusal. The record rules read columns
 * through record_text and number_of, so a missing column and an empty one look alike. Nothing here
 * keeps state, and the public checks do not call one another, so a caller has to run each one it
 * needs.
 */
#include "catalog/setup/setup_checks.hpp"

#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/setup_tables.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace nuv::catalog::setup {

namespace {

// A signed decimal integer and nothing else; 0 for any other text.
std::int64_t number_of(std::span<const RecordField> fields, std::string_view name) {
    const std::string text = record_text(fields, name);
    std::string_view digits = text;
    // from_chars accepts a minus but no plus, so one plus is removed here; the last test below
    // then keeps "+-5" from reading as -5.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        (text.starts_with('+') && digits.starts_with('-')))
        return 0;
    return number;
}

}  // namespace

std::vector<const FieldDef*> required_fields(std::string_view table) {
    // The pointers lead into the constant tables behind form_fields, so they stay valid after this
    // call.
    std::vector<const FieldDef*> required;
    for (const FieldDef& field : form_fields(table).value_or(std::span<const FieldDef>()))
        if (field.required) required.push_back(&field);
    return required;
}

std::optional<DuplicateKey> duplicate_message(std::string_view table) {
    const auto descriptor = setup_table(table);
    if (!descriptor) return std::nullopt;
    const std::string_view name = descriptor->name;
    if (name == "users") return DuplicateKey{"User", "User already inserted"};
    if (name == "channel" || name == "source") return DuplicateKey{"Name", "Name already inserted"};
    if (name == "epg_category") return DuplicateKey{"Code", "Code already inserted"};
    if (name == "mediaconversion") return DuplicateKey{"Name", "Profile already inserted"};
    if (name == "nationality" || name == "origin" || name == "content_type" || name == "properties")
        return DuplicateKey{"Description", "Description already inserted"};
    return std::nullopt;
}

std::string record_text(std::span<const RecordField> fields, std::string_view name) {
    const auto found =
        std::find_if(fields.begin(), fields.end(), [&](const RecordField& field) { return field.first == name; });
    return found == fields.end() ? std::string() : found->second.to_text();
}

std::optional<std::string> validate_setup_record(std::string_view table, std::span<const RecordField> fields,
                                                 const Translate& translate) {
    const auto descriptor = setup_table(table);
    if (!descriptor) return std::nullopt;
    const std::string_view name = descriptor->name;
    if (name == "colors") {
        for (std::string_view column : {"TableName", "Channel", "GroupName", "Category"})
            if (!record_text(fields, column).empty()) return std::nullopt;
        return translate("Insert at least one value");
    }
    if (name == "channel") {
        if (record_text(fields, "ImportPlaylist_Stopset") != "1") return std::nullopt;
        // Equal ends pass; a From of 3600 with a To of 1800 is refused. Text that is no integer
        // counts as 0.
        if (number_of(fields, "ImportPlaylist_StopsetRange_From") > number_of(fields, "ImportPlaylist_StopsetRange_To"))
            return translate("Incorrect range");
        return std::nullopt;
    }
    if (name == "userrights") {
        const std::string operation = record_text(fields, "Operation");
        // The key is checked first, since the level and channel rules below are asked about a key
        // already known.
        if (!is_menu_key(operation)) return insert_message("Operation", translate);
        const std::int64_t rights = number_of(fields, "Rights");
        // Level 0, which is also what number_of gives for unreadable text, is refused, so a row
        // cannot spell out full use.
        if (!(rights == 1 || (rights == 2 && allows_read_only(operation)))) return insert_message("Rights", translate);
        if (record_text(fields, "Channel").empty() && !channel_optional(operation))
            return insert_message("Channel", translate);
        return std::nullopt;
    }
    if (name == "epg_category") {
        const std::string code = record_text(fields, "Code");
        // An empty code passes here; required_fields is what demands one.
        const bool hexadecimal = std::all_of(code.begin(), code.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        });
        if (!hexadecimal) return translate("Code must be hexadecimal");
        return std::nullopt;
    }
    if (name == "mediaconversion") {
        // A program without arguments passes, and so do two blank fields; only arguments without a
        // program are refused.
        if (!domain::trim_white_space(record_text(fields, "Cmd")).empty()) return std::nullopt;
        if (!domain::trim_white_space(record_text(fields, "Argument")).empty())
            return insert_message("Conversion software", translate);
    }
    return std::nullopt;
}

}  // namespace nuv::catalog::setup

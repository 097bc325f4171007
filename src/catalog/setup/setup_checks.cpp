#include "catalog/setup/setup_checks.hpp"

#include "catalog/setup/setup_tables.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace nuv::catalog::setup {

namespace {

constexpr RequiredField kUsers[] = {{"User", "User", "Insert user"}};
constexpr RequiredField kNamed[] = {{"Name", "Name", "Insert Name"}};
constexpr RequiredField kDescribed[] = {{"Description", "Description", "Insert description"}};
constexpr RequiredField kEpgCategory[] = {{"Code", "Code", "Insert Code"},
                                          {"Description", "Description", "Insert Description"}};
constexpr RequiredField kProgramDetails[] = {{"Typology", "Typology", "Insert Typology"}};
constexpr RequiredField kUserRights[] = {{"User", "User", "Insert"}};
constexpr RequiredField kMediaConversion[] = {{"Name", "Profile", "Insert"}, {"ExtTo", "To Extension", "Insert"}};
constexpr RequiredField kDefaultGraphic[] = {{"ID_Value", "Automation", "Insert"}};

// The menu keys a user right may name.
constexpr std::array<std::string_view, 53> kMenuKeys = {
    "MENU-CHANNELS", "MENU-DB", "MENU-DB-SONGS", "MENU-DB-SONGS-PACKET", "MENU-DB-ARTIST-PACKET", "MENU-DB-CLIPS",
    "MENU-DB-DCP", "MENU-DB-COMMERCIALS", "MENU-DB-PROGRAMS", "MENU-DB-SHOWS", "MENU-DB-VO", "MENU-DB-ANNOUNCES",
    "MENU-DB-AUTOMATIONS", "MENU-DB-FILLER", "MENU-DB-COMPOSITIONS", "MENU-DB-ALTERNATIVES", "MENU-SCHEDULE",
    "MENU-SCHEDULE-DAILY", "MENU-SCHEDULE-EDIT-SCHEDULER", "MENU-SCHEDULE-MANUAL", "MENU-SCHEDULE-CLOCKS",
    "MENU-SCHEDULE-TEMPLATE", "MENU-SCHEDULE-FILTERS", "MENU-SCHEDULE-RULES", "MENU-SCHEDULE-DAILY-EXPORT",
    "MENU-SCHEDULE-DATABASE", "MENU-SCHEDULE-CALENDAR-EVENTS", "MENU-TOOLS", "MENU-TOOLS-LOG",
    "MENU-TOOLS-CHECKFILE", "MENU-TOOLS-DATABASE", "MENU-TOOLS-IMPORT-MEDIA", "MENU-TOOLS-EXPORT-MEDIA",
    "MENU-TOOLS-RECYCLE", "MENU-TOOLS-IMPORT-CHANNEL", "MENU-DEVMGR", "MENU-DEVMGR-CMD", "MENU-DEVMGR-ROUTING",
    "MENU-DEVMGR-SCHEDULER", "MENU-SETUP-CHANNEL", "MENU-SETUP-SOURCE", "MENU-SETUP-MEDIA-CONVERSION",
    "MENU-SETUP-PROPERTIES", "MENU-SETUP-ORIGIN", "MENU-SETUP-NATIONALITY", "MENU-SETUP-PROGRAM-DETAILS",
    "MENU-SETUP-COLORS", "MENU-SETUP-DEFAULT-GRAPHICS", "MENU-SETUP-DEFAULT-MIX", "MENU-SETUP-CONTENT-TYPE",
    "MENU-SETUP-USERS", "MENU-SETUP-USERS-RIGHTS", "MENU-SETUP-SETTINGS",
};

bool is_menu_key(std::string_view text) {
    return std::any_of(kMenuKeys.begin(), kMenuKeys.end(),
                       [&](std::string_view key) { return domain::equals_ascii_ci(key, text); });
}

// Whether a right on the key may be "read only" (2) as well as "not permitted" (1): not for
// the exports nor for the tools, but for the recycle bin.
bool allows_read_only(std::string_view key) {
    const std::string upper = domain::ascii_upper(key);
    if (upper == "MENU-SCHEDULE-DAILY-EXPORT" || upper == "MENU-SCHEDULE-DATABASE") return false;
    return !upper.starts_with("MENU-TOOLS-") || upper == "MENU-TOOLS-RECYCLE";
}

// A signed decimal integer and nothing else; 0 for any other text.
std::int64_t number_of(std::span<const RecordField> fields, std::string_view name) {
    const std::string text = record_text(fields, name);
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        (text.starts_with('+') && digits.starts_with('-')))
        return 0;
    return number;
}

std::string insert_message(std::string_view word, const Translate& translate) {
    return translate("Insert") + " " + translate(word);
}

}  // namespace

std::span<const RequiredField> required_fields(std::string_view table) {
    const auto descriptor = setup_table(table);
    if (!descriptor) return {};
    const std::string_view name = descriptor->name;
    if (name == "users") return kUsers;
    if (name == "channel" || name == "source") return kNamed;
    if (name == "nationality" || name == "origin" || name == "properties" || name == "content_type") return kDescribed;
    if (name == "epg_category") return kEpgCategory;
    if (name == "programdetails") return kProgramDetails;
    if (name == "userrights") return kUserRights;
    if (name == "mediaconversion") return kMediaConversion;
    if (name == "settings" && descriptor->variant.value_or(0) == 0) return kDefaultGraphic;
    return {};
}

std::string field_text(const RequiredField& field, const Translate& translate) {
    if (field.message == "Insert") return insert_message(field.caption, translate);
    return translate(field.message);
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
        if (number_of(fields, "ImportPlaylist_StopsetRange_From") > number_of(fields, "ImportPlaylist_StopsetRange_To"))
            return translate("Incorrect range");
        return std::nullopt;
    }
    if (name == "userrights") {
        const std::string operation = record_text(fields, "Operation");
        if (!is_menu_key(operation)) return insert_message("Operation", translate);
        const std::int64_t rights = number_of(fields, "Rights");
        if (!(rights == 1 || (rights == 2 && allows_read_only(operation)))) return insert_message("Rights", translate);
        // Only the channels right is given per channel without fail.
        if (record_text(fields, "Channel").empty() && domain::equals_ascii_ci(operation, "MENU-CHANNELS"))
            return insert_message("Channel", translate);
        return std::nullopt;
    }
    if (name == "epg_category") {
        const std::string code = record_text(fields, "Code");
        const bool hexadecimal = std::all_of(code.begin(), code.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        });
        if (!hexadecimal) return translate("Code must be hexadecimal");
        return std::nullopt;
    }
    if (name == "mediaconversion") {
        if (!domain::trim_white_space(record_text(fields, "Cmd")).empty()) return std::nullopt;
        if (!domain::trim_white_space(record_text(fields, "Argument")).empty())
            return insert_message("Conversion software", translate);
    }
    return std::nullopt;
}

}  // namespace nuv::catalog::setup

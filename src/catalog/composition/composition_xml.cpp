#include "catalog/composition/composition_xml.hpp"

#include "catalog/elements/media_paths.hpp"
#include "db/vbcompat.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <array>
#include <optional>
#include <string>

namespace nuv::catalog::composition {

namespace {

constexpr std::string_view kDateTimePattern = "%Y-%m-%d %H:%M:%S";
// What the playout reads as "every month" and "every hour of the day": such a value is
// written as no restriction at all.
constexpr std::string_view kEveryMonth = "8190";
constexpr std::string_view kEveryHour = "16777215";

// How an element key takes its value from the element's row.
enum class Take : std::uint8_t {
    Column,        // the column's text as stored
    ZeroCleared,   // the column's text; "0" written empty
    File,          // the column's path made absolute under the element's source folder
    Volume,        // the element's volume with the row's gain added; 0 written empty
    EveryMonth,    // the column; empty when it holds every month
    EveryHour,     // the column; empty when it holds every hour
    ValidityRange  // "{from} {to}" of the validity dates, open ends filled in
};

struct ElementKey {
    std::string_view key;
    Take take;
    std::string_view column = {};
};

// The keys of a media row after the common ones, in the order the playout reads them.
constexpr std::array<ElementKey, 35> kElementKeys = {{
    {"source", Take::Column, "source"},
    {"Filename", Take::File, "filename"},
    {"fileaudio", Take::File, "fileaudio"},
    {"radiofileaudio", Take::File, "radiofileaudio"},
    {"Description", Take::Column, "title"},
    {"volume", Take::Volume, "volume"},
    {"IgnoreMark", Take::ZeroCleared, "ignoremark"},
    {"markin", Take::ZeroCleared, "markin"},
    {"markout", Take::ZeroCleared, "markout"},
    {"mixin", Take::ZeroCleared, "mixin"},
    {"mixout", Take::ZeroCleared, "mixout"},
    {"fadeinoffset", Take::ZeroCleared, "fadeinoffset"},
    {"fadeoutoffset", Take::ZeroCleared, "fadeoutoffset"},
    {"forcefield", Take::Column, "forcefield"},
    {"keepaspect", Take::Column, "keepaspect"},
    {"months", Take::EveryMonth, "validmonths"},
    {"hours1", Take::EveryHour, "validhoursweekly1"},
    {"hours2", Take::EveryHour, "validhoursweekly2"},
    {"hours3", Take::EveryHour, "validhoursweekly3"},
    {"hours4", Take::EveryHour, "validhoursweekly4"},
    {"hours5", Take::EveryHour, "validhoursweekly5"},
    {"hours6", Take::EveryHour, "validhoursweekly6"},
    {"hours7", Take::EveryHour, "validhoursweekly7"},
    {"validityrange", Take::ValidityRange},
    {"audiochannel", Take::Column, "audiochannel"},
    {"audioprofile", Take::ZeroCleared, "audioprofile"},
    {"shortmarkfadeinoffset", Take::ZeroCleared, "shortmarkfadeinoffset"},
    {"shortmarkfadeoutoffset", Take::ZeroCleared, "shortmarkfadeoutoffset"},
    {"shortmarkmixin", Take::ZeroCleared, "shortmarkmixin"},
    {"shortmarkmixout", Take::ZeroCleared, "shortmarkmixout"},
    {"refrainfadeinoffset", Take::ZeroCleared, "refrainfadeinoffset"},
    {"refrainfadeoutoffset", Take::ZeroCleared, "refrainfadeoutoffset"},
    {"refrainmixin", Take::ZeroCleared, "refrainmixin"},
    {"refrainmixout", Take::ZeroCleared, "refrainmixout"},
    {"channel", Take::Column, "channel"},
}};

std::string empty_when(std::string value, std::string_view meaning_none) {
    return value == meaning_none ? std::string() : value;
}

std::string number_unless_zero(std::int64_t value) { return value == 0 ? std::string() : std::to_string(value); }

// Absent ends of the validity read as the first and last days the desktop program knows.
std::string validity_range(const RowMap& row) {
    const std::string from = element_value(row, "validityfrom");
    const std::string to = element_value(row, "validityto");
    if (from.empty() && to.empty()) return {};
    return (from.empty() ? std::string("19900101") : from) + " " + (to.empty() ? std::string("20801231") : to);
}

// Only an element with a volume of its own has one to change.
std::string volume(const RowMap& row, std::int64_t gain_db) {
    const auto stored = row.find("volume");
    if (stored == row.end()) return {};
    return number_unless_zero(domain::sat_add(db::vbcompat::truncated_val(stored->second), gain_db));
}

std::string element_key_value(const ElementKey& key, const CompositionElement& element, std::int64_t gain_db) {
    switch (key.take) {
    case Take::Column: return element_value(element.row, key.column);
    case Take::ZeroCleared: return empty_when(element_value(element.row, key.column), "0");
    case Take::File: {
        std::string stored = element_value(element.row, key.column);
        return stored.empty() ? stored : resolve_root_path(stored, element.source_path);
    }
    case Take::Volume: return volume(element.row, gain_db);
    case Take::EveryMonth: return empty_when(element_value(element.row, key.column), kEveryMonth);
    case Take::EveryHour: return empty_when(element_value(element.row, key.column), kEveryHour);
    case Take::ValidityRange: return validity_range(element.row);
    }
    return {};
}

config::SettingsSection general_section(const CompositionRecord& composition) {
    config::SettingsSection general("General");
    general.set("Type", "COMP");
    general.set("Category", composition.category);
    general.set("Groupname", composition.groupname);
    if (composition.creation_date)
        general.set("CreationDate", domain::format_date_time_pattern(*composition.creation_date, kDateTimePattern));
    if (composition.modify_date)
        general.set("ModifyDate", domain::format_date_time_pattern(*composition.modify_date, kDateTimePattern));
    return general;
}

// The section of one row; none for a media row whose element is not in the catalog.
std::optional<config::SettingsSection> row_section(const CompositionDetailRecord& row, std::size_t number) {
    const std::string command = row.command.empty() ? std::string("File") : row.command;
    const bool media = domain::equals_ascii_ci(command, "file");
    // Only the plain wait has a length; "WAIT END BACKGROUND" waits for the background.
    const bool wait = domain::equals_ascii_ci(command, "wait");
    if (media && (!row.element || row.id_element <= 0)) return std::nullopt;

    config::SettingsSection section("Row" + std::to_string(number));
    section.set("Command", command);
    section.set("Mode", row.mode);
    section.set("table_element", row.table_element.text());
    section.set("id_element", media ? std::to_string(row.id_element) : std::string());
    section.set("Chain", row.chain ? "1" : "0");
    section.set("ValidityTime", std::to_string(row.validity_time));
    section.set("ValidityDayOfWeek", std::to_string(row.validity_day_of_week));
    section.set("ValidityGroup", std::to_string(row.validity_group));
    section.set("GainDB", number_unless_zero(row.gain_db));
    section.set("Agc", row.agc ? "1" : "");
    if (wait) section.set("markout", std::to_string(row.duration));
    if (media) {
        for (const ElementKey& key : kElementKeys)
            section.set(key.key, element_key_value(key, *row.element, row.gain_db));
    }
    return section;
}

}  // namespace

std::string element_value(const RowMap& row, std::string_view key) {
    const auto found = row.find(key);
    return found == row.end() ? std::string() : found->second;
}

config::SettingsDoc export_xml(const CompositionRecord& composition) {
    config::SettingsDoc document;
    document.root = "Settings";
    document.add_section(general_section(composition));
    std::size_t number = 0;
    for (const CompositionDetailRecord& row : composition.rows) {
        ++number;  // a row left out keeps its number: the playout sees the gap
        if (auto section = row_section(row, number)) document.add_section(std::move(*section));
    }
    return document;
}

}  // namespace nuv::catalog::composition

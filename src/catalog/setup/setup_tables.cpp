/*
 * Stateless helpers for the setup forms. A form's name is looked up in a constant table to find
 * the table that stores it, with a variant for names that need only part of its rows. The other
 * two work on plain text: one completes a folder path, the other scans the stored acronyms for the
 * next channel's number.
 */
#include "catalog/setup/setup_tables.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace nuv::catalog::setup {

namespace {

struct Recognised {
    std::string_view name;
    SetupTable table;
};

// The size must equal the number of rows: a spare element would have an empty name, which an empty
// lookup would match.
constexpr std::array<Recognised, 17> kSetupTables = {{
    {"users", {"users", std::nullopt}},
    {"channel", {"channel", std::nullopt}},
    {"nationality", {"nationality", std::nullopt}},
    {"source", {"source", std::nullopt}},
    {"origin", {"origin", std::nullopt}},
    {"colors", {"colors", std::nullopt}},
    {"content_type", {"content_type", std::nullopt}},
    {"epg_category", {"epg_category", std::nullopt}},
    {"programdetails", {"programdetails", std::nullopt}},
    {"properties", {"properties", std::nullopt}},
    {"userrights", {"userrights", std::nullopt}},
    {"mediaconversion", {"mediaconversion", std::nullopt}},
    {"settings", {"settings", 0}},
    {"settings_graphic", {"settings", 0}},
    {"settings_mix", {"settings", 1}},
    {"properties_songs", {"properties", 0}},
    {"properties_clips", {"properties", 1}},
}};

// The number after an acronym's first two bytes, trimmed: an optional sign and digits. A
// third byte inside a character gives none.
std::optional<std::int64_t> acronym_number(std::string_view acronym) {
    // The length test comes first because it makes reading the third byte valid. "CH07" gives 7,
    // "CH" gives none.
    if (acronym.size() < 3 || (static_cast<unsigned char>(acronym[2]) & 0xC0) == 0x80) return std::nullopt;
    return domain::parse_i64_exact(domain::trim_white_space(acronym.substr(2)));
}

}  // namespace

std::optional<SetupTable> setup_table(std::string_view name) {
    // The result names the storing table, not the form: "Settings_Mix" yields "settings" with
    // variant 1.
    for (const auto& entry : kSetupTables)
        if (domain::equals_ascii_ci(entry.name, name)) return entry.table;
    return std::nullopt;
}

std::string with_trailing_separator(std::string_view path) {
    if (path.empty() || path.ends_with('/') || path.ends_with('\\')) return std::string(path);
    // "D:/media" gets '/', while "D:/media\clips" and "media" get a backslash.
    const bool forward = path.find('/') != std::string_view::npos && path.find('\\') == std::string_view::npos;
    return std::string(path) + (forward ? '/' : '\\');
}

std::string next_channel_acronym(std::span<const std::string> acronyms) {
    std::int64_t largest = 0;
    for (const std::string& acronym : acronyms) {
        const auto number = acronym_number(acronym);
        // "CH2" and "CH7" lead to "CH8", so gaps are not filled. Negative numbers never exceed the
        // starting 0.
        if (number && *number < std::numeric_limits<std::int64_t>::max()) largest = std::max(largest, *number);
    }
    return "CH" + std::to_string(largest + 1);
}

}  // namespace nuv::catalog::setup

#include "catalog/setup/setup_tables.hpp"

#include "domain/text.hpp"

#include <array>

namespace nuv::catalog::setup {

namespace {

struct Recognised {
    std::string_view name;
    SetupTable table;
};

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

}  // namespace

std::optional<SetupTable> setup_table(std::string_view name) {
    for (const auto& entry : kSetupTables)
        if (domain::equals_ascii_ci(entry.name, name)) return entry.table;
    return std::nullopt;
}

std::string with_trailing_separator(std::string_view path) {
    if (path.empty() || path.ends_with('/') || path.ends_with('\\')) return std::string(path);
    const bool forward = path.find('/') != std::string_view::npos && path.find('\\') == std::string_view::npos;
    return std::string(path) + (forward ? '/' : '\\');
}

}  // namespace nuv::catalog::setup

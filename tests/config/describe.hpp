#pragma once
// Sections in one line for the tables of the tests: "name{key=value;key=value}|name{}".

#include "config/settings_doc.hpp"

#include <string>
#include <vector>

namespace nuv::testing {

inline std::string describe_sections(const std::vector<config::SettingsSection>& sections) {
    std::string text;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        text += (s > 0 ? "|" : "") + sections[s].name() + "{";
        const auto& pairs = sections[s].pairs();
        for (std::size_t i = 0; i < pairs.size(); ++i) text += (i > 0 ? ";" : "") + pairs[i].first + "=" + pairs[i].second;
        text += "}";
    }
    return text;
}

}  // namespace nuv::testing

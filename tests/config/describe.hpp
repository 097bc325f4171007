#pragma once
// Sections in one line for the tables of the tests: "name{key=value;key=value}|name{}".

#include "config/settings_doc.hpp"

#include <string>
#include <vector>

namespace nuv::testing {

inline std::string describe_sections(const std::vector<config::SettingsSection>& sections) {
    std::string text;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        text += (s > 0 ? "|" : "") + sections[s].name + "{";
        for (std::size_t i = 0; i < sections[s].pairs.size(); ++i)
            text += (i > 0 ? ";" : "") + sections[s].pairs[i].first + "=" + sections[s].pairs[i].second;
        text += "}";
    }
    return text;
}

}  // namespace nuv::testing

#pragma once
// IniDoc: the INI texts that the station's programs exchange (a text-export's Schema.ini,
// the external-data field maps): "[name]" lines open sections, "key=value" lines fill them.
// Unlike a settings document, a section may hold one key several times and several
// sections may carry one name; everything is kept in text order. Callers read and decode
// the file themselves.

#include "config/settings_doc.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace nuv::config {

struct IniDoc {
    std::vector<SettingsSection> sections;

    // Lines end at LF (a CR before it is dropped) and are trimmed of white space. "[]"
    // ends the current section; "[name]" opens a new one named by the text between the
    // brackets, untrimmed. In a section, a line with '=' is a pair: the key is the text
    // before the first '=', trimmed, the value everything after it, untrimmed. Other lines,
    // and pairs outside any section, are skipped; ';' and '#' start no comment. Never fails.
    static IniDoc parse(std::string_view text);

    // The first value of `key` in the first section named `section` (both compared with
    // ASCII letters folded); later sections of that name are not searched.
    std::optional<std::string_view> get(std::string_view section, std::string_view key) const;

    friend bool operator==(const IniDoc&, const IniDoc&) = default;
};

}  // namespace nuv::config

/*
 * Turns INI text into sections in one pass and looks up single values in them. While parsing, a
 * pointer marks the section being filled and is null where lines belong to none. Lookups return
 * views into the document's own strings, so they hold only while it lives unchanged.
 */
#include "config/ini_doc.hpp"

#include "domain/text.hpp"

namespace nuv::config {

IniDoc IniDoc::parse(std::string_view text) {
    IniDoc doc;
    SettingsSection* current = nullptr;
    for (std::string_view line : domain::split_all(text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);

        const std::string_view trimmed = domain::trim_white_space(line);
        if (trimmed.empty()) continue;
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            if (trimmed.size() == 2) {
                current = nullptr;
            } else {
                // Growing the vector may move earlier sections, so the pointer is taken afresh
                // from each new one.
                current = &doc.sections.emplace_back(
                    SettingsSection{std::string(trimmed.substr(1, trimmed.size() - 2)), {}});
            }
            continue;
        }
        if (current == nullptr) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // Cut from the untrimmed line: " a = b=c " gives key "a" and value " b=c ".
        current->append(std::string(domain::trim_white_space(line.substr(0, equals))), std::string(line.substr(equals + 1)));
    }
    return doc;
}

std::optional<std::string_view> IniDoc::get(std::string_view section, std::string_view key) const {
    const SettingsSection* found = first_section(sections, section);
    const std::string* value = found != nullptr ? found->find(key) : nullptr;
    if (value == nullptr) return std::nullopt;
    return std::string_view(*value);
}

}  // namespace nuv::config

// Arbitrary text through the INI parser. Besides the sanitizers, it checks what the lookup
// promises: for every section, the first section of its name answers with the first value
// of each of its keys, and no stored text holds a line break.

#include "config/ini_doc.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using nuv::config::IniDoc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniDoc doc = IniDoc::parse(text);
    for (const auto& section : doc.sections) {
        if (section.name.find('\n') != std::string::npos) std::abort();
        const auto* first = nuv::config::first_section(doc.sections, section.name);
        if (first == nullptr) std::abort();
        for (const auto& [key, value] : section.pairs) {
            if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) std::abort();
            const auto found = doc.get(section.name, key);
            const std::string* expected = first->find(key);
            if (found.has_value() != (expected != nullptr)) std::abort();
            if (expected != nullptr && *found != *expected) std::abort();
        }
    }
    return 0;
}

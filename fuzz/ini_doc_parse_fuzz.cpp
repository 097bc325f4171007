// Arbitrary text through the INI parser. Besides the sanitizers, it checks what the lookup
// promises: for every section, the first section of its name answers with the first value
// of each of its keys (found here by a plain search of its pairs), and no stored text holds
// a line break.

#include "config/ini_doc.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using nuv::config::IniDoc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniDoc doc = IniDoc::parse(text);
    for (const auto& section : doc.sections) {
        if (section.name().find('\n') != std::string::npos) std::abort();
        const auto* first = nuv::config::first_section(doc.sections, section.name());
        if (first == nullptr) std::abort();
        for (const auto& [key, value] : section.pairs()) {
            if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) std::abort();
            const auto found = doc.get(section.name(), key);
            const auto& pairs = first->pairs();
            const std::string_view wanted = key;
            const auto expected = std::find_if(pairs.begin(), pairs.end(), [wanted](const auto& pair) {
                return nuv::domain::equals_ascii_ci(pair.first, wanted);
            });
            if (found.has_value() != (expected != pairs.end())) std::abort();
            if (expected != pairs.end() && *found != expected->second) std::abort();
        }
    }
    return 0;
}

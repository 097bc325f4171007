// Arbitrary bytes through the settings-document reader. Besides the sanitizers, it checks
// that a document that read without error and passes the writer's check reads back from
// its written form and writes again to the same bytes: what this system writes must read
// again, here and in the desktop program, and lose nothing on the way. (The first write
// may differ from the input document: line breaks in values become CR LF.) Names holding
// ':' are left out of that check, because the reader keeps only what follows a name's
// first ':'. It also checks the indexed lookups against a plain search of the lists: the
// first section of each name, the first pair of each key.

#include "config/settings_doc.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using nuv::config::SettingsDoc;

namespace {

bool has_prefixed_name(const SettingsDoc& doc) {
    const auto prefixed = [](std::string_view name) { return name.find(':') != std::string_view::npos; };
    if (prefixed(doc.root)) return true;
    for (const auto& section : doc.sections()) {
        if (prefixed(section.name())) return true;
        for (const auto& [key, value] : section.pairs())
            if (prefixed(key)) return true;
    }
    return false;
}

void check_lookups(const SettingsDoc& doc) {
    using nuv::domain::equals_ascii_ci;
    const auto& sections = doc.sections();
    for (const auto& section : sections) {
        const auto first = std::find_if(sections.begin(), sections.end(),
                                        [&](const auto& s) { return equals_ascii_ci(s.name(), section.name()); });
        if (doc.find_section(section.name()) != &*first) std::abort();
        const auto& pairs = section.pairs();
        for (const auto& pair : pairs) {
            const auto first_pair = std::find_if(pairs.begin(), pairs.end(),
                                                 [&](const auto& p) { return equals_ascii_ci(p.first, pair.first); });
            if (section.find(pair.first) != &first_pair->second) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto doc = SettingsDoc::from_xml(bytes);
    if (!doc) {
        if (doc.error().message().empty()) std::abort();
        return 0;
    }
    check_lookups(*doc);
    const std::string written = doc->to_xml();
    if (!doc->check_writable() || has_prefixed_name(*doc)) return 0;
    const auto again = SettingsDoc::from_xml(written);
    if (!again || again->to_xml() != written) std::abort();
    return 0;
}

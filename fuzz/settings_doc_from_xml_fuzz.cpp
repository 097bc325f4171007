// Arbitrary bytes through the settings-document reader. Besides the sanitizers, it checks
// that a document that read without error and passes the writer's check reads back from
// its written form and writes again to the same bytes: what this system writes must read
// again, here and in the desktop program, and lose nothing on the way. (The first write
// may differ from the input document: line breaks in values become CR LF.) Names holding
// ':' are left out of that check, because the reader keeps only what follows a name's
// first ':'.

#include "config/settings_doc.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using nuv::config::SettingsDoc;

namespace {

bool has_prefixed_name(const SettingsDoc& doc) {
    const auto prefixed = [](std::string_view name) { return name.find(':') != std::string_view::npos; };
    if (prefixed(doc.root)) return true;
    for (const auto& section : doc.sections) {
        if (prefixed(section.name)) return true;
        for (const auto& [key, value] : section.pairs)
            if (prefixed(key)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto doc = SettingsDoc::from_xml(bytes);
    if (!doc) {
        if (doc.error().message().empty()) std::abort();
        return 0;
    }
    const std::string written = doc->to_xml();
    if (!doc->check_writable() || has_prefixed_name(*doc)) return 0;
    const auto again = SettingsDoc::from_xml(written);
    if (!again || again->to_xml() != written) std::abort();
    return 0;
}

#include "schedule/formats/import_mode.hpp"

#include "domain/text.hpp"

namespace nuv::schedule::plimport {
namespace {

// The tokens of one switch: the format's own set and clear words, and the numeric forms
// that every format knows.
struct SwitchTokens {
    bool ImportModeSwitches::*flag;
    std::string_view set;
    std::string_view clear;
    std::string_view set_numeric;
    std::string_view clear_numeric;
};

constexpr SwitchTokens kSlashTokens[] = {
    {&ImportModeSwitches::suspended, "/S:ON", "/S:OFF", "/S:1", "/S:0"},
    {&ImportModeSwitches::adjustable, "/A:ON", "/A:OFF", "/A:1", "/A:0"},
    {&ImportModeSwitches::chain, "/C:ON", "/C:OFF", "/C:1", "/C:0"},
};

constexpr SwitchTokens kDmodTokens[] = {
    {&ImportModeSwitches::suspended, "+C", "-C", "/S:1", "/S:0"},
    {&ImportModeSwitches::adjustable, "+I", "-I", "/A:1", "/A:0"},
    {&ImportModeSwitches::chain, "+L", "-L", "/C:1", "/C:0"},
};

constexpr std::string_view kModeMarker = "#IMPORT MODE : ";
constexpr std::size_t kModeFrom = 14;  // characters before the fifteenth

}  // namespace

void parse_import_mode(ImportModeSwitches& switches, std::string_view format_word, std::string_view line) {
    const std::string upper = domain::to_upper_unicode(line);
    const auto& tokens = format_word == "DMOD" ? kDmodTokens : kSlashTokens;
    for (const auto& t : tokens) {
        if (upper.find(t.set) != std::string::npos || upper.find(t.set_numeric) != std::string::npos) {
            switches.*t.flag = true;
        }
    }
    for (const auto& t : tokens) {
        if (upper.find(t.clear) != std::string::npos || upper.find(t.clear_numeric) != std::string::npos) {
            switches.*t.flag = false;
        }
    }
    if (upper.find(kModeMarker) == std::string::npos) return;
    // The upper-cased line is well-formed UTF-8, so every step finds a whole character.
    std::string_view rest = upper;
    for (std::size_t skipped = 0; skipped < kModeFrom && !rest.empty(); ++skipped) {
        const std::size_t length = domain::utf8_sequence_length(rest);
        rest.remove_prefix(length == 0 ? 1 : length);
    }
    switches.mode = std::string(domain::trim_white_space(rest));
}

}  // namespace nuv::schedule::plimport

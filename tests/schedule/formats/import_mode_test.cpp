// The switches of import-mode lines of playlist files.
#include "schedule/formats/import_mode.hpp"

#include <gtest/gtest.h>

namespace nuv::schedule {
namespace {

TEST(ImportMode, SwitchesAndModeFromALine) {
    const ImportModeSwitches all_on{"OLD", true, true, true};
    const struct {
        ImportModeSwitches before;
        const char* format;
        const char* line;
        ImportModeSwitches after;  // mode, adjustable, suspended, chain
    } cases[] = {
        {{"", true, false, true}, "", "#IMPORT MODE : REPLACE /S:ON /A:OFF", {"REPLACE /S:ON /A:OFF", false, true, true}},
        {{}, "", "/s:on /c:1", {"", false, true, true}},  // upper-cased first
        {{}, "", "/A:1", {"", true, false, false}},
        {all_on, "", "/S:0 /C:OFF", {"OLD", true, false, false}},
        {{}, "", "/S:ON /S:OFF", {"", false, false, false}},  // clearing comes after setting
        {{}, "DMOD", "+C +I", {"", true, true, false}},
        {all_on, "DMOD", "-L", {"OLD", true, true, false}},
        {{}, "DMOD", "/S:ON +L /A:1", {"", true, false, true}},  // /S:ON is not DMOD's
        {{}, "dmod", "+C", {"", false, false, false}},           // the format word exactly
        {{}, "", "+C", {"", false, false, false}},
        {{}, "", "#import mode :  \xC3\xA8tude ", {"\xC3\x88TUDE", false, false, false}},
        // The mode is the line from its fifteenth character, wherever the marker stands:
        // characters, not bytes.
        {{}, "", "PLAY #IMPORT MODE : X", {"ODE : X", false, false, false}},
        {{}, "", "\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8 #IMPORT MODE : X", {"ODE : X", false, false, false}},
        {all_on, "", "#IMPORT MODE :X", all_on},  // no marker: the mode stays
    };
    for (const auto& c : cases) {
        ImportModeSwitches switches = c.before;
        plimport::parse_import_mode(switches, c.format, c.line);
        EXPECT_EQ(switches, c.after) << c.format << ": " << c.line << " gave mode \"" << switches.mode << '"';
    }
}

}  // namespace
}  // namespace nuv::schedule

#pragma once
// The switches of an import-mode line of a playlist file: the lines that tell the readers
// which of the rows that follow are adjustable, suspended or chained, and the import mode.

#include <string>
#include <string_view>

namespace nuv::schedule {

struct ImportModeSwitches {
    std::string mode;  // the import mode named on the line, upper case; empty when none
    bool adjustable = false;
    bool suspended = false;
    bool chain = false;

    friend bool operator==(const ImportModeSwitches&, const ImportModeSwitches&) = default;
};

namespace plimport {

// Updates the switches from a line, upper-cased first, its tokens looked for anywhere in it:
// /S:ON, /A:ON, /C:ON set suspended, adjustable and chain and /S:OFF, /A:OFF, /C:OFF clear
// them; in the format DMOD (exactly) +C, +I, +L set and -C, -I, -L clear them instead; in
// every format /S:1 ... set and /S:0 ... clear. Clearing comes after setting, so a line with
// both clears; a switch the line does not name keeps its value. A line holding
// "#IMPORT MODE : " names the mode: the line from its fifteenth character on, trimmed.
void parse_import_mode(ImportModeSwitches& switches, std::string_view format_word, std::string_view line);

}  // namespace plimport
}  // namespace nuv::schedule

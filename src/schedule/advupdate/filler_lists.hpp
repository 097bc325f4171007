#pragma once
// The commercials of a date as the filler document lists them: one section per break ("h0930"
// for the break at 09:30, any other name for a list a note names) whose numbered keys (code1,
// title1, ... code2, ...) are its spots. Read into break lists, each break framed by the
// channel's jingles (an opener first, an intermezzo between two commercials, a closure last),
// then completed with the catalog's data of each code. Pure: the engine loads the document and
// looks the codes up.

#include "catalog/daily/lookup_records.hpp"
#include "schedule/advupdate/break_lists.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuv::config {
class SettingsDoc;
}

namespace nuv::schedule::advupdate {

// The codes of the channel's jingles: the commercials of the categories its advertising
// settings name for openers, intermezzos and closures.
struct JingleCodes {
    std::vector<std::string> openers;
    std::vector<std::string> intermezzos;
    std::vector<std::string> closures;
};

// Where a jingle list stands: none before its first use, then the code used last. Each use
// takes the next code, the first again after the last, so that the jingles of one document
// take turns.
using JinglePosition = std::optional<std::size_t>;

// The break lists of the document for the date, with their jingles. A spot exists while its
// code is not empty (spots 1, 2, ... up to the first missing one); with `scan_all` every
// number up to 1000 whose title is not empty is a spot, its code possibly empty. Sections of
// one name add to one list, each closing its own part; a section without spots gives no list.
std::vector<BreakList> read_break_lists(const config::SettingsDoc& document, const domain::Date& date,
                                        const JingleCodes& jingles, bool scan_all);

// Ends the list with the next closure jingle when it has spots and there are closure codes;
// otherwise the list and the position stay as they are.
void append_closure(BreakList& list, std::span<const std::string> closures, JinglePosition& position);

// The distinct non-empty codes of all spots, jingles included, in order of first appearance:
// what the engine asks the catalog for.
std::vector<std::string> spot_codes(const std::vector<BreakList>& lists);

// Gives every spot whose code equals a record's (exactly, letter case included) that
// commercial's id, marks, ignore bits, source and fileaudio. When the common channel and the
// channel itself both have the code, the channel's own commercial wins whatever order the
// records come in; among records of one channel the last one given wins. A code no record
// has leaves its spots with commercial id 0.
void fill_spot_data(std::vector<BreakList>& lists, std::span<const catalog::CommercialCodeRecord> records);

}  // namespace nuv::schedule::advupdate

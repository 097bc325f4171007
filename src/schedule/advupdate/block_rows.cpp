/*
 * A single pass finds the block's opening title and copies what follows until another block title,
 * leaving the source rows untouched; without the opening title the result is empty.
 */
#include "schedule/advupdate/block_rows.hpp"

#include "schedule/notes/note_fields.hpp"

#include <string>

namespace nuv::schedule::advupdate {

std::vector<catalog::DailyRow> block_rows(std::span<const catalog::DailyRow> rows, std::string_view name, bool leave_out_timed_breaks) {
    const std::string head = "BLOCKBEGIN " + std::string(name);
    std::vector<catalog::DailyRow> copies;
    bool inside = false;
    for (const catalog::DailyRow& row : rows) {
        if (!inside) {
            inside = row.title == head;
            continue;
        }
        // Tested before the end check, because the head itself starts with "BLOCKBEGIN" and would
        // otherwise end the block at its own repeat.
        if (row.title == head) continue;
        if (row.title.starts_with("BLOCKEND") || row.title.starts_with("BLOCKBEGIN")) break;
        const bool timed_break = (row.note.starts_with("ADVSPACE ") || row.note.starts_with("BREAK ")) &&
                                 note_timing_kind(row.note) == SpotTiming::Time && !row.note.ends_with(" R");
        if (leave_out_timed_breaks && timed_break) continue;
        copies.push_back(row);
    }
    return copies;
}

}  // namespace nuv::schedule::advupdate

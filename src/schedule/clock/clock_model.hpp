#pragma once
// The clock being edited: the plan of one broadcast hour as an ordered list of rows, each
// naming an element of a catalog table (a song, a filter the generator fills, an automation,
// a composition, a manual playlist, a rule, a block) or carrying a note. The clock editor owns
// one ClockRows per open clock; its edits are in clock_row_edits.hpp, the recomputation of
// positions and running times after each edit in clock_run_times.hpp.
//
// A row holds the fields the catalog stores (its ClockElementRecord, which it is) and a few
// that are read again from the element's catalog row when the clock opens. Nothing here fails:
// a malformed column reads as 0 or empty.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "schedule/editing/row_clipboard.hpp"
#include "schedule/editing/row_list.hpp"
#include "schedule/timing/timing_item.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

struct NoteText;

// One row of a clock. The inherited fields are the stored ones: table_element is a channel
// table (ch1_songs), NOTE for a note row, or the blocks table for a block; title is the text
// shown (the element's title, name or description by table, the note's text, the block's
// name); note is the note's text for a note row and empty otherwise; duration is the element's
// length (a filter's average length); position and run_time are computed.
struct ClockElement : catalog::ClockElementRecord {
    std::string artist;
    std::string groupname;
    catalog::RowTable filter_table;  // a filter row's: the table the filter draws from
    editing::RowId row_id = 0;
    std::optional<catalog::RowMap> row;  // the element's catalog row; none for notes, blocks, disabled rules
};

// An open clock: its rows with the counter of row ids, and the stop-set settings its times are
// computed with.
struct ClockRows {
    editing::RowList<ClockElement> rows{editing::RowDocument::Clock};
    TimeCorrection correction;
};

// Per session, the rows last copied or cut in any of its clock tabs.
using ClockClipboard = editing::RowClipboard<ClockElement>;

namespace clock {

// Exactly the four capitals NOTE.
bool is_note_row(const ClockElement& row);
// A note row whose note text starts with TIMESIGNAL.
bool is_time_signal(const ClockElement& row);
// A note row that is not a time signal.
bool is_plain_note(const ClockElement& row);

// A row of the element `row` of the table (its SQL name), with its fields read by table and
// the catalog row kept; row id and stored id 0.
ClockElement element_from_row(const catalog::RowTable& table, catalog::RowMap row, std::string_view channel);
// A note row: the note's text as title and note, its category, its length as the mark-out
// (the duration stays 0).
ClockElement note_element(const NoteText& note, std::string_view channel);
// A block row of the blocks table (as the editor names it); the editor checks type and days.
ClockElement block_element(std::string_view table, std::string_view name, std::int64_t block_type,
                           std::int64_t block_days, std::string_view channel);
// The note "RULEOFF {id}" that switches the rule off in this clock.
ClockElement rule_off_element(std::int64_t rule_id, std::string_view channel);
// Title, category, group name, artist, filter table and (unless the user changed them) the
// marks read again from the row's catalog row; nothing without one.
void derive_element_fields(ClockElement& row);

// Every row replaced by the stored rows, each with the next row id (the counter is not reset)
// and its catalog row, derived again.
void load_rows(ClockRows& clock, std::vector<catalog::ClockElementRow> stored);

// The stored form of the rows, in row order: what the catalog saves.
std::vector<catalog::ClockElementRecord> element_records(const ClockRows& clock);
// After a save: the i-th stored id becomes the i-th row's id; rows beyond the ids keep theirs.
void set_stored_ids(ClockRows& clock, std::span<const std::int64_t> ids);

}  // namespace clock

}  // namespace nuv::schedule

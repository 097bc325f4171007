#pragma once
// The composition being edited: a short sequence that the playout runs as one element, each
// row a media file played in the foreground or the background, or a playout command (end of
// background, wait, wait for the end of the background, time resync). The composition editor
// owns one CompositionRows per open composition; its edits are in composition_edits.hpp, its
// length in composition_length.hpp.
//
// Rows linked to the next one form chains; a chain state says where a row stands in its chain,
// and one pass over the whole list (chain_pass) makes the states agree after every change.
//
// Units: lengths and the validity time are milliseconds here. The catalog stores the validity
// time in whole minutes, so rows coming from storage pass through validity_minutes_to_ms and
// rows going back through validity_ms_to_minutes; nothing else converts, so a row reloaded
// from the model's own rows (a refresh) keeps its value. Nothing here fails on odd stored
// data: a malformed column reads as 0 or empty.

#include "catalog/tables/row_map.hpp"
#include "catalog/tables/row_table.hpp"
#include "schedule/editing/row_list.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

// One row of a composition.
struct CompositionRow {
    catalog::RowTable table_element;  // the element's table (prefix, "_", table name); empty for a command
    std::string command;        // "File" for an element row, else the command (as stored, when loaded)
    std::int64_t id_element = 0;  // 0 for a command row
    std::int64_t duration = 0;    // ms: the element's played length, a WAIT's waiting time, else 0
    std::int64_t validitytime = 0;  // ms (stored in minutes)
    std::int64_t validitydayofweek = 255;
    std::int64_t validitygroup = 0;
    std::int64_t gaindb = 0;  // never set on a command row
    bool agc = false;         // never set on a command row
    std::uint8_t mode = 0;    // 0 Foreground, 1 Background, 2 Whole Background
    editing::RowId row_id = 0;
    std::optional<catalog::RowMap> row;  // the element's catalog row; none for commands and missing elements
    // 0 not chained; 1 first of a chain (linked to the next row); 2 inside a chain (linked from
    // the previous row and to the next); 3 last of a chain (linked from the previous row only).
    // Other values, which only odd stored data can give, are left alone.
    std::int64_t chain = 0;

    bool operator==(const CompositionRow&) const = default;
};

// An open composition: its rows with the counter of row ids, and whether any edit changed it
// since it was loaded.
struct CompositionRows {
    editing::RowList<CompositionRow> rows{editing::RowDocument::Composition};
    bool modified = false;

    // The row id given last; 0 before any row entered.
    editing::RowId last_row_id() const { return rows.next_row_id() - 1; }
};

// A row as the length computation reads it (and, converted to minutes, as it is saved).
struct CompositionItem {
    std::string table_element;
    std::string command;
    std::int64_t id_element = 0;
    std::int64_t duration = 0;
    std::int64_t validitytime = 0;  // ms
    std::int64_t validitydayofweek = 0;
    std::int64_t validitygroup = 0;
    std::int64_t gaindb = 0;
    bool linked = false;  // chain state 1 or 2: linked to the next row
    bool agc = false;
    std::uint8_t mode = 0;

    bool operator==(const CompositionItem&) const = default;
};

// The values a cell edit changes.
enum class CompositionColumn : std::uint8_t { Length = 0, ValidityTime = 1, ValidityGroup = 2, Gain = 3 };

// The mode code of a mode text: after trimming white space, exactly "WB" is 2, exactly "B" is
// 1, anything else 0. The editor accepts only F, B and WB and refuses other texts itself.
std::uint8_t composition_mode_code(std::string_view text);

namespace composition {

inline constexpr std::uint8_t kForeground = 0;
inline constexpr std::uint8_t kBackground = 1;
inline constexpr std::uint8_t kWholeBackground = 2;

inline constexpr std::int64_t kMsPerMinute = 60'000;

// The command text of an element row.
inline constexpr std::string_view kFileCommand = "File";

// The canonical command of a text: trimmed of Unicode white space, then compared without
// regard to ASCII case, "end", "wait", "wait end background" and "resync time" (inner blanks
// single, as written) give "END", "WAIT", "WAIT END BACKGROUND" and "RESYNC TIME"; anything
// else none.
std::optional<std::string_view> canonical_command(std::string_view text);
// A row whose command canonical_command recognises.
bool is_command_row(const CompositionRow& row);

// Stored whole minutes as the model's milliseconds, saturated at the 64-bit limits: a stored
// value is never refused, whatever a station's data holds.
std::int64_t validity_minutes_to_ms(std::int64_t minutes);
// The model's milliseconds as whole minutes, truncated toward zero: what is saved and shown.
std::int64_t validity_ms_to_minutes(std::int64_t ms);

// The played length of an element's catalog row: mark-out ("markout", or "duration" when that
// is 0) minus "markin", 0 when not positive.
std::int64_t element_length(const catalog::RowMap& row);

// Makes the chain states agree with each other, first row to last: a row linked into takes 2
// (or 3 when it links no further), a row nothing links into takes 1 (or 0), and two chains
// that meet become one. Every operation that changes rows or chain states ends with it.
void chain_pass(std::span<CompositionRow> rows);

// Every row replaced by `stored` (their row ids are not read): each takes the next row id (the
// counter is not reset), a command that canonical_command does not recognise becomes "File",
// and an element row with a catalog row takes its element length unless its table is the
// automation table (whose rows keep their stored length). Then the chain pass; modified is
// cleared. For the rows of the catalog, convert the validity time first.
void load_rows(CompositionRows& composition, std::vector<CompositionRow> stored);

}  // namespace composition

}  // namespace nuv::schedule

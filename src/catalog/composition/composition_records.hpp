#pragma once
// A composition as the catalog stores it: a head row (compositions) and one row per position
// (compositions_detail), each row a media element of the catalog or a playout command (END,
// WAIT, "WAIT END BACKGROUND", "RESYNC TIME") with its mode, validity, gain and flags. The
// desktop program, the playout system and the server share these tables; the composition
// editor reads and saves compositions in these records and the export file is built from
// them. Lengths are milliseconds; validities are minutes, as stored.

#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/row_map.hpp"
#include "catalog/tables/row_table.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// How the playout plays a row; the row stores its text.
enum class CompositionMode : std::uint8_t { Foreground = 0, Background = 1, WholeBackground = 2 };

// "F", "B" or "WB"; a code the editor never makes is stored as Foreground.
constexpr std::string_view composition_mode_text(CompositionMode mode) {
    switch (mode) {
    case CompositionMode::Background: return "B";
    case CompositionMode::WholeBackground: return "WB";
    case CompositionMode::Foreground: break;
    }
    return "F";
}

// The catalog row a media row plays.
struct CompositionElement {
    // The folder of the element's media source (the source whose ID is the element's Source,
    // trimmed); none when no source has it.
    std::optional<std::string> source_path;
    // Every column under its lower-case name as stored text (empty for NULL); validityfrom
    // and validityto as "%Y%m%d". Other date columns keep their stored text form.
    RowMap row;

    friend bool operator==(const CompositionElement&, const CompositionElement&) = default;
};

// One row of a composition; its place in the list is its position.
struct CompositionDetailRecord {
    RowTable table_element;  // the element's table as stored, read once; empty for commands
    std::int64_t id_element = 0;
    std::optional<CompositionElement> element;  // none for commands and for elements gone
    std::int64_t duration = 0;       // the element's length, or a WAIT's waiting time
    std::string mode;                // "F", "B" or "WB" as stored
    std::string command;             // empty or "FILE" (any case) for a media row, else the command
    std::int64_t validity_time = 0;  // minutes
    bool chain = false;
    std::int64_t validity_day_of_week = 0;
    std::int64_t validity_group = 0;
    std::int64_t gain_db = 0;
    bool agc = false;

    friend bool operator==(const CompositionDetailRecord&, const CompositionDetailRecord&) = default;
};

// One composition with its rows, by Position then ID. Its length is the rows' to compute.
struct CompositionRecord {
    std::int64_t id = 0;
    std::string channel;  // the acronym as stored; empty for the common channel
    std::string description;
    std::string category;
    std::string groupname;
    std::optional<domain::DateTime> creation_date;
    std::optional<domain::DateTime> modify_date;
    std::vector<CompositionDetailRecord> rows;

    friend bool operator==(const CompositionRecord&, const CompositionRecord&) = default;
};

// One row to store; the save numbers the rows and names their composition.
struct CompositionSaveRow {
    std::string table_element;
    std::int64_t id_element = 0;
    std::int64_t duration = 0;
    CompositionMode mode = CompositionMode::Foreground;
    std::string command;
    std::int64_t validity_time = 0;  // minutes
    bool chain = false;
    std::int64_t validity_day_of_week = 0;
    std::int64_t validity_group = 0;
    std::int64_t gain_db = 0;
    bool agc = false;

    friend bool operator==(const CompositionSaveRow&, const CompositionSaveRow&) = default;
};

// A composition to store: its head and all its rows in order. Borrows from the caller.
struct CompositionSave {
    std::optional<std::int64_t> id;  // none for a new composition
    std::string_view channel;        // empty for the common channel
    std::string_view description;
    std::string_view category;
    std::string_view groupname;
    std::span<const CompositionSaveRow> rows;
    std::int64_t duration = 0;      // the whole composition's length
    std::string_view updater;       // who changed the tables (the computer's name)
    // The command of the marker updater's notices; none writes no notice.
    std::optional<std::string_view> marker_command;
    domain::DateTime now;  // local time of the save
};

struct CompositionSaveOutcome {
    std::vector<LogEntry> log;  // one line: the head inserted or modified
    std::int64_t id = 0;        // the composition's, the new one for a new composition
    std::uint64_t notices = 0;  // table_commands rows written

    friend bool operator==(const CompositionSaveOutcome&, const CompositionSaveOutcome&) = default;
};

}  // namespace nuv::catalog

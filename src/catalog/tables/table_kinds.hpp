#pragma once
// What a row's table says about the row: element, note or parametric row; note, automation
// or media; which execution modes it may take in each kind of document; and the 22 mark
// fields of an element row.
//
// A row's table is a RowTable (row_table.hpp): the text as stored, its prefix and the table
// it names. Note rows have a table text starting with "NOTE", parametric rows one starting
// with "PARAMETRIC-".

#include "catalog/tables/row_map.hpp"
#include "catalog/tables/row_table.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nuv::catalog {

enum class TableClass : std::uint8_t { Element = 0, Note = 1, Parametric = 2 };
enum class TableKind : std::uint8_t { Note = 0, Automation = 1, Media = 2 };

// Execution modes, as rows store them.
enum ExecutionMode : std::uint8_t {
    ModeDefault = 0,
    ModeLinerIntro = 1,
    ModeLinerBeginOrIntro = 2,
    ModeLinerIntroNoOverwrite = 3,
    ModeLinerBeginOrIntroNoOverwrite = 4,
    ModeVoiceOver = 5,
    ModeAutoVoiceOver = 6,
    ModeBackground = 7,
    ModeShortMark = 8,
    ModeRefrain = 9,
};

// An execution mode and the caption the editors list it under (translated where shown).
struct ModeCaption {
    std::uint8_t mode;
    std::string_view caption;
};
// Every execution mode in the order the editors list it: the playout system numbers the
// liners as the desktop program lists them, 4 before 3. The clock, playlist and element
// editors and the library's columns all list from here.
extern const std::array<ModeCaption, 10> execution_mode_captions;

// Allowed modes in ascending order; empty: the row has no execution mode.
using ExecutionModes = std::vector<std::uint8_t>;

TableClass element_table_class(const RowTable& table);
bool is_automation_table(const RowTable& table);
bool is_blocks_table(const RowTable& table);

TableKind table_kind(const RowTable& table);

// Modes of a row of any document by its table (what a manual playlist uses directly).
ExecutionModes allowed_execution_modes(const RowTable& table);
// Modes of a row of a channel's day: none for dcp, shows, blocks, notes and empty rows.
ExecutionModes daily_row_execution_modes(const RowTable& table);
// Modes of a clock row: none without an element id; a filters row takes the songs modes
// when its filter draws from songs, the general ones otherwise.
ExecutionModes clock_element_execution_modes(const RowTable& table, std::int64_t id_element,
                                             const RowTable& filter_table);

// The 22 mark, volume and execution-mode columns of an element row, unscaled.
struct MarkFields {
    std::int64_t markin = 0;
    std::int64_t markout = 0;
    std::int64_t intro = 0;
    std::int64_t outtro = 0;
    std::int64_t refrainin = 0;
    std::int64_t refrainout = 0;
    std::int64_t mixin = 0;
    std::int64_t mixout = 0;
    std::int64_t shortmarkin = 0;
    std::int64_t shortmarkout = 0;
    std::int64_t volume = 0;
    std::int64_t executionmode = 0;
    std::int64_t fadeinoffset = 0;
    std::int64_t fadeoutoffset = 0;
    std::int64_t shortmarkfadeinoffset = 0;
    std::int64_t shortmarkfadeoutoffset = 0;
    std::int64_t shortmarkmixin = 0;
    std::int64_t shortmarkmixout = 0;
    std::int64_t refrainfadeinoffset = 0;
    std::int64_t refrainfadeoutoffset = 0;
    std::int64_t refrainmixin = 0;
    std::int64_t refrainmixout = 0;

    friend bool operator==(const MarkFields&, const MarkFields&) = default;
};

// The column names in the order of MarkFields, with the member each fills; the readers and
// writers of rows walk this one list.
struct MarkColumn {
    std::string_view column;
    std::int64_t MarkFields::*member;
};
extern const std::array<MarkColumn, 22> mark_columns;

MarkFields mark_fields(const RowMap& row);

}  // namespace nuv::catalog

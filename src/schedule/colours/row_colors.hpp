#pragma once
// The colours of grid rows from the station's colour rules. Each rule names a table (or a
// note key such as NOTE_STOPSET), optionally a group, a category and a channel; for a row the
// most specific rule that fits wins, so a station can colour all songs one way and its rock
// songs of one channel another, whatever order the rules were entered in. Pure: nothing here
// fails, and every row gets an answer.

#include "catalog/daily/lookup_records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::colors {

using catalog::ColorRecord;

// The rules in the catalog's order and the catalog's table-name prefix (zn of zn_songs):
// rules name tables without their prefix.
struct ColorTable {
    std::vector<ColorRecord> rules;
    std::string prefix;
};

// Colours as "#" and six lower-case hexadecimal digits of the low 24 bits, bytes as stored.
struct RowColors {
    std::string back;
    std::string fore;

    friend bool operator==(const RowColors&, const RowColors&) = default;
};

ColorTable color_table_new(std::vector<ColorRecord> rules, std::string_view prefix);

// The colours of a row of `table` (for grids the lower-case SQL table name, NOTE for a note,
// EMPTYROW, ERRORS), or none when no rule fits. Notes whose group starts with a kind word
// take the first rule named NOTE_ and that word; other notes (table exactly NOTE) match
// their `text` against the group patterns of the NOTE_NOTE rules with vb_like. Element rows
// choose among the rules of their table and the table-less rules by eight levels of
// specificity (table, group, category), the rules of the row's channel before those of every
// channel at each level. Names, groups, categories and channels compare without regard to
// ASCII case.
std::optional<RowColors> row_colors(const ColorTable& colours, std::string_view table, std::string_view group,
                                    std::string_view category, std::string_view text, std::string_view channel);

// The colours of a row of a day: empty rows (table exactly EMPTYROW) are white on black
// without asking the rules; a note (table exactly NOTE) is matched by its note text; a
// PARAMETRIC-x row as the table x; a row with errors by the key ERRORS, where only
// table-less rules fit. When no rule fits: black on white.
RowColors schedule_row_colors(const ColorTable& colours, std::string_view table, std::string_view group,
                              std::string_view category, std::string_view note, bool errors,
                              std::string_view channel);

}  // namespace nuv::schedule::colors

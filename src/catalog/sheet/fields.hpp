#pragma once
// The fields of an element sheet: which column a field edits, how its value is shown and
// typed (its kind), on which tab it sits and when the client shows it; and the fixed
// labels of the choice lists that no table holds.

#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::sheet {

// The choice list of a select field.
enum class OptionSource : std::uint8_t {
    Source,
    MixerInput,
    ExecutionMode,
    ForceField,
    KeepAspect,
    Automation,
    ProgramDetails,
    Origin,
    Nationality,
    EpgCategory,
    Archive,
};

// Whether the field holds the option's text code (source, mixer_input, program_details,
// origin, nationality, archive) rather than its number.
bool is_text_coded(OptionSource source);

// When the client shows a field: always, only while the element's source is a file
// source, or only while it is a live input. A field that is not shown is not saved.
enum class FieldShow : std::uint8_t { Always, Files, Live };

// The tabs of a sheet, in order.
enum class SheetTabId : std::uint8_t {
    Data,
    Mark,
    Segments,
    LogRegister,
    Scheduling,
    AdditionalInfo,
    Properties,
    Events,
    CommercialScheduling,
    Packets,
};

// The kind of a field's value with its parameters (only the members of its tag count).
struct FieldKind {
    enum class Tag : std::uint8_t {
        Text,        // a string, stored as text
        Note,        // a string of several lines
        Combo,       // a string with the column's values as suggestions
        Select,      // an option's code from `options`
        Int,         // a number within min..max
        Length,      // a length text in the channel's notation, stored in milliseconds
        Bool,        // true or false
        Date,        // "YYYY-MM-DD" or null, stored at midnight
        Stamp,       // a read-only date and time
        Info,        // a read-only text
        Months,      // 12 flags, January first: bits 1 to 12 of the column
        Hours,       // 7 lists of 24 flags, Monday first: the columns ValidHoursWeekly1..7
        Volume,      // decibels; [left, right] when stereo
        IgnoreMark,  // two flags: mark out (bit 0), mark in (bit 1)
        Props,       // the ids of the ticked properties, stored as "3,7"
    };
    Tag tag = Tag::Text;
    OptionSource options = OptionSource::Source;  // Select
    std::int64_t min = 0;                         // Int
    std::int64_t max = 0;                         // Int
    bool stereo = false;                          // Volume

    static FieldKind of(Tag tag) { return FieldKind{tag}; }
    static FieldKind select(OptionSource source) { return FieldKind{Tag::Select, source}; }
    static FieldKind integer(std::int64_t min, std::int64_t max) {
        return FieldKind{Tag::Int, OptionSource::Source, min, max};
    }
    static FieldKind volume(bool stereo) { return FieldKind{Tag::Volume, OptionSource::Source, 0, 0, stereo}; }

    friend bool operator==(const FieldKind&, const FieldKind&) = default;
};

struct Field {
    std::string name;     // the column, spelled as the database spells it
    std::string caption;  // English; the engine translates it
    FieldKind kind;
    SheetTabId tab = SheetTabId::Data;
    bool read_only = false;
    bool required = false;  // the sheet is not saved while it is empty
    FieldShow show = FieldShow::Always;
    std::optional<std::string> group;  // the heading that boxes consecutive fields of a tab

    friend bool operator==(const Field&, const Field&) = default;
};

// The fixed (code, label) lists of keep_aspect, force_field and execution_mode, the last
// by table; empty for the other sources.
std::vector<std::pair<std::int64_t, std::string_view>> value_labels(OptionSource source, TableRef table);

}  // namespace nuv::catalog::sheet

#pragma once
// The external-data export's definition file "ExportDAT.txt": for songs and for clips, the
// line written for each changed element (its entries are column names, or a few special
// keys, each with the prefix written before the field's text), the filters that restrict the
// exported elements, and the text of each value in such a line; and the key and form under
// which a channel's last export time is stored. The line's bytes are Windows-1252
// (domain::encode_windows_1252).

#include "catalog/elements/element_records.hpp"
#include "catalog/extdata/external_records.hpp"
#include "config/ini_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::extdata {

// Songs are always exported before clips.
enum class ExportKind : std::uint8_t { Song, Clip };

// The words a kind fixes.
struct ExportKindWords {
    TableRef table;                   // songs, clips
    std::string_view section;         // the line definition: "Song", "Clip"
    std::string_view filter_section;  // "FilterSong", "FilterClip"
    std::string_view file_prefix;     // files "{prefix}-{id}.dat": "Song", "Clip"
    std::string_view label;           // status lines: "Canzoni", "Clip"
};
const ExportKindWords& export_kind_words(ExportKind kind);

// One entry of a line definition: the key (a column or a special key) and the prefix written
// before its text, both as the file writes them.
struct ExportEntry {
    std::string key;
    std::string prefix;

    friend bool operator==(const ExportEntry&, const ExportEntry&) = default;
};
using ExportDefinition = std::vector<ExportEntry>;

// The filters of a kind and the messages of the entries left out of them.
struct ExportFilters {
    std::vector<ExportFilter> filters;
    std::vector<std::string> messages;
};

// The folder of each media source by the text of its id, as the export meets the sources.
using SourceFolders = std::map<std::string, std::string, std::less<>>;

// The entries of the kind's first section "Song" or "Clip" (ASCII case folded), a repeated
// key (case folded) taken once, first; empty without that section.
ExportDefinition read_export_definition(const config::IniDoc& document, ExportKind kind);

// The entries "name=Column,value" of the kind's first filter section, each value converted by
// its column's kind (`now` for "now"), values of one column gathered in one filter. An entry
// without a comma, naming a column the table lacks, or whose value does not convert, gives a
// message and no filter.
ExportFilters read_export_filters(const config::IniDoc& document, ExportKind kind,
                                  std::span<const TableColumn> columns, const domain::DateTime& now);

// The line of one element (a row as rows_changed_since gives it, by lower-case column): each
// entry's prefix and its field text, nothing between them and no line end. The media file
// columns are resolved against their source's folder; RunTime and RunTimeIntro are computed
// from the marks; ValidMonths and ValidHoursWeekly1..7 are written as strings of bits. The
// special keys are dropped (prefix too) when their columns are missing; any other key writes
// its prefix even when the row lacks its column.
std::string write_export_rows(const ColumnValues& row, const ExportDefinition& definition,
                              const SourceFolders& source_folders);

// A cell in an export line: Null empty, Bool "True"/"False", numbers in decimal with a
// comma for the point, date-times "%d/%m/%Y %H:%M:%S", texts as they are.
std::string export_text(const domain::Value& value);

// The integer reading of the row's column (Value::as_i64); none when the row lacks it or it
// is Null.
std::optional<std::int64_t> row_integer(const ColumnValues& row, std::string_view column);

// `count` characters, the n-th "1" when bit first_bit + n of the number is set, else "0".
std::string bit_string(std::int64_t number, unsigned count, unsigned first_bit);

// The key of a channel's last export time in the settings: its acronym, "CMN" for "".
std::string export_time_key(std::string_view acronym);

// The stored time, "%Y-%m-%d %H:%M:%S" after trimming and nothing else; none otherwise.
std::optional<domain::DateTime> parse_export_time(std::string_view text);

}  // namespace nuv::catalog::extdata

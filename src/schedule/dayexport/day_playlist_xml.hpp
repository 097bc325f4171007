#pragma once
// The daily playlist file that the playout system plays a channel's day from
// ({shared}/Data[/{channel}]/Playlist/{year}/{yyyymmdd}.xml): one "row{n}" section per row
// written, numbered without gaps in play order, then a "General" section naming the
// application. Media rows carry their element's catalog fields, segments of programs and show
// episodes their segment's, and rows a station's alternative rules pick the alternative file's
// keys. The engine loads what the rows refer to into a `DayExportContext`; nothing here reads a
// file or the catalog, and nothing fails: a row that cannot be written is left out, and a
// media row whose element is gone is listed as missing.

#include "catalog/daily/schedule_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "config/settings_doc.hpp"
#include "domain/date.hpp"
#include "schedule/daily/daily_row.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::dayexport {

// A channel's alternative rule with the catalog row of its alternative element; none when
// that element is gone.
struct AlternativeRule {
    catalog::AlternativeRecord rule;
    std::optional<catalog::RowMap> element;
};

// A catalog row's address: the table's SQL name in lower case and the row's id.
struct TableRowId {
    std::string table;
    std::int64_t id = 0;

    friend auto operator<=>(const TableRowId&, const TableRowId&) = default;
};

// A show and the number of one of its segments.
struct ShowSegment {
    std::int64_t show = 0;
    std::int64_t segment = 0;

    friend auto operator<=>(const ShowSegment&, const ShowSegment&) = default;
};

// Everything the export reads of the catalog for one day, loaded by the engine beforehand.
struct DayExportContext {
    std::vector<AlternativeRule> alternatives;  // the channel's, in catalog order: the first that picks a row wins
    std::map<TableRowId, catalog::RowMap> element_rows;  // by each row's `element_key`
    // By (segment table, parent id): the parent's segment rows, each with "segment" and "id".
    std::map<TableRowId, std::vector<catalog::RowMap>> segment_rows;
    std::map<std::int64_t, catalog::RowMap> show_rows;          // by show id
    std::map<ShowSegment, std::int64_t> show_segment_automations;  // automation id of a show's segment
};

// A media row whose element the catalog no longer has: what the engine logs of it.
struct MissingElement {
    std::string table;         // the element key's table
    std::int64_t run_time = 0;  // the row's start, milliseconds
    std::int64_t id = 0;
    std::string title;          // as the day shows it

    friend bool operator==(const MissingElement&, const MissingElement&) = default;
};

struct DayExportXml {
    config::SettingsDoc document;
    std::vector<MissingElement> missing;  // in row order
    std::size_t rows_counted = 0;  // rows the export tried to write
    std::size_t rows_written = 0;  // "row{n}" sections in the document
};

// Where a row's element is found: its table (lower case) and id and, for programs and show
// episodes, the table of their segments.
struct ElementKey {
    std::string table;
    std::int64_t id = 0;
    std::optional<std::string> segment_table;

    friend bool operator==(const ElementKey&, const ElementKey&) = default;
};

// The document of a day's rows in play order. `prefix` is the catalog's table prefix (lower
// case); `begin_time` the day's begin in milliseconds, or 0 to take it from a STOPSET note
// that opens the day; `date` the exported day. The caller's rows are not changed.
DayExportXml playlist_xml(std::string_view prefix, std::span<const catalog::DailyRow> rows, const DayExportContext& context,
                          std::int64_t begin_time, const domain::Date& date);

// Where the row's element is found; none for errored rows, notes, parametric rows and rows
// without an element id.
std::optional<ElementKey> element_key(const catalog::DailyRow& row, std::string_view prefix);

}  // namespace nuv::schedule::dayexport

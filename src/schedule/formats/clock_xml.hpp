#pragma once
// The clock file that the playout system reads ({shared}/Data[/{channel}]/Clocks/{name}.xml):
// a "Header" section with the clock's head and one "row{n}" section per clock row that can be
// written, n being the row's place in the clock from 1. A row whose element is gone from the
// catalog is left out, leaving a gap in the numbering, and listed so that the engine can say
// so. Nothing here fails.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "config/settings_doc.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::exports {

// A clock row with the catalog row of its element, when the catalog has it (else nullptr).
struct ClockXmlRow {
    const catalog::ClockElementRecord* element = nullptr;
    const catalog::RowMap* row = nullptr;
};

// A row of a playout file left out because its element is not in the catalog (the clock's
// and the manual playlist's files list them alike).
struct MissingExportRow {
    std::string table;
    std::int64_t id_element = 0;
    std::string title;  // the element's title or name, as the row or its catalog row has it

    friend bool operator==(const MissingExportRow&, const MissingExportRow&) = default;
};

struct ClockXml {
    config::SettingsDoc document;
    std::vector<MissingExportRow> missing;
    std::size_t row_count = 0;  // the rows given, written or not
};

// The document of the clock's head and rows (in clock order). The automation channel is
// written with the automation id, when the head has one.
ClockXml clock_xml(const catalog::ClockRecord& head, std::string_view automation_channel,
                   std::span<const ClockXmlRow> rows);

// The rows of a stored clock paired with their referenced rows (by the element's table in ASCII
// lower case and its id). The pairs point into `clock`.
std::vector<ClockXmlRow> clock_xml_rows(const catalog::ClockRead& clock);
// The same for rows already paired, as an open clock holds them.
std::vector<ClockXmlRow> clock_xml_rows(std::span<const catalog::ClockElementRow> elements);

}  // namespace nuv::schedule::exports

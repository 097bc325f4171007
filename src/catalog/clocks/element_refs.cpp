/*
 * Decides which clock elements point at a catalog row, collects their ids per table, and shapes
 * the rows read for them. names_row is the one filter behind referenced_ids, so both readers
 * differ only there.
 */
#include "catalog/clocks/element_refs.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"

#include <array>
#include <unordered_map>

namespace nuv::catalog::clocks {

bool names_row(const ClockElementRecord& element, RowsFor reader) {
    const TableClass kind = element_table_class(element.table_element);
    // An id of -3 on a table element is skipped here, while the editor's test below lets it
    // through.
    if (reader == RowsFor::Export) return element.id_element > 0 && kind == TableClass::Element;
    return element.id_element != 0 && !element.table_element.empty() && kind != TableClass::Note &&
           !is_blocks_table(element.table_element);
}

std::map<std::string, std::vector<std::int64_t>> referenced_ids(std::span<const ClockElementRecord> elements,
                                                                RowsFor reader) {
    std::map<std::string, std::vector<std::int64_t>> ids;
    for (const ClockElementRecord& element : elements)
        if (names_row(element, reader)) ids[element.table_element.sql_name()].push_back(element.id_element);
    return ids;
}

RowMap segment_in_program(const RowMap& segment, RowMap program) {
    static constexpr std::array<std::string_view, 14> kSegmentKeys = {
        "id",     "duration", "filename", "fileaudio", "radiofileaudio", "image",  "intro",
        "markin", "markout",  "outtro",   "segment",   "title",          "volume", "executionmode"};
    // Overwrites even where the segment lacks the key, so the program's own marks or files never
    // show as the segment's.
    for (std::string_view key : kSegmentKeys) program.insert_or_assign(std::string(key), row_text(segment, key));
    return program;
}

std::vector<RowMap> rows_in_asked_order(std::vector<RowMap> rows, std::span<const std::int64_t> ids) {
    std::unordered_map<std::int64_t, std::size_t> by_id;
    // Later rows replace the index of earlier ones with the same id.
    for (std::size_t i = 0; i < rows.size(); ++i) by_id.insert_or_assign(row_int(rows[i], "id"), i);
    std::vector<RowMap> asked;
    asked.reserve(ids.size());
    for (std::int64_t id : ids)
        if (const auto found = by_id.find(id); found != by_id.end()) asked.push_back(rows[found->second]);
    // Rows are copied, not moved out, because a repeated id needs its row again.
    return asked;
}

}  // namespace nuv::catalog::clocks

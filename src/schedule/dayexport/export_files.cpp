/*
 * Collects song and filter ids from a day's rows and turns named line lists into single texts, in
 * input order and without changing the input.
 */
#include "schedule/dayexport/export_files.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"

namespace nuv::schedule {

std::vector<std::int64_t> song_ids_of_rows(std::span<const catalog::DailyRow> rows) {
    std::vector<std::int64_t> ids;
    for (const catalog::DailyRow& row : rows) {
        // The table alone decides: errored songs and songs with an element id of 0 are taken too.
        if (row.table_element.is("songs"))
            ids.push_back(row.id_element);
    }
    return ids;
}

std::vector<std::int64_t> filter_ids_of_rows(std::span<const catalog::DailyRow> rows) {
    std::vector<std::int64_t> ids;
    for (const catalog::DailyRow& row : rows) {
        if (row.id_filter != 0) ids.push_back(row.id_filter);
    }
    return ids;
}

// The result has one pair per entry, in the same order. Lines "a" and "b" become "a", CR LF, "b";
// an entry without lines keeps its name with an empty text.
std::vector<std::pair<std::string, std::string>> join_log_lines(std::span<const NamedLines> entries) {
    std::vector<std::pair<std::string, std::string>> joined;
    joined.reserve(entries.size());
    for (const NamedLines& entry : entries) {
        std::string text;
        for (std::size_t i = 0; i < entry.lines.size(); ++i) {
            if (i > 0) text += "\r\n";
            text += entry.lines[i];
        }
        joined.emplace_back(entry.name, std::move(text));
    }
    return joined;
}

}  // namespace nuv::schedule

#pragma once
// Small builders for the composition suites: catalog rows of an element, stored rows as the
// editor hands them to the model, and readings of a composition's rows.

#include "schedule/composition/composition_model.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::schedule::composition_test {

using catalog::RowMap;
using editing::RowId;

constexpr std::int64_t kSecond = 1000;

// A catalog row with the marks that decide an element's length.
inline RowMap element_catalog_row(std::int64_t id, std::int64_t duration, std::int64_t markin = 0,
                                  std::int64_t markout = 0) {
    return RowMap{{"id", std::to_string(id)},
                  {"title", "Volare"},
                  {"duration", std::to_string(duration)},
                  {"markin", std::to_string(markin)},
                  {"markout", std::to_string(markout)}};
}

// A stored element row of the songs table with its catalog row.
inline CompositionRow stored_song(std::int64_t id, std::int64_t length, std::int64_t chain = 0) {
    CompositionRow row;
    row.table_element = "zn_songs";
    row.command = "File";
    row.id_element = id;
    row.duration = length;
    row.row = element_catalog_row(id, length);
    row.chain = chain;
    return row;
}

// A stored command row.
inline CompositionRow stored_command(std::string command, std::uint8_t mode, std::int64_t duration = 0,
                                     std::int64_t chain = 0) {
    CompositionRow row;
    row.command = std::move(command);
    row.mode = mode;
    row.duration = duration;
    row.chain = chain;
    return row;
}

inline CompositionRows composition_of(std::vector<CompositionRow> stored) {
    CompositionRows composition;
    composition::load_rows(composition, std::move(stored));
    return composition;
}

inline std::vector<std::int64_t> chains_of(const CompositionRows& composition) {
    std::vector<std::int64_t> chains;
    for (const CompositionRow& row : composition.rows.rows()) chains.push_back(row.chain);
    return chains;
}

inline std::vector<std::string> commands_of(const CompositionRows& composition) {
    std::vector<std::string> commands;
    for (const CompositionRow& row : composition.rows.rows()) commands.push_back(row.command);
    return commands;
}

inline std::vector<RowId> row_ids_of(const CompositionRows& composition) {
    std::vector<RowId> ids;
    for (const CompositionRow& row : composition.rows.rows()) ids.push_back(row.row_id);
    return ids;
}

}  // namespace nuv::schedule::composition_test

/*
 * Decides whether a row belongs to a day export by its table, title and category. A definition is
 * first prepared into a table list and folded patterns, and rows are then tested against that, so
 * many rows can share one preparation. All the conditions present must hold.
 */
#include "schedule/dayexport/day_export_selection.hpp"

#include "domain/text.hpp"
#include "schedule/dayexport/sql_like.hpp"

#include <algorithm>

namespace nuv::schedule {

// The prefix is joined with an underscore, so "one" gives "one_songs", "one_clips" and so on.
std::vector<std::string> dayexport::default_alternative_tables(std::string_view prefix) {
    std::vector<std::string> tables;
    for (const std::string_view name : {"songs", "clips", "voiceover", "commercials", "announces"}) {
        tables.push_back(std::string(prefix) + "_" + std::string(name));
    }
    return tables;
}

std::vector<std::string> dayexport_table_list(const DayExportSelection& definition, std::string_view channel) {
    // The channel matters only here: names in a written list are taken without a prefix.
    if (definition.table_list.empty()) return dayexport::default_alternative_tables(channel);
    std::vector<std::string> tables;
    for (const std::string_view piece : domain::split_all(definition.table_list, ',')) {
        tables.emplace_back(domain::trim_white_space(piece));
    }
    return tables;
}

PreparedSelection prepare_selection(const DayExportSelection& definition, std::string_view channel) {
    // A pattern left as nullopt sets no condition, which is how an empty pattern lets every title
    // or category through.
    PreparedSelection prepared{dayexport_table_list(definition, channel), std::nullopt, std::nullopt};
    if (!definition.title_pattern.empty()) prepared.title_pattern = dayexport::like_folded(definition.title_pattern);
    if (!definition.category_pattern.empty())
        prepared.category_pattern = dayexport::like_folded(definition.category_pattern);
    return prepared;
}

bool prepared_row_selected(const PreparedSelection& selection, std::string_view table, std::u32string_view title,
                           std::u32string_view category) {
    // Table names must match exactly, case included. Title and category must already be folded
    // with like_folded, as the patterns are.
    if (std::find(selection.tables.begin(), selection.tables.end(), table) == selection.tables.end()) return false;
    if (selection.title_pattern && !dayexport::sql_like(title, *selection.title_pattern)) return false;
    return !selection.category_pattern || dayexport::sql_like(category, *selection.category_pattern);
}

bool dayexport_row_selected(const DayExportSelection& definition, std::string_view table, std::string_view title,
                            std::string_view category, std::string_view channel) {
    // Prepares the definition anew on each call; for many rows, prepare once and call
    // prepared_row_selected.
    return prepared_row_selected(prepare_selection(definition, channel), table, dayexport::like_folded(title),
                                 dayexport::like_folded(category));
}

}  // namespace nuv::schedule

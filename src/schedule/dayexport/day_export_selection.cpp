#include "schedule/dayexport/day_export_selection.hpp"

#include "domain/text.hpp"
#include "schedule/dayexport/sql_like.hpp"

#include <algorithm>

namespace nuv::schedule {

std::vector<std::string> dayexport::default_alternative_tables(std::string_view prefix) {
    std::vector<std::string> tables;
    for (const std::string_view name : {"songs", "clips", "voiceover", "commercials", "announces"}) {
        tables.push_back(std::string(prefix) + "_" + std::string(name));
    }
    return tables;
}

std::vector<std::string> dayexport_table_list(const DayExportSelection& definition, std::string_view channel) {
    if (definition.table_list.empty()) return dayexport::default_alternative_tables(channel);
    std::vector<std::string> tables;
    for (const std::string_view piece : domain::split_all(definition.table_list, ',')) {
        tables.emplace_back(domain::trim_white_space(piece));
    }
    return tables;
}

bool dayexport_row_selected(const DayExportSelection& definition, std::string_view table, std::string_view title,
                            std::string_view category, std::string_view channel) {
    const std::vector<std::string> tables = dayexport_table_list(definition, channel);
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) return false;
    if (!definition.title_pattern.empty() && !dayexport::sql_like_ignore_case(title, definition.title_pattern)) {
        return false;
    }
    if (!definition.category_pattern.empty()) return dayexport::sql_like_ignore_case(category, definition.category_pattern);
    return true;
}

}  // namespace nuv::schedule

#pragma once
// Which rows of a day an export definition of the day export takes (the alternative files a
// station sends instead of some songs or spots): by table, then by title and category
// patterns.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

// The settings of an export definition that choose rows; the texts stay the caller's.
struct DayExportSelection {
    std::string_view table_list;        // tables separated by ","; empty for the defaults
    std::string_view title_pattern;     // a LIKE pattern; empty for any title
    std::string_view category_pattern;  // a LIKE pattern; empty for any category
};

// The definition's tables: its list split at every "," with each piece trimmed of white
// space (empty pieces stay, so a trailing comma gives an empty last table); an empty list
// means the five default tables of the channel.
std::vector<std::string> dayexport_table_list(const DayExportSelection& definition, std::string_view channel);

// Whether the definition takes the row: its table equals one of the tables byte for byte,
// and its title and category match the patterns that are set (dayexport::sql_like_ignore_case).
bool dayexport_row_selected(const DayExportSelection& definition, std::string_view table, std::string_view title,
                            std::string_view category, std::string_view channel);

// A definition made ready to test many rows: its tables and its patterns folded
// (dayexport::like_folded) once; a pattern that is not set is none.
struct PreparedSelection {
    std::vector<std::string> tables;
    std::optional<std::u32string> title_pattern;
    std::optional<std::u32string> category_pattern;
};

PreparedSelection prepare_selection(const DayExportSelection& definition, std::string_view channel);

// dayexport_row_selected with the row's title and category given folded.
bool prepared_row_selected(const PreparedSelection& selection, std::string_view table, std::u32string_view title,
                           std::u32string_view category);

namespace dayexport {

// The tables alternative files apply to by default: the prefix (a channel's acronym) joined
// by "_" to songs, clips, voiceover, commercials and announces, in this order.
std::vector<std::string> default_alternative_tables(std::string_view prefix);

}  // namespace dayexport
}  // namespace nuv::schedule

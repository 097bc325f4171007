#include "schedule/dayexport/text_exports.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "schedule/formats/fixed_width_text.hpp"
#include "schedule/notes/note_fields.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace nuv::schedule::dayexport {

namespace text_exports {
namespace {

bool is_song_row(const catalog::DailyRow& row) {
    return row.table_element.is("songs");
}

// The row's own file name, else its element's.
std::string file_of(const catalog::DailyRow& row, const std::string& own, std::string_view column) {
    if (!own.empty() || !row.element) return own;
    return catalog::row_text(*row.element, column);
}

// The length in whole seconds, a half going to the even neighbour as the external system
// expects: 90.5 s is 90, 91.5 s is 92.
std::int64_t seconds_half_even(std::int64_t ms) {
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(ms) / 1000.0));
}

std::optional<std::string> aux_line(const catalog::DailyRow& row) {
    const std::string upper = domain::ascii_upper(row.note);
    std::string_view kind;
    if (upper.starts_with("CLOCKEVENTS")) {
        kind = "CLOCKEVENTS";
    } else if (upper.starts_with("BREAK")) {
        kind = "BREAK";
    } else {
        return std::nullopt;
    }
    const std::string text = notes::resolve_note_times(row.note, row.clock_begin_hour);
    // The time field: the eight bytes after the kind and its blank.
    std::string_view time;
    if (!catalog::byte_piece(text, kind.size() + 1, 8, time)) return std::nullopt;
    // The note editor writes plain ASCII digits there; a field that holds anything else (a
    // multi-byte character where an hour digit belongs) is no time, and the row is left out
    // rather than written with a broken character.
    std::string_view hours;
    if (!catalog::byte_piece(time, 0, 2, hours)) return std::nullopt;
    std::string_view minutes;
    if (!catalog::byte_piece(time, 3, 2, minutes)) minutes = {};
    return fmt::format("C{}{}:{} {} {:04}", hours, minutes, fixed_width_text(std::string(kind), 16),
                       fixed_width_text(fmt::format("{} {}", kind, time), 26), seconds_half_even(row.duration));
}

}  // namespace
}  // namespace text_exports

// The day's date does not show: a listing line carries its row's time of day only.
TextListing text_listing(std::span<const catalog::DailyRow> rows, const domain::Date& /*date*/, const SongReader& songs,
                         const FilterNameReader& filter_names) {
    std::vector<const catalog::DailyRow*> song_rows;
    for (const catalog::DailyRow& row : rows) {
        if (text_exports::is_song_row(row)) song_rows.push_back(&row);
    }
    std::stable_sort(song_rows.begin(), song_rows.end(),
                     [](const catalog::DailyRow* left, const catalog::DailyRow* right) { return left->run_time < right->run_time; });
    TextListing listing;
    for (const catalog::DailyRow* row : song_rows) {
        const std::optional<SongFields> song = songs(row->id_element);
        if (!song) {
            listing.codes.emplace_back();
            listing.details.emplace_back("NOT FOUND");
            continue;
        }
        listing.codes.push_back(song->code);
        std::string detail = fmt::format("{} | CODE: {} | {} - {}", catalog::time_of_day_hhmmss(row->run_time), song->code,
                                         song->artist, song->title);
        if (row->id_filter != 0) detail += " | Filter: " + filter_names(row->id_filter);
        listing.details.push_back(std::move(detail));
    }
    return listing;
}

std::vector<std::string> missing_files_report(std::span<const catalog::DailyRow> rows, const domain::Date& date,
                                              bool file_name_only, const PathResolver& resolve,
                                              const FileTest& exists) {
    const std::string rule(31, '=');
    std::vector<std::string> lines{rule, fmt::format("   MISSING FILE  {:04}-{:02}-{:02}", date.year, date.month, date.day),
                                   rule};
    for (const catalog::DailyRow& row : rows) {
        // A note has no media (checked first: the answer is the same, without asking the disk).
        if (catalog::element_table_class(row.table_element) == catalog::TableClass::Note) continue;
        const std::string file = text_exports::file_of(row, row.filename, "filename");
        const std::string audio = text_exports::file_of(row, row.fileaudio, "fileaudio");
        // Rows whose media are no files (a source of streams or devices) have nothing to miss.
        if (!resolve(row, "")) continue;
        std::optional<std::string> missing;
        const auto check = [&](const std::string& name) {
            std::string path = resolve(row, name).value_or(std::string());
            if (!exists(path)) missing = std::move(path);
        };
        if (!file.empty()) check(file);
        if (!file_name_only && !audio.empty()) check(audio);
        if (!missing && !file.empty()) continue;
        lines.push_back(fmt::format("{}  {} [{}]", catalog::time_of_day_hhmmss(row.run_time), daily_row_title(row),
                                    missing.value_or(std::string())));
    }
    return lines;
}

std::vector<std::string> aux_export(std::span<const catalog::DailyRow> rows) {
    std::vector<std::string> lines;
    for (const catalog::DailyRow& row : rows) {
        if (row.errors || row.table_element.text() != "NOTE") continue;
        if (std::optional<std::string> line = text_exports::aux_line(row)) lines.push_back(std::move(*line));
    }
    return lines;
}

}  // namespace nuv::schedule::dayexport

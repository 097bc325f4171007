#include "schedule/plimport/typed_lines.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "schedule/formats/element_lookup_cache.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::plimport {
namespace typed_lines {
namespace {

// The longest title an UNSC line gives its missing note.
constexpr std::size_t unscheduled_title_length = 99;

// One SONG, UNSC or CLIP line with the clock hour in force when it was read.
struct TypedLine {
    std::string line_type;  // "SONG", "UNSC" or "CLIP"
    std::string code;
    std::string title;
    std::string extra;           // the fourth field; never for UNSC
    std::int64_t clock = 0;      // ms from the start of the day
    std::uint64_t position = 0;  // 1-based within its hour; songs (SONG and UNSC) and clips apart
};

// The lines of one kind by their hour and position.
using LinesByPlace = std::map<std::pair<std::int64_t, std::uint64_t>, TypedLine>;

// What the reading of the text gives: the lines of each kind and the codes to look up.
struct TypedText {
    LinesByPlace songs;
    LinesByPlace clips;
    ElementKeyLists song_keys;
    ElementKeyLists clip_keys;
    std::uint64_t lines_read = 0;
};

std::string field_trimmed_at_end(const std::vector<std::string_view>& fields, std::size_t index) {
    return index < fields.size() ? std::string(domain::trim_white_space_end(fields[index])) : std::string();
}

// The hour a CLOCK line sets ("HH:MM" at the start of its second field), or none.
std::optional<std::int64_t> clock_line_time(const std::vector<std::string_view>& fields) {
    const std::string time = field_trimmed_at_end(fields, 1);
    if (!is_hour_minute_at(time, 0)) return std::nullopt;
    // Two characters read at most 99: the product stays far inside the range.
    return leading_integer(vb_mid_len(time, 0, 2)) * 3'600'000 + leading_integer(vb_mid_len(time, 3, 2)) * 60'000;
}

catalog::CatalogResult<TypedText> read_text(std::string_view text, std::size_t max_lines) {
    TypedText read;
    UniqueKeys keys;
    std::int64_t clock = 0;  // lines before any CLOCK line belong to midnight
    // Positions count per hour, so that an hour the file comes back to goes on where it
    // stopped instead of its lines standing behind the first ones, never placed.
    std::map<std::int64_t, std::uint64_t> song_positions;
    std::map<std::int64_t, std::uint64_t> clip_positions;
    LineCursor lines(text);
    while (const std::optional<std::string_view> line = lines.next()) {
        if (domain::trim_white_space(*line).empty()) continue;
        const std::vector<std::string_view> fields = domain::split_all(*line, '\t');
        const std::string type = domain::to_upper_unicode(fields.front());
        if (type == "CLOCK") {
            if (const auto time = clock_line_time(fields)) clock = *time;
            continue;
        }
        if (type != "SONG" && type != "UNSC" && type != "CLIP") continue;
        TypedLine typed{type, field_trimmed_at_end(fields, 1), field_trimmed_at_end(fields, 2),
                        field_trimmed_at_end(fields, 3), clock, 0};
        if (type == "UNSC") {
            const std::string_view title = fields.size() > 2 ? domain::trim_white_space(fields[2]) : std::string_view();
            typed.title = std::string(domain::trim_white_space_end(vb_mid_len(title, 0, unscheduled_title_length)));
            typed.extra.clear();
        }
        if (++read.lines_read > max_lines) return Failure{too_many_rows(max_lines)};
        if (type == "CLIP") {
            keys.push(read.clip_keys.codes, typed.code);
            typed.position = ++clip_positions[clock];
            read.clips.emplace(std::pair(clock, typed.position), std::move(typed));
        } else {
            if (type == "SONG") keys.push(read.song_keys.codes, typed.code);
            typed.position = ++song_positions[clock];
            read.songs.emplace(std::pair(clock, typed.position), std::move(typed));
        }
    }
    return read;
}

// The catalog rows of one table by their code, the first of equal codes kept; codes compare
// byte for byte, so a code the catalog matched in another case is not found. Each row is held
// once, however many placeholders it fills.
using RecordsByCode = std::map<std::string, SharedRow, std::less<>>;

catalog::CatalogResult<RecordsByCode> records_by_code(const PlaylistElementLookup& lookup, std::string_view table,
                                                      const ElementKeyLists& keys) {
    RecordsByCode records;
    if (keys.codes.empty()) return records;
    std::vector<catalog::RowMap> found = NUV_TRY(lookup.find_by_keys(table, keys, true));
    for (catalog::RowMap& record : found) {
        std::string code = catalog::row_text(record, "code");
        if (!records.contains(code)) records.emplace(std::move(code), std::make_shared<const catalog::RowMap>(std::move(record)));
    }
    return records;
}

enum class Placeholder { None, Song, Clip };

Placeholder placeholder_of(const catalog::DailyRow& row) {
    if (!domain::to_upper_unicode(row.table_element.text()).starts_with("NOTE")) return Placeholder::None;
    const std::string note = domain::to_upper_unicode(row.note);
    if (note == "*EXTERNAL SONG*") return Placeholder::Song;
    if (note == "*EXTERNAL CLIP*") return Placeholder::Clip;
    return Placeholder::None;
}

// The placeholder becomes the element; it keeps its place in the day: its identity, clock
// hour, times and flags. Its note goes, and with it the mark of a row nothing was placed in.
void fill_placeholder(catalog::DailyRow& row, std::string_view table, const SharedRow& record) {
    catalog::DailyRow filled = element_info_from_row(table, record);
    filled.key = std::move(row.key);
    filled.row_id = row.row_id;
    filled.id = row.id;
    filled.clock_begin_hour = row.clock_begin_hour;
    filled.position = row.position;
    filled.run_time = row.run_time;
    filled.run_time_end = row.run_time_end;
    filled.on_air_mark_in = row.on_air_mark_in;
    filled.on_air_mark_out = row.on_air_mark_out;
    filled.on_air_duration = row.on_air_duration;
    filled.adjustable = row.adjustable;
    filled.suspended = row.suspended;
    filled.chain = row.chain;
    filled.modified_by_user = row.modified_by_user;
    filled.ignored_unimportant_rules = row.ignored_unimportant_rules;
    filled.late = row.late;
    row = std::move(filled);
}

// The placeholder stays a note (and a placeholder) and says what did not come.
void mark_missing(catalog::DailyRow& row, const TypedLine& line, std::string_view missing_label) {
    row.title = fmt::format("{} {} : {}{}", row.note, missing_label, line.title,
                            line.extra.empty() ? std::string() : fmt::format(" - {}", line.extra));
}

}  // namespace

}  // namespace typed_lines

catalog::CatalogResult<PlaylistImportReport> read_typed_lines(std::string_view text,
                                                              const PlaylistImportTables& tables,
                                                              const PlaylistElementLookup& lookup,
                                                              std::span<catalog::DailyRow> rows, std::size_t max_rows) {
    using namespace typed_lines;
    PlaylistImportReport report;
    if (rows.empty()) return report;
    const TypedText read = NUV_TRY(read_text(text, max_rows));
    report.rows_read = read.lines_read;
    if (read.song_keys.codes.empty() && read.clip_keys.codes.empty()) return report;
    // Both lookups come before any row changes: a failure leaves the day as it was given.
    const RecordsByCode songs = NUV_TRY(records_by_code(lookup, tables.songs_table, read.song_keys));
    const RecordsByCode clips = NUV_TRY(records_by_code(lookup, tables.clips_table, read.clip_keys));

    std::int64_t clock = -1;
    std::uint64_t song_count = 0;
    std::uint64_t clip_count = 0;
    for (catalog::DailyRow& row : rows) {
        const Placeholder kind = placeholder_of(row);
        if (kind == Placeholder::None) continue;
        if (row.clock_begin_hour != clock) {
            clock = row.clock_begin_hour;
            song_count = 0;
            clip_count = 0;
        }
        const bool song = kind == Placeholder::Song;
        const std::uint64_t count = song ? ++song_count : ++clip_count;
        if ((song ? read.song_keys : read.clip_keys).codes.empty()) continue;
        const LinesByPlace& lines = song ? read.songs : read.clips;
        const auto line = lines.find(std::pair(clock, count));
        if (line == lines.end()) continue;
        report.changed = true;
        const RecordsByCode& records = song ? songs : clips;
        const auto record = line->second.line_type == "UNSC" ? records.end() : records.find(line->second.code);
        if (record == records.end()) {
            mark_missing(row, line->second, tables.missing_label);
            continue;
        }
        fill_placeholder(row, song ? tables.songs_table : tables.clips_table, record->second);
        ++report.rows_imported;
    }
    return report;
}

}  // namespace nuv::schedule::plimport

#include "schedule/plimport/marker_rows.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/formats/import_mode.hpp"
#include "schedule/notes/note_fields.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace nuv::schedule::plimport {
namespace marker_rows {

using catalog::DailyRow;

constexpr std::string_view kImportModeNote = "#IMPORT MODE";
constexpr std::string_view kTimeSignalNote = "TIMESIGNAL";
constexpr std::string_view kJingle = "JINGLE";
constexpr std::string_view kRealMode = "REALN1";

bool starts_with_upper(std::string_view text, std::string_view prefix) {
    return domain::to_upper_unicode(text).starts_with(prefix);
}

bool is_clip(const DailyRow& row, const PlaylistImportTables& tables) {
    return domain::equals_ascii_ci(row.table_element, tables.clips_table);
}

bool is_song(const DailyRow& row, const PlaylistImportTables& tables) {
    return domain::equals_ascii_ci(row.table_element, tables.songs_table);
}

bool is_note(const DailyRow& row) {
    return catalog::element_table_class(row.table_element) == catalog::TableClass::Note;
}

bool is_mode_note(const DailyRow& row) { return is_note(row) && row.note == kImportModeNote; }

// A jingle just played: a clip of the category JINGLE as the day's last row.
bool last_is_jingle(const std::vector<DailyRow>& rows, const PlaylistImportTables& tables) {
    return !rows.empty() && is_clip(rows.back(), tables) && rows.back().category == kJingle;
}

// The next row of the entry's rotation: one on from the cursor, from the last back to the
// first; none when the category has no rows.
const RowMap* next_in_rotation(ElementLookupCache::Entry& entry) {
    if (entry.rows.empty()) return nullptr;
    ++entry.position;
    if (entry.position < 0 || static_cast<std::size_t>(entry.position) >= entry.rows.size()) entry.position = 0;
    return &entry.rows[static_cast<std::size_t>(entry.position)];
}

const RowMap* first_with_title(const std::vector<RowMap>& rows, std::string_view title) {
    for (const auto& row : rows) {
        const auto cell = row.find("title");
        if (domain::equals_ascii_ci(cell == row.end() ? std::string_view() : std::string_view(cell->second), title))
            return &row;
    }
    return nullptr;
}

const RowMap* first_song_with_code_and_track(const std::vector<RowMap>& rows, std::string_view code,
                                             std::uint64_t track) {
    for (const auto& row : rows) {
        if (!domain::equals_ascii_ci(catalog::row_text(row, "code"), code)) continue;
        const std::int64_t row_track = catalog::row_int(row, "track");
        if (row_track >= 0 && static_cast<std::uint64_t>(row_track) == track) return &row;
    }
    return nullptr;
}

const RowMap* first_song_with_code_track(const std::vector<RowMap>& rows, std::string_view code_track) {
    if (code_track.empty()) return nullptr;
    const std::string wanted = normalize_code_track(code_track);
    for (const auto& row : rows) {
        if (domain::equals_ascii_ci(
                fmt::format("{}-{}", catalog::row_text(row, "code"), catalog::row_int(row, "track")), wanted))
            return &row;
    }
    return nullptr;
}

// Characters 0-1 (leading white space dropped, '0' in front to two characters) and 3-4 of a
// clock line, read as HHMM: a line that is not HH:MM still gives whatever its digits say.
std::int64_t clock_begin_of(std::string_view text) {
    std::string hours(domain::trim_white_space_start(vb_mid_len(text, 0, 2)));
    if (hours.empty()) hours = "00";
    else if (vb_mid_len(hours, 1, 1).empty()) hours.insert(0, "0");
    const std::string packed = hours + std::string(vb_mid_len(text, 3, 2));
    return packed_time_to_ms(domain::saturating_trunc(leading_decimal(packed) * 100'000.0));
}

// What an element record resolves to: the table and catalog row, or nothing.
struct FoundElement {
    std::string_view table;
    std::optional<RowMap> row;
};

std::optional<RowMap> copy_of(const RowMap* row) { return row == nullptr ? std::nullopt : std::optional<RowMap>(*row); }

class Builder {
public:
    Builder(std::vector<PlaylistLine>& records, const PlaylistImportOptions& options,
            const PlaylistImportTables& tables, const PlaylistElementLookup& lookup, std::vector<DailyRow>& rows,
            ElementLookupCache& cache, const MarkerElementRows& found)
        : records_(records), options_(options), tables_(tables), lookup_(lookup), rows_(rows), cache_(cache),
          found_(found) {}

    catalog::CatalogResult<std::uint64_t> run() {
        for (std::size_t at = 0; at < records_.size(); ++at) NUV_TRY(handle(at));
        if (options_.kind == PlaylistImportKind::Temp) {
            tidy_clips();
            NUV_TRY(tidy_jingles());
        }
        return handled_;
    }

private:
    bool temp() const { return options_.kind == PlaylistImportKind::Temp; }
    bool temp_n() const { return options_.kind == PlaylistImportKind::TempN; }
    // Under the TEMP kind only REALN1 imports everything; the other modes import the songs
    // (and, for missing elements, the news) and leave the rest to the tidying.
    bool temp_filtered() const { return temp() && switches_.mode != kRealMode; }

    void append(DailyRow row) {
        rows_.push_back(std::move(row));
        ++handled_;
    }

    void set_flags(DailyRow& row) const {
        row.adjustable = switches_.adjustable;
        row.suspended = switches_.suspended;
        row.chain = switches_.chain;
    }

    catalog::CatalogResult<void> handle(std::size_t at) {
        // A copy: a "#SPK" command may lengthen the records.
        const PlaylistLine record = records_[at];
        if (record.kind == "MODE" || record.kind == "DMOD" || record.kind == "EXEC") {
            command(record, at);
        } else if (record.kind == "CLIP") {
            NUV_TRY(element(record));
        } else if (record.kind == "NOTE") {
            note(record);
        } else if (record.kind == "CLOCK BEGIN") {
            clock_ = clock_begin_of(record.text);
            std::string stopset = stopset_text(options_.stopset_from, options_.stopset_to, clock_, temp_n());
            append(import_note_row(stopset, stopset, clock_));
            switches_.adjustable = switches_.suspended = switches_.chain = false;
        } else if (record.kind == "TIME SIGNAL") {
            append(import_note_row(std::string(kTimeSignalNote), std::string(kTimeSignalNote), clock_));
        }
        return {};
    }

    void command(const PlaylistLine& record, std::size_t at) {
        parse_import_mode(switches_, record.kind, record.text);
        if (!temp()) return;
        if (starts_with_upper(record.text, kImportModeNote)) {
            // Marks where the mode changes for the tidying, which takes the row out again.
            append(import_note_row(std::string(kImportModeNote), switches_.mode, clock_));
        } else if (starts_with_upper(record.text, "#SPK")) {
            if (switches_.mode == kRealMode || last_is_jingle(rows_, tables_)) return;
            PlaylistLine clip = record;
            clip.kind = "CLIP";
            clip.word = "CLIP";
            records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(clip));
        }
    }

    catalog::CatalogResult<FoundElement> find(const PlaylistLine& record) {
        const std::string_view songs = tables_.songs_table;
        const std::string_view clips = tables_.clips_table;
        if (!record.code.empty()) {
            auto song = temp_n() ? copy_of(first_song_with_code_and_track(found_.songs, record.code, record.track))
                                 : find_row_by_code(found_.songs, record.code);
            if (song) return FoundElement{songs, std::move(song)};
            return FoundElement{clips, find_row_by_code(found_.clips, record.code)};
        }
        if (record.word == "CLIP") {
            if (temp_n()) return FoundElement{clips, copy_of(first_with_title(found_.clips, record.text))};
            const std::size_t place = NUV_TRY(category_entry(cache_, lookup_, clips, clips, record.category));
            if (last_is_jingle(rows_, tables_)) return FoundElement{clips, std::nullopt};
            return FoundElement{clips, copy_of(next_in_rotation(cache_.entries[place]))};
        }
        if (record.word == "SONG") {
            if (temp_n()) return FoundElement{songs, copy_of(first_with_title(found_.songs, record.text))};
            if (temp())
                return FoundElement{songs, copy_of(first_song_with_code_track(found_.songs, record.code_track))};
            const std::size_t place = NUV_TRY(category_entry(cache_, lookup_, songs, clips, record.category));
            return FoundElement{songs, copy_of(next_in_rotation(cache_.entries[place]))};
        }
        if (record.word == "NEWS" && temp())
            return FoundElement{clips, copy_of(first_with_title(found_.clips_by_title, record.text))};
        return FoundElement{};
    }

    catalog::CatalogResult<void> element(const PlaylistLine& record) {
        FoundElement found = NUV_TRY(find(record));
        if (found.row) {
            DailyRow row = element_info_from_row(found.table, std::move(*found.row));
            row.clock_begin_hour = clock_;
            set_flags(row);
            append(std::move(row));
            return {};
        }
        std::string text = fmt::format("{} - {}", record.code, record.text);
        const bool temp_song = temp() && record.word == "SONG";
        if (temp_song && !record.title.empty()) text += fmt::format(" [{}]", record.title);
        DailyRow row = import_note_row(text, text, clock_);
        if (temp_song) row.category = record.category;
        set_flags(row);
        if (temp_filtered() && record.word != "SONG" && record.word != "NEWS") {
            ++handled_;
            return {};
        }
        append(std::move(row));
        return {};
    }

    void note(const PlaylistLine& record) {
        std::string text = record.text;
        const bool temp_song = temp() && record.word == "SONG";
        if (temp_song && !record.title.empty()) text += fmt::format(" [{}]", record.title);
        DailyRow row = import_note_row(text, text, clock_);
        if (temp_song) row.category = record.category;
        if (temp_filtered() && record.word != "SONG") {
            ++handled_;
            return;
        }
        append(std::move(row));
    }

    // A clip followed, across notes, by more clips keeps only itself; a clip that a time
    // signal follows goes. Nothing is tidied where the mode is REALN1.
    void tidy_clips() {
        std::string mode;
        std::size_t at = 0;
        while (at < rows_.size()) {
            if (is_mode_note(rows_[at])) mode = rows_[at].title;
            if (!is_clip(rows_[at], tables_) || mode == kRealMode) {
                ++at;
                continue;
            }
            bool clip_removed = false;
            std::size_t next = at + 1;
            while (next < rows_.size() && mode != kRealMode) {
                const DailyRow& row = rows_[next];
                if (is_clip(row, tables_)) {
                    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(next));
                } else if (is_note(row)) {
                    if (row.note == kTimeSignalNote) {
                        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
                        clip_removed = true;
                        break;
                    }
                    if (is_mode_note(row)) mode = row.title;
                    ++next;
                } else {
                    break;
                }
            }
            if (!clip_removed) ++at;
        }
    }

    // Two songs with only notes between them get a jingle before the second; the
    // "#IMPORT MODE" rows are taken out on the way.
    catalog::CatalogResult<void> tidy_jingles() {
        std::string mode;
        std::size_t at = 0;
        while (at < rows_.size()) {
            if (is_mode_note(rows_[at])) {
                mode = rows_[at].title;
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
                continue;
            }
            if (is_song(rows_[at], tables_)) {
                std::size_t next = at + 1;
                while (next < rows_.size() && is_note(rows_[next])) {
                    if (is_mode_note(rows_[next])) mode = rows_[next].title;
                    ++next;
                }
                if (next < rows_.size() && is_song(rows_[next], tables_) && mode != kRealMode)
                    NUV_TRY(insert_jingle(next));
            }
            ++at;
        }
        return {};
    }

    catalog::CatalogResult<void> insert_jingle(std::size_t before) {
        const std::size_t place =
            NUV_TRY(category_entry(cache_, lookup_, tables_.clips_table, tables_.clips_table, kJingle));
        const RowMap* jingle = next_in_rotation(cache_.entries[place]);
        if (jingle == nullptr) return {};
        DailyRow row = element_info_from_row(tables_.clips_table, *jingle);
        const DailyRow& song = rows_[before];
        row.clock_begin_hour = song.clock_begin_hour;
        row.suspended = song.suspended;
        row.chain = song.chain;
        row.adjustable = switches_.adjustable;
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(before), std::move(row));
        return {};
    }

    std::vector<PlaylistLine>& records_;
    const PlaylistImportOptions& options_;
    const PlaylistImportTables& tables_;
    const PlaylistElementLookup& lookup_;
    std::vector<DailyRow>& rows_;
    ElementLookupCache& cache_;
    const MarkerElementRows& found_;
    ImportModeSwitches switches_;
    std::int64_t clock_ = 0;
    std::uint64_t handled_ = 0;
};

}  // namespace marker_rows

catalog::DailyRow import_note_row(std::string note, std::string title, std::int64_t clock) {
    catalog::DailyRow row;
    row.table_element = "NOTE";
    row.note = std::move(note);
    row.title = std::move(title);
    row.clock_begin_hour = clock;
    return row;
}

catalog::CatalogResult<std::size_t> category_entry(ElementLookupCache& cache, const PlaylistElementLookup& lookup,
                                                   std::string_view first_table, std::string_view second_table,
                                                   std::string_view category) {
    // The cache's lookup cannot fail; a failure is kept here and answered once the cache
    // has made its entry (which this import will not use again).
    std::optional<catalog::CatalogError> failure;
    const ElementRowsLookup rows_of = [&](std::string_view table, std::string_view wanted) -> std::vector<RowMap> {
        if (!lookup.rows_in_category) return {};
        auto rows = lookup.rows_in_category(table, domain::to_upper_unicode(wanted));
        if (!rows) {
            failure = std::move(rows).error();
            return {};
        }
        return std::move(rows).release_value();
    };
    const std::size_t place = cached_element_lookup(cache, rows_of, first_table, second_table, category);
    if (failure) {
        // Dropped, so that a later call of the same import asks again rather than read the
        // failure as a category without rows.
        cache.entries.erase(cache.entries.begin() + static_cast<std::ptrdiff_t>(place));
        return Failure{std::move(*failure)};
    }
    return place;
}

catalog::CatalogResult<std::uint64_t> build_marker_rows(std::vector<PlaylistLine>& records,
                                                        const PlaylistImportOptions& options,
                                                        const PlaylistImportTables& tables,
                                                        const PlaylistElementLookup& lookup,
                                                        std::vector<catalog::DailyRow>& rows,
                                                        ElementLookupCache& cache, const MarkerElementRows& found) {
    // Built on a copy, so that a failed lookup leaves the day as it was given.
    std::vector<catalog::DailyRow> working = rows;
    const std::uint64_t handled =
        NUV_TRY(marker_rows::Builder(records, options, tables, lookup, working, cache, found).run());
    rows = std::move(working);
    return handled;
}

}  // namespace nuv::schedule::plimport

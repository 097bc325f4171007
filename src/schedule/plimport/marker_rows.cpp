#include "schedule/plimport/marker_rows.hpp"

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
namespace {

using catalog::DailyRow;

constexpr std::string_view kImportModeNote = "#IMPORT MODE";
constexpr std::string_view kTimeSignalNote = "TIMESIGNAL";
constexpr std::string_view kJingle = "JINGLE";
constexpr std::string_view kRealMode = "REALN1";

bool starts_with_upper(std::string_view text, std::string_view prefix) {
    return domain::to_upper_unicode(text).starts_with(prefix);
}

bool is_clip(const DailyRow& row, const PlaylistImportTables& tables) {
    return row.table_element.same_table(tables.clips_table);
}

bool is_song(const DailyRow& row, const PlaylistImportTables& tables) {
    return row.table_element.same_table(tables.songs_table);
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
SharedRow next_in_rotation(ElementLookupCache::Entry& entry) {
    if (entry.rows.empty()) return nullptr;
    ++entry.position;
    if (entry.position < 0 || static_cast<std::size_t>(entry.position) >= entry.rows.size()) entry.position = 0;
    return entry.rows[static_cast<std::size_t>(entry.position)];
}

// The row a search found, shared; none when it found nothing.
SharedRow taken(const SharedRow* found) { return found == nullptr ? nullptr : *found; }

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
    SharedRow row;
};

// The records with the clip records that "#SPK" commands stand for, each right after its
// command: one pass, where inserting each into the list would move all the records after it.
std::vector<PlaylistLine> with_spoken_clips(std::vector<PlaylistLine>& records,
                                            std::vector<std::pair<std::size_t, PlaylistLine>>& spoken) {
    std::vector<PlaylistLine> all;
    all.reserve(records.size() + spoken.size());
    auto next = spoken.begin();
    for (std::size_t at = 0; at < records.size(); ++at) {
        all.push_back(std::move(records[at]));
        for (; next != spoken.end() && next->first == at; ++next) all.push_back(std::move(next->second));
    }
    return all;
}

class Builder {
public:
    Builder(std::vector<PlaylistLine>& records, const PlaylistImportOptions& options,
            const PlaylistImportTables& tables, const PlaylistElementLookup& lookup, std::vector<DailyRow>& rows,
            ElementLookupCache& cache, const MarkerElementRows& found)
        : records_(records), options_(options), tables_(tables), lookup_(lookup), rows_(rows), cache_(cache),
          found_(found) {}

    catalog::CatalogResult<std::uint64_t> run() {
        std::vector<std::pair<std::size_t, PlaylistLine>> spoken;
        for (std::size_t at = 0; at < records_.size(); ++at) {
            NUV_TRY(handle(records_[at]));
            // A "#SPK" command's clip record is handled as the record after it.
            if (spoken_clip_) {
                PlaylistLine clip = std::move(*spoken_clip_);
                spoken_clip_.reset();
                NUV_TRY(handle(clip));
                spoken.emplace_back(at, std::move(clip));
            }
        }
        if (!spoken.empty()) records_ = with_spoken_clips(records_, spoken);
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

    catalog::CatalogResult<void> handle(const PlaylistLine& record) {
        if (record.kind == "MODE" || record.kind == "DMOD" || record.kind == "EXEC") {
            command(record);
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

    void command(const PlaylistLine& record) {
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
            spoken_clip_ = std::move(clip);
        }
    }

    catalog::CatalogResult<FoundElement> find(const PlaylistLine& record) {
        const std::string_view songs = tables_.songs_table;
        const std::string_view clips = tables_.clips_table;
        if (!record.code.empty()) {
            const SharedRow* song = temp_n() ? found_.songs.with_code_and_track(record.code, record.track)
                                             : found_.songs.with_code(record.code);
            if (song != nullptr) return FoundElement{songs, *song};
            return FoundElement{clips, taken(found_.clips.with_code(record.code))};
        }
        if (record.word == "CLIP") {
            if (temp_n()) return FoundElement{clips, taken(found_.clips.with_title(record.text))};
            const std::size_t place = NUV_TRY(category_entry(cache_, lookup_, clips, clips, record.category));
            if (last_is_jingle(rows_, tables_)) return FoundElement{clips, nullptr};
            return FoundElement{clips, next_in_rotation(cache_.entries[place])};
        }
        if (record.word == "SONG") {
            if (temp_n()) return FoundElement{songs, taken(found_.songs.with_title(record.text))};
            if (temp()) {
                if (record.code_track.empty()) return FoundElement{songs, nullptr};
                return FoundElement{songs, taken(found_.songs.with_code_track(normalize_code_track(record.code_track)))};
            }
            const std::size_t place = NUV_TRY(category_entry(cache_, lookup_, songs, clips, record.category));
            return FoundElement{songs, next_in_rotation(cache_.entries[place])};
        }
        if (record.word == "NEWS" && temp())
            return FoundElement{clips, taken(found_.clips_by_title.with_title(record.text))};
        return FoundElement{};
    }

    catalog::CatalogResult<void> element(const PlaylistLine& record) {
        FoundElement found = NUV_TRY(find(record));
        if (found.row) {
            DailyRow row = element_info_from_row(found.table, std::move(found.row));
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
    // signal follows goes. Nothing is tidied where the mode is REALN1. The rows that go are
    // marked and the day closed up once at the end: the walk then sees the day as if each
    // had gone at once (the next row not gone takes its place), without moving the rows
    // after it each time.
    void tidy_clips() {
        std::vector<bool> gone(rows_.size(), false);
        const auto kept_from = [&](std::size_t at) {
            while (at < rows_.size() && gone[at]) ++at;
            return at;
        };
        std::string mode;
        std::size_t at = kept_from(0);
        while (at < rows_.size()) {
            if (is_mode_note(rows_[at])) mode = rows_[at].title;
            if (is_clip(rows_[at], tables_) && mode != kRealMode) {
                std::size_t next = kept_from(at + 1);
                while (next < rows_.size() && mode != kRealMode) {
                    const DailyRow& row = rows_[next];
                    if (is_clip(row, tables_)) {
                        gone[next] = true;
                    } else if (is_note(row)) {
                        if (row.note == kTimeSignalNote) {
                            gone[at] = true;
                            break;
                        }
                        if (is_mode_note(row)) mode = row.title;
                    } else {
                        break;
                    }
                    next = kept_from(next + 1);
                }
            }
            at = kept_from(at + 1);
        }
        std::size_t kept = 0;
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (gone[row]) continue;
            if (kept != row) rows_[kept] = std::move(rows_[row]);
            ++kept;
        }
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    }

    // Two songs with only notes between them get a jingle before the second; the
    // "#IMPORT MODE" rows are taken out on the way. The day is written anew in one pass: each
    // jingle is made when the walk finds its place ahead and put in when the walk gets there.
    catalog::CatalogResult<void> tidy_jingles() {
        std::vector<DailyRow> tidied;
        tidied.reserve(rows_.size());
        std::vector<std::pair<std::size_t, DailyRow>> jingles;  // each with the row it goes before
        std::size_t next_jingle = 0;
        std::string mode;
        for (std::size_t at = 0; at < rows_.size(); ++at) {
            if (next_jingle < jingles.size() && jingles[next_jingle].first == at)
                tidied.push_back(std::move(jingles[next_jingle++].second));
            if (is_mode_note(rows_[at])) {
                mode = rows_[at].title;
                continue;
            }
            if (is_song(rows_[at], tables_)) {
                std::size_t next = at + 1;
                while (next < rows_.size() && is_note(rows_[next])) {
                    if (is_mode_note(rows_[next])) mode = rows_[next].title;
                    ++next;
                }
                if (next < rows_.size() && is_song(rows_[next], tables_) && mode != kRealMode) {
                    if (std::optional<DailyRow> jingle = NUV_TRY(jingle_before(rows_[next])))
                        jingles.emplace_back(next, std::move(*jingle));
                }
            }
            tidied.push_back(std::move(rows_[at]));
        }
        rows_ = std::move(tidied);
        return {};
    }

    // The next jingle of the rotation, made to go before the song; none without jingles.
    catalog::CatalogResult<std::optional<DailyRow>> jingle_before(const DailyRow& song) {
        const std::size_t place =
            NUV_TRY(category_entry(cache_, lookup_, tables_.clips_table, tables_.clips_table, kJingle));
        SharedRow jingle = next_in_rotation(cache_.entries[place]);
        if (!jingle) return std::optional<DailyRow>();
        DailyRow row = element_info_from_row(tables_.clips_table, std::move(jingle));
        row.clock_begin_hour = song.clock_begin_hour;
        row.suspended = song.suspended;
        row.chain = song.chain;
        row.adjustable = switches_.adjustable;
        return std::optional<DailyRow>(std::move(row));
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
    std::optional<PlaylistLine> spoken_clip_;  // the clip record of the "#SPK" command just handled
};

}  // namespace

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

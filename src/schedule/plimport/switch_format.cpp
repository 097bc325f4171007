#include "schedule/plimport/switch_format.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/formats/import_mode.hpp"
#include "schedule/notes/signed_hms.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace nuv::schedule::plimport {
namespace switch_format {

using domain::sat_add;
using domain::sat_mul;
using domain::saturating_trunc;

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kSecond = 1'000;
constexpr std::int64_t kDay = 86'400'000;
constexpr std::size_t kUnscheduledTextLength = 99;


std::string field(const std::vector<std::string_view>& fields, std::size_t index) {
    return index < fields.size() ? std::string(domain::trim_white_space_end(fields[index])) : std::string();
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A signed decimal integer and nothing else, saturating; none for anything else.
std::optional<std::int64_t> whole_signed_integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::int64_t digit = c - '0';
        value = sat_add(sat_mul(value, 10), negative ? -digit : digit);
    }
    return value;
}

// Two characters of a time text read as a whole number (truncating, not a number as 0).
std::int64_t pair_value(std::string_view text, std::size_t start) {
    return leading_integer(vb_mid_len(text, start, 2));
}

// The first pass: every line as a record, and the codes each table is asked for.
struct SwitchRecords {
    std::vector<PlaylistLine> records;
    ElementKeyLists song_keys;
    ElementKeyLists clip_keys;
};

SwitchRecords read_records(std::string_view text, const PlaylistImportOptions& options) {
    SwitchRecords out;
    // One working record carries over from line to line: each line sets only its own fields.
    PlaylistLine working;
    for (const std::string_view line : text_lines(text)) {
        if (domain::trim_white_space(line).empty()) continue;
        const std::vector<std::string_view> fields = domain::split_all(line, '\t');
        const std::string word = domain::to_upper_unicode(fields[0]);
        if (word == "SONG" || word == "CLIP") {
            working.word = word;
            working.code = field(fields, 1);
            working.text = field(fields, 2);
            working.title = field(fields, 3);
            working.switches.clear();
            for (std::size_t i = 4; i < fields.size(); ++i) {
                if (i > 4) working.switches += '\t';
                working.switches += fields[i];
            }
            out.records.push_back(working);
            push_unique_key((word == "SONG" ? out.song_keys : out.clip_keys).codes, working.code);
        } else if (word == "UNSC") {
            working.word = word;
            working.code = field(fields, 1);
            const std::string_view item = fields.size() > 2 ? domain::trim_white_space(fields[2]) : std::string_view();
            working.text = std::string(domain::trim_white_space_end(vb_mid_len(item, 0, kUnscheduledTextLength)));
            out.records.push_back(working);
        } else if (word == "CLOCK") {
            const std::string time = field(fields, 1);
            if (!is_hour_minute_at(time, 0)) continue;
            working.clock_begin = sat_add(sat_mul(pair_value(time, 0), kHour), sat_mul(pair_value(time, 3), kMinute));
            if (options.stopset) {
                working.word = "CLOCK";
                out.records.push_back(working);
            }
            if (options.timeset) {
                // The clock's own time, not the text of whatever line came before: carried
                // over, a song's title would make every later clock begin with a stray note.
                working.word = "TIMESET";
                PlaylistLine timeset = working;
                timeset.text.clear();
                out.records.push_back(std::move(timeset));
            }
        } else {
            working.word = std::string(domain::trim_white_space_end(word));
            working.text = field(fields, 1);
            working.title = field(fields, 2);
            out.records.push_back(working);
        }
    }
    return out;
}

// The catalog rows of one table's codes; no codes ask nothing.
catalog::CatalogResult<std::vector<RowMap>> look_up(const PlaylistElementLookup& lookup, std::string_view table,
                                                    const ElementKeyLists& keys) {
    if (keys.codes.empty()) return std::vector<RowMap>{};
    return lookup.find_by_keys(table, keys, true);
}

const RowMap* row_with_code(const std::vector<RowMap>& rows, std::string_view code) {
    for (const RowMap& row : rows) {
        const auto found = row.find("code");
        if (found != row.end() && found->second == code) return &row;
    }
    return nullptr;
}

// The second pass: one row per record, the MODE notes aside.
class RowBuilder {
public:
    RowBuilder(const PlaylistImportOptions& options, const PlaylistImportTables& tables,
               const std::vector<RowMap>& songs, const std::vector<RowMap>& clips)
        : options_(options), tables_(tables), songs_(songs), clips_(clips) {}

    void add(PlaylistLine record) {
        for (;;) {
            if (record.clock_begin != previous_clock_) clear_switches();
            previous_clock_ = record.clock_begin;
            DailyRow row;
            row.table_element = "NOTE";
            row.title = record.text;
            row.clock_begin_hour = record.clock_begin;
            if (record.word == "NOTE" || record.word == "NOTA") {
                const std::vector<std::string_view> words = domain::split_all(record.text, ' ');
                const std::string_view first = words[0];
                if (first == "MODE") {
                    if (domain::character_count(record.text) > 4) {
                        parse_import_mode(switches_, record.word,
                                          domain::trim_white_space_start(vb_mid(record.text, 4)));
                    } else {
                        clear_switches();
                    }
                    return;
                }
                if (first == "BREAK") {
                    record.word = "BREAK";
                    record.text = std::string(vb_mid(record.text, 6));
                    continue;
                }
                if (first == "EVENT") {
                    record.word = "EVENT";
                    std::string second = words.size() > 1 ? std::string(words[1]) : std::string();
                    record.title = std::exchange(record.text, std::move(second));
                    continue;
                }
                note_row(row, record, words);
            } else {
                element_or_note_row(row, record);
            }
            rows_.push_back(std::move(row));
            return;
        }
    }

    std::vector<DailyRow> take_rows() { return std::move(rows_); }

private:
    void clear_switches() {
        switches_.adjustable = false;
        switches_.suspended = false;
        switches_.chain = false;
    }

    // The suspended flag of the last row built when that row is chained: a chain keeps its
    // rows suspended together.
    std::optional<bool> inherited_suspended() const {
        if (rows_.empty() || !rows_.back().chain) return std::nullopt;
        return rows_.back().suspended;
    }

    void element_or_note_row(DailyRow& row, const PlaylistLine& record) {
        const std::string& word = record.word;
        if (word == "SONG" || word == "CLIP") {
            const bool song = word == "SONG";
            const std::string switches = domain::to_upper_unicode(record.switches);
            const std::optional<bool> inherited = inherited_suspended();
            if (const RowMap* found = row_with_code(song ? songs_ : clips_, record.code)) {
                row = element_info_from_row(song ? tables_.songs_table : tables_.clips_table, *found);
                row.clock_begin_hour = record.clock_begin;
                row.chain = switches_.chain || contains(switches, "/C:1") || contains(switches, "/C:ON");
                row.adjustable = switches_.adjustable || contains(switches, "/A:1") || contains(switches, "/A:ON");
                row.suspended = inherited ? *inherited
                                          : switches_.suspended || contains(switches, "/S:1") || contains(switches, "/S:ON");
            } else {
                row.title = fmt::format("{} : {}{}", tables_.missing_label, record.text,
                                        record.title.empty() ? std::string() : " - " + record.title);
                row.chain = switches_.chain;
                row.adjustable = switches_.adjustable;
                row.suspended = inherited.value_or(switches_.suspended);
            }
        } else if (word == "UNSC") {
            row.note = {switches_.adjustable ? '1' : '0', switches_.suspended ? '1' : '0', switches_.chain ? '1' : '0'};
        } else if (word == "CLOCK") {
            set_note(row, stopset_text(options_.stopset_from, options_.stopset_to, 0, true));
        } else if (word == "BREAK") {
            const std::string time = fill_hour_placeholder(record.text, record.clock_begin);
            if (is_hour_minute_at(time, 0))
                set_note(row, fmt::format("{} h{}{}", "BREAK", vb_mid_len(time, 0, 2), vb_mid_len(time, 3, 2)));
            row.chain = switches_.chain;
            row.duration = parse_clock_time(record.title);
            row.on_air_duration = row.duration;
        } else if (word == "EVENT") {
            if (is_hour_minute_at(record.text, 0))
                set_note(row, fmt::format("{} {}:{}:00", "CLOCKEVENTS", vb_mid_len(record.text, 0, 2),
                                          vb_mid_len(record.text, 3, 2)));
            row.chain = switches_.chain;
        } else if (word == "TIMESET") {
            if (std::optional<std::string> timeset = timeset_text(record.text, record.clock_begin))
                set_note(row, std::move(*timeset));
            row.chain = switches_.chain;
        }
    }

    // A NOTE or NOTA record other than MODE, BREAK and EVENT: its first word gives its meaning.
    void note_row(DailyRow& row, const PlaylistLine& record, const std::vector<std::string_view>& words) {
        const std::string_view first = words[0];
        if (first == "SPK:") {
            set_note(row, words.size() > 1 ? "VOICEOVER " + record.text : std::string("VOICEOVER"));
            row.duration = parse_clock_time(record.title);
            row.on_air_duration = row.duration;
            note_tail(row, record);
        } else if (first == "STOPSET") {
            std::vector<std::string> filled;
            filled.reserve(words.size());
            for (const std::string_view word : words) filled.push_back(fill_hour_placeholder(word, record.clock_begin));
            if (filled.size() > 1 && is_hour_minute_second(filled[1])) {
                const std::string& from = filled[1];
                const std::string& to = filled.size() > 2 && is_hour_minute_second(filled[2]) ? filled[2] : from;
                set_note(row, fmt::format("{} {} {} A", "STOPSET", from, to));
                row.chain = switches_.chain;
            } else {
                note_tail(row, record);
            }
        } else if (first == "TIMESET") {
            const std::string_view time = words.size() > 1 ? words[1] : std::string_view();
            if (std::optional<std::string> timeset = timeset_text(time, record.clock_begin))
                set_note(row, std::move(*timeset));
            if (time.empty() || domain::character_count(time) > 4) {
                note_tail(row, record);
            } else {
                row.chain = switches_.chain;
            }
        } else {
            row.note = record.text;
            note_tail(row, record);
        }
    }

    // A title of the form MM:SS is the note's length on air.
    void note_tail(DailyRow& row, const PlaylistLine& record) const {
        if (is_hour_minute_at(record.title, 0)) {
            row.on_air_duration = saturating_trunc(leading_decimal(vb_mid_len(record.title, 0, 2)) * kMinute +
                                                   leading_decimal(vb_mid_len(record.title, 3, 2)) * kSecond);
        }
        row.chain = switches_.chain;
    }

    static void set_note(DailyRow& row, std::string note) {
        row.title = note;
        row.note = std::move(note);
    }

    const PlaylistImportOptions& options_;
    const PlaylistImportTables& tables_;
    const std::vector<RowMap>& songs_;
    const std::vector<RowMap>& clips_;
    ImportModeSwitches switches_;
    std::int64_t previous_clock_ = -1;
    std::vector<DailyRow> rows_;
};

bool is_allowed(std::span<const std::int64_t> allowed_hours, std::int64_t hour) {
    return std::find(allowed_hours.begin(), allowed_hours.end(), hour) != allowed_hours.end();
}

}  // namespace switch_format

catalog::CatalogResult<SwitchFormatRows> read_switch_format(std::string_view text, const PlaylistImportOptions& options,
                                                           const PlaylistImportTables& tables,
                                                           const PlaylistElementLookup& lookup) {
    switch_format::SwitchRecords read = switch_format::read_records(text, options);
    const std::vector<RowMap> songs = NUV_TRY(switch_format::look_up(lookup, tables.songs_table, read.song_keys));
    const std::vector<RowMap> clips = NUV_TRY(switch_format::look_up(lookup, tables.clips_table, read.clip_keys));
    switch_format::RowBuilder builder(options, tables, songs, clips);
    for (PlaylistLine& record : read.records) builder.add(std::move(record));
    SwitchFormatRows out;
    out.rows = builder.take_rows();
    out.rows_built = out.rows.size();
    out.records_read = read.records.size();
    return out;
}

std::int64_t parse_clock_time(std::string_view text) {
    text = domain::trim_white_space(text);
    if (text.empty()) return 0;
    std::vector<std::string_view> parts;
    for (int i = 0; i < 2; ++i) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) break;
        parts.push_back(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    parts.push_back(text);
    constexpr std::int64_t kUnits[] = {switch_format::kSecond, switch_format::kMinute, switch_format::kHour};
    std::int64_t total = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::int64_t value = switch_format::whole_signed_integer(parts[parts.size() - 1 - i]).value_or(0);
        total = domain::sat_add(total, domain::sat_mul(value, kUnits[i]));
    }
    return total;
}

std::string fill_hour_placeholder(std::string_view text, std::int64_t clock_begin) {
    const std::size_t colon = text.find(':');
    if (colon != 2) return std::string(text);
    const std::string_view head = text.substr(0, 2);
    if (!domain::equals_ascii_ci(head, "hh") && !domain::equals_ascii_ci(head, "xx")) return std::string(text);
    return fmt::format("{:02}{}", clock_begin / switch_format::kHour, text.substr(2));
}

std::optional<std::string> timeset_text(std::string_view text, std::int64_t clock_begin) {
    if (text.empty()) {
        const std::int64_t time = ((clock_begin % switch_format::kDay) + switch_format::kDay) % switch_format::kDay;
        return fmt::format("{} {}", "TIMESET", format_signed_hms(time));
    }
    const std::size_t length = domain::character_count(text);
    if (length < 5) return std::nullopt;
    if (length == 5) {
        if (!is_hour_minute_at(text, 0)) return std::nullopt;
        return fmt::format("{} {}:00", "TIMESET", text);
    }
    if (!is_hour_minute_second(text)) return std::nullopt;
    return fmt::format("{} {}", "TIMESET", vb_mid_len(text, 0, 8));
}

catalog::CatalogResult<std::vector<std::int64_t>> find_locked_hours(std::string_view text,
                                                                    const PlaylistImportOptions& options,
                                                                    const PlaylistImportTables& tables,
                                                                    const PlaylistElementLookup& lookup,
                                                                    const std::vector<DailyRow>& day_rows) {
    const SwitchFormatRows read = NUV_TRY(read_switch_format(text, options, tables, lookup));
    std::vector<std::int64_t> hours;
    for (const DailyRow& row : read.rows) hours.push_back(row.clock_begin_hour);
    std::sort(hours.begin(), hours.end());
    hours.erase(std::unique(hours.begin(), hours.end()), hours.end());
    std::erase_if(hours, [&](std::int64_t hour) {
        return std::none_of(day_rows.begin(), day_rows.end(), [&](const DailyRow& row) {
            return row.clock_begin_hour == hour && row.modified_by_user;
        });
    });
    return hours;
}

catalog::CatalogResult<PlaylistImportReport> import_type5(std::string_view text, const PlaylistImportOptions& options,
                                                         const PlaylistImportTables& tables,
                                                         const PlaylistElementLookup& lookup,
                                                         std::vector<DailyRow>& day_rows,
                                                         std::span<const std::int64_t> allowed_hours) {
    SwitchFormatRows read = NUV_TRY(read_switch_format(text, options, tables, lookup));
    PlaylistImportReport report;
    report.rows_imported = read.rows_built;
    report.rows_read = read.records_read;
    // Each clock time's rows, in file order, form its group: also the rows of a time that comes
    // back later in the file after another clock, so that every row read reaches the day.
    std::stable_sort(read.rows.begin(), read.rows.end(),
                     [](const DailyRow& a, const DailyRow& b) { return a.clock_begin_hour < b.clock_begin_hour; });
    auto group_begin = read.rows.begin();
    while (group_begin != read.rows.end()) {
        const std::int64_t hour = group_begin->clock_begin_hour;
        const auto group_end = std::find_if(group_begin, read.rows.end(),
                                            [&](const DailyRow& row) { return row.clock_begin_hour != hour; });
        const auto group_size = static_cast<std::uint64_t>(group_end - group_begin);
        // The day keeps its rows ordered by their clock time.
        const auto at = std::find_if(day_rows.begin(), day_rows.end(),
                                     [&](const DailyRow& row) { return row.clock_begin_hour >= hour; });
        auto insert_at = at;
        bool take = true;
        if (at != day_rows.end() && at->clock_begin_hour == hour) {
            auto block_end = at;
            for (auto it = at; it != day_rows.end(); ++it)
                if (it->clock_begin_hour == hour) block_end = it + 1;
            const bool user_changed =
                std::any_of(at, block_end, [](const DailyRow& row) { return row.modified_by_user; });
            if (user_changed && !switch_format::is_allowed(allowed_hours, hour)) {
                report.locked_hours.push_back(hour);
                report.rows_cancelled += group_size;
                take = false;
            } else {
                insert_at = day_rows.erase(at, block_end);
            }
        }
        if (take) {
            day_rows.insert(insert_at, std::make_move_iterator(group_begin), std::make_move_iterator(group_end));
            report.changed = true;
        }
        group_begin = group_end;
    }
    return report;
}

}  // namespace nuv::schedule::plimport

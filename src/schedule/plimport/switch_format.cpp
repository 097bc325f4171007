#include "schedule/plimport/switch_format.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/formats/element_lookup_cache.hpp"
#include "schedule/formats/import_mode.hpp"
#include "schedule/notes/signed_hms.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nuv::schedule::plimport {
namespace switch_format {
namespace {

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

// Every record builds at most one row: reading stops at the first record past the bound,
// before any row is built, and the rest of the text is not read.
catalog::CatalogResult<SwitchRecords> read_records(std::string_view text, const PlaylistImportOptions& options) {
    SwitchRecords out;
    // One working record carries over from line to line: each line sets only its own fields.
    PlaylistLine working;
    UniqueKeys keys;
    LineCursor lines(text);
    while (const std::optional<std::string_view> next = lines.next()) {
        if (out.records.size() > options.max_rows) return Failure{too_many_rows(options.max_rows)};
        const std::string_view line = *next;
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
            keys.push((word == "SONG" ? out.song_keys : out.clip_keys).codes, working.code);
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
    if (out.records.size() > options.max_rows) return Failure{too_many_rows(options.max_rows)};
    return out;
}

// The catalog rows of one table's codes; no codes ask nothing.
catalog::CatalogResult<FoundRows> look_up(const PlaylistElementLookup& lookup, std::string_view table,
                                          const ElementKeyLists& keys) {
    if (keys.codes.empty()) return FoundRows();
    return FoundRows(NUV_TRY(lookup.find_by_keys(table, keys, true)));
}

// The second pass: one row per record, the MODE notes aside.
class RowBuilder {
public:
    RowBuilder(const PlaylistImportOptions& options, const PlaylistImportTables& tables, const FoundRows& songs,
               const FoundRows& clips)
        : options_(options), tables_(tables), songs_(songs), clips_(clips) {}

    void add(PlaylistLine record) {
        for (;;) {
            if (record.clock_begin != previous_clock_) clear_switches();
            previous_clock_ = record.clock_begin;
            catalog::DailyRow row;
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

    std::vector<catalog::DailyRow> take_rows() { return std::move(rows_); }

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

    void element_or_note_row(catalog::DailyRow& row, const PlaylistLine& record) {
        const std::string& word = record.word;
        if (word == "SONG" || word == "CLIP") {
            const bool song = word == "SONG";
            const std::string switches = domain::to_upper_unicode(record.switches);
            const std::optional<bool> inherited = inherited_suspended();
            if (const SharedRow* found = (song ? songs_ : clips_).with_exact_code(record.code)) {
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
    void note_row(catalog::DailyRow& row, const PlaylistLine& record, const std::vector<std::string_view>& words) {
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
    void note_tail(catalog::DailyRow& row, const PlaylistLine& record) const {
        if (is_hour_minute_at(record.title, 0)) {
            row.on_air_duration = saturating_trunc(leading_decimal(vb_mid_len(record.title, 0, 2)) * kMinute +
                                                   leading_decimal(vb_mid_len(record.title, 3, 2)) * kSecond);
        }
        row.chain = switches_.chain;
    }

    static void set_note(catalog::DailyRow& row, std::string note) {
        row.title = note;
        row.note = std::move(note);
    }

    const PlaylistImportOptions& options_;
    const PlaylistImportTables& tables_;
    const FoundRows& songs_;
    const FoundRows& clips_;
    ImportModeSwitches switches_;
    std::int64_t previous_clock_ = -1;
    std::vector<catalog::DailyRow> rows_;
};

// The clock times of the day's rows that a user changed, each once.
std::unordered_set<std::int64_t> hours_changed_by_user(const std::vector<catalog::DailyRow>& day_rows) {
    std::unordered_set<std::int64_t> hours;
    for (const catalog::DailyRow& row : day_rows)
        if (row.modified_by_user) hours.insert(row.clock_begin_hour);
    return hours;
}

// The merge of the text's rows, grouped by clock time in ascending order, into the day, written
// as a new list in one pass over the day. A group goes where the first row of the day with its
// time or a later one stands: replacing, when that row has its time, the block from it to the
// day's last row of that time, unless a row of the block was changed by a user and the time
// is not allowed. No row at or after the place of one group is ever taken out by an earlier
// group, so one cursor through the day finds every place.
class HourMerge {
public:
    HourMerge(std::vector<catalog::DailyRow>& day_rows, std::span<const std::int64_t> allowed_hours)
        : day_(day_rows), allowed_(allowed_hours.begin(), allowed_hours.end()) {
        changed_before_.reserve(day_.size() + 1);
        changed_before_.push_back(0);
        for (std::size_t at = 0; at < day_.size(); ++at) {
            changed_before_.push_back(changed_before_.back() + (day_[at].modified_by_user ? 1 : 0));
            last_of_hour_[day_[at].clock_begin_hour] = at;
        }
        merged_.reserve(day_.size());
    }

    // One group of the text's rows, all of the clock time `hour`, later than the groups before.
    template <class Iterator>
    void add(std::int64_t hour, Iterator begin, Iterator end, PlaylistImportReport& report) {
        while (place_ < day_.size() && day_[place_].clock_begin_hour < hour) ++place_;
        std::size_t block_end = place_;
        if (place_ < day_.size() && day_[place_].clock_begin_hour == hour) {
            block_end = last_of_hour_.at(hour) + 1;
            const bool user_changed = changed_before_[block_end] != changed_before_[place_];
            if (user_changed && !allowed_.contains(hour)) {
                report.locked_hours.push_back(hour);
                report.rows_cancelled += static_cast<std::uint64_t>(end - begin);
                return;
            }
        }
        keep_day_rows_before(place_);
        merged_.insert(merged_.end(), std::make_move_iterator(begin), std::make_move_iterator(end));
        kept_up_to_ = place_ = block_end;
        report.changed = true;
    }

    // The day's rows after the last group, and the merged day in place of the day.
    void finish() {
        keep_day_rows_before(day_.size());
        day_ = std::move(merged_);
    }

private:
    void keep_day_rows_before(std::size_t end) {
        for (; kept_up_to_ < end; ++kept_up_to_) merged_.push_back(std::move(day_[kept_up_to_]));
    }

    std::vector<catalog::DailyRow>& day_;
    std::unordered_set<std::int64_t> allowed_;
    std::vector<std::size_t> changed_before_;  // rows changed by a user before each position
    std::unordered_map<std::int64_t, std::size_t> last_of_hour_;
    std::vector<catalog::DailyRow> merged_;
    std::size_t place_ = 0;       // no row before it is at or after the current group's time
    std::size_t kept_up_to_ = 0;  // the day's rows before it are in the merged list, or gone
};

}  // namespace

}  // namespace switch_format

catalog::CatalogResult<SwitchFormatRows> read_switch_format(std::string_view text, const PlaylistImportOptions& options,
                                                           const PlaylistImportTables& tables,
                                                           const PlaylistElementLookup& lookup) {
    switch_format::SwitchRecords read = NUV_TRY(switch_format::read_records(text, options));
    const FoundRows songs = NUV_TRY(switch_format::look_up(lookup, tables.songs_table, read.song_keys));
    const FoundRows clips = NUV_TRY(switch_format::look_up(lookup, tables.clips_table, read.clip_keys));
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
                                                                    const std::vector<catalog::DailyRow>& day_rows) {
    const SwitchFormatRows read = NUV_TRY(read_switch_format(text, options, tables, lookup));
    std::vector<std::int64_t> hours;
    for (const catalog::DailyRow& row : read.rows) hours.push_back(row.clock_begin_hour);
    std::sort(hours.begin(), hours.end());
    hours.erase(std::unique(hours.begin(), hours.end()), hours.end());
    const std::unordered_set<std::int64_t> changed = switch_format::hours_changed_by_user(day_rows);
    std::erase_if(hours, [&](std::int64_t hour) { return !changed.contains(hour); });
    return hours;
}

catalog::CatalogResult<PlaylistImportReport> import_type5(std::string_view text, const PlaylistImportOptions& options,
                                                         const PlaylistImportTables& tables,
                                                         const PlaylistElementLookup& lookup,
                                                         std::vector<catalog::DailyRow>& day_rows,
                                                         std::span<const std::int64_t> allowed_hours) {
    SwitchFormatRows read = NUV_TRY(read_switch_format(text, options, tables, lookup));
    PlaylistImportReport report;
    report.rows_imported = read.rows_built;
    report.rows_read = read.records_read;
    // Each clock time's rows, in file order, form its group: also the rows of a time that comes
    // back later in the file after another clock, so that every row read reaches the day.
    std::stable_sort(read.rows.begin(), read.rows.end(),
                     [](const catalog::DailyRow& a, const catalog::DailyRow& b) { return a.clock_begin_hour < b.clock_begin_hour; });
    if (read.rows.empty()) return report;
    switch_format::HourMerge merge(day_rows, allowed_hours);
    auto group_begin = read.rows.begin();
    while (group_begin != read.rows.end()) {
        const std::int64_t hour = group_begin->clock_begin_hour;
        const auto group_end = std::find_if(group_begin, read.rows.end(),
                                            [&](const catalog::DailyRow& row) { return row.clock_begin_hour != hour; });
        merge.add(hour, group_begin, group_end, report);
        group_begin = group_end;
    }
    merge.finish();
    return report;
}

}  // namespace nuv::schedule::plimport

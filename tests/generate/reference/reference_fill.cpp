/*
 * Fills one day's playlist from a generation plan and can compare two finished playlists row by
 * row. fill_day lays existing rows and plan slots into one ordered list, reads the catalog data
 * the slots need, then replaces slots with rows in passes: fixed elements, filters by position,
 * blocks copied from the same day. Announces come last, because they refer to the songs around
 * them. The steps share one Fill, whose key state, play context and counters move on as rows are
 * made, so the order of steps decides the result. Slots still undone at the end are dropped.
 */
#include "generate/reference/reference_fill.hpp"

#include "catalog/catalog.hpp"
#include "catalog/channels/channel_refs.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/reference/reference_readings.hpp"
#include "generate/reference/reference_rules.hpp"
#include "schedule/daily/daily_row.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace nuv::generate::reference {
namespace {

using catalog::DailyRow;
using catalog::RowMap;

// Added to a clock hour that lies before the start of the broadcast day, so that it sorts after
// the late evening hours.
constexpr std::int64_t kDayMs = 86'400'000;

// ---------------------------------------------------------------------------------------
// Small readings, written out again rather than taken from the production fill.

bool same_ascii(std::string_view a, std::string_view b) { return domain::ascii_lower(a) == domain::ascii_lower(b); }

// Takes what follows the first underscore, so "ab_programs_segment" gives "programs_segment". A
// name without an underscore comes back whole. Letter case is kept, which matters where the word
// is used as a lookup key.
std::string table_word(std::string_view table) {
    const std::size_t at = table.find('_');
    return std::string(at == std::string_view::npos ? table : table.substr(at + 1));
}

// The suffix " B" on a row's mark says that the row belongs to a copied block. block_rows tests
// for it before adding it, and lay_out_entries uses it to leave such rows alone.
bool ends_with_block_mark(std::string_view mark) { return mark.size() >= 2 && mark.substr(mark.size() - 2) == " B"; }

std::string mark_text(const PlanClock& clock) {
    return fmt::format("{}_{}_{}", clock.template_id, clock.clock_id, clock.template_row_id);
}

// Gives one character per flag in argument order: true, false, true, false becomes "1010".
// fill_day reads these characters back by index, so the order is fixed.
std::string flags_text(bool a, bool b, bool c, bool d) {
    std::string text;
    for (const bool flag : {a, b, c, d}) text += flag ? '1' : '0';
    return text;
}

bool in_list(const std::vector<std::int64_t>& list, std::int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The first `count` characters of a UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    std::size_t seen = 0;
    while (at < text.size()) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only other bytes are counted.
        // The loop stops at the first byte of character count + 1, which keeps the last wanted
        // character whole.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (seen == count) break;
            ++seen;
        }
        ++at;
    }
    return std::string(text.substr(0, at));
}

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// A text of up to 100 characters stays as it is, while a longer one is cut to 99, not 100. The
// limits are in characters, so a title may take more bytes than that.
std::string note_title(std::string_view text) {
    return characters(text) <= 100 ? std::string(text) : first_characters(text, 99);
}

// One xorshift64* step: the state moves on and the returned value is a scrambled copy of it. A
// state of zero would stay zero, so the seed has to be nonzero for the values to vary.
std::uint64_t draw(std::uint64_t& x) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1DULL;
}

std::string new_key(std::uint64_t& x) {
    // The two draws are separate statements because the order in which function arguments are
    // evaluated is unspecified. Each key moves the state two steps on, so one key more or less
    // changes the keys made after it.
    const std::uint64_t first = draw(x);
    const std::uint64_t second = draw(x);
    return fmt::format("{:016x}{:016x}", first, second);
}

// A missing column and one holding only white space both give no value, which the validity checks
// below take as "no restriction". That differs from a stored 0, which has no bit set and so
// forbids everything.
std::optional<std::int64_t> row_opt_int(const RowMap& row, std::string_view column) {
    const auto it = row.find(column);
    if (it == row.end()) return std::nullopt;
    if (domain::trim_white_space(it->second).empty()) return std::nullopt;
    return catalog::vb_clng(it->second);
}

bool month_enabled(const RowMap& row, const domain::Date& date) {
    const std::optional<std::int64_t> months = row_opt_int(row, "validmonths");
    if (!months) return true;
    // The month number is the bit number, so bit 0 is unused. A value of 6 (binary 110) has bits 1
    // and 2 set and allows January and February.
    return ((*months >> date.month) & 1) != 0;
}

// Both ends are inclusive, and an absent end leaves that side open.
bool dates_enabled(const RowMap& row, const domain::Date& date) {
    const std::optional<domain::Date> from = validity_day(row, "validityfrom");
    const std::optional<domain::Date> to = validity_day(row, "validityto");
    if (from && date < *from) return false;
    if (to && *to < date) return false;
    return true;
}

bool hour_enabled(const RowMap& row, const domain::Date& date, std::int64_t time_ms) {
    const int weekday = domain::iso_weekday(date);
    const std::optional<std::int64_t> hours = row_opt_int(row, fmt::format("validhoursweekly{}", weekday));
    if (!hours) return true;
    // The hour is the bit number: 34,200,000 ms is 9:30, which tests bit 9. Times outside the day
    // are clamped, so 90,000,000 ms (25:00) tests bit 23 of the same weekday instead of shifting
    // out of range or moving to the next day's column.
    std::int64_t hour = time_ms / 3'600'000;
    if (hour < 0) hour = 0;
    if (hour > 23) hour = 23;
    return ((*hours >> hour) & 1) != 0;
}

// An element with no table name counts as a note, so callers must ask this before they take a
// table word or look up an element.
bool note_table(std::string_view table) {
    return table.empty() || catalog::element_table_class(table) == catalog::TableClass::Note;
}

// ---------------------------------------------------------------------------------------
// The day being filled.

struct Entry {
    // Set for rows that were in the playlist before the fill. lay_out_entries may turn such an
    // entry back into an open slot, which clears the flag.
    bool existing = false;
    // Index into plan->clocks, with `element` as the index into that clock's elements. Existing
    // rows leave both at 0 without belonging to that element, so check `done` before relying on
    // them.
    std::size_t clock = 0;
    std::size_t element = 0;
    DailyRow row;
    // What the rule checks see of this entry. It is filled for open slots too, so a check knows
    // which table and filter a slot still waits for.
    RowSummary summary;
    // True once the row is final. Later passes skip such entries, and fill_day drops those that
    // never reach it.
    bool done = false;
};

// Without `force` a value already in the map wins, and the row's own mark only fills a gap.
void put_mark(RowMap& row, const std::string& key, const std::string& text, bool force) {
    if (!force && row.find(key) != row.end()) return;
    row[key] = text;
}

RowSummary row_summary(const DailyRow& row) {
    RowSummary s;
    s.table = table_word(row.table_element.text());
    s.table_text = s.table;
    RowMap map = row.element ? *row.element : RowMap{};
    if (!row.title.empty()) map["title"] = row.title;
    if (!row.category.empty()) map["category"] = row.category;
    // Marks changed by the user must override those stored with the element, otherwise the rules
    // would judge the row by its original length. A row without an element has an empty map, so
    // its marks are written too.
    const bool force = row.modified_by_user || !row.element;
    put_mark(map, "markin", std::to_string(row.marks.markin), force);
    put_mark(map, "markout", std::to_string(row.marks.markout), force);
    put_mark(map, "duration", std::to_string(row.duration), force);
    s.row = make_row(std::move(map));
    s.id = row.id_element;
    s.filter_id = row.id_filter;
    s.clock_begin = row.clock_begin_hour;
    s.time_ms = row.run_time;
    s.placed = true;
    s.placeholder = row.errors;
    return s;
}

Entry slot_entry(const GenerationPlan& plan, const PlanClock& clock, const PlanElement& element, std::size_t ci,
                 std::size_t ei) {
    Entry e;
    e.clock = ci;
    e.element = ei;
    // A filter slot takes its table from the filter, since the element to be placed is not known
    // yet. A filter that is not in the map leaves the text empty.
    if (element.filter) {
        const auto it = plan.filter_map.find(*element.filter);
        e.summary.table_text = it == plan.filter_map.end() ? std::string() : it->second.table_element;
    } else {
        e.summary.table_text = table_word(element.element.table_element.text());
    }
    e.summary.filter_id = element.filter.value_or(0);
    e.summary.clock_begin = clock.begin;
    e.summary.time_ms = element.element.run_time;
    // These three fields are set early because entries are ordered by clock hour while other slots
    // are still being laid out. The pass that fills the slot builds its row anew with slot_row.
    e.row.radiofileaudio = mark_text(clock);
    e.row.clock_begin_hour = clock.begin;
    e.row.run_time = element.element.run_time;
    return e;
}

// Puts `rows` in the place of one entry and returns the index to go on from: three rows at index 4
// take 4, 5 and 6, and the result is 7. With no rows the entry stays undone and the index moves on
// by one, so a later pass may still fill it. The insertion can move the vector's storage, so
// references to entries must not be used afterwards.
std::size_t replace_entry(std::vector<Entry>& entries, std::size_t index, std::size_t ci, std::size_t ei,
                          const std::vector<DailyRow>& rows) {
    if (rows.empty()) return index + 1;
    std::vector<Entry> made;
    for (const DailyRow& row : rows) {
        Entry e;
        e.clock = ci;
        e.element = ei;
        e.row = row;
        e.summary = row_summary(row);
        e.done = true;
        made.push_back(std::move(e));
    }
    entries[index] = made[0];
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index) + 1, made.begin() + 1, made.end());
    return index + rows.size();
}

// One element's data shown inside a show's clock.
struct ShowClockElement {
    catalog::ClockElementRecord element;
    // Empty when the clock gave no row for the element. expand_show_segments skips such an element
    // unless it is a note.
    RowMap row;
};

struct ExpandedRow {
    DailyRow row;
    // The row whose validity decides whether `row` may air: the program for a program segment, the
    // episode for an episode segment. It stays empty for notes, which are then not checked.
    RowMap owner_row;
};

// The block an element copies.
struct BlockSource {
    // Earlier means that the rows were read from another day's playlist and are held here. SameDay
    // means that they can be gathered only after the other passes, and None that no source day was
    // found. `date` is set just for Earlier.
    enum Kind { None, SameDay, Earlier } kind = None;
    std::vector<DailyRow> rows;
    domain::Date date;
};

// State shared by the steps of one fill. The catalog, plan and options are borrowed pointers that
// fill_day sets first and that must outlive the struct. read_element_data loads the maps, and the
// passes then look things up in them.
struct Fill {
    catalog::Catalog* catalog = nullptr;
    const GenerationPlan* plan = nullptr;
    const FillOptions* options = nullptr;
    std::vector<Entry> entries;
    // Keyed by the table word exactly as written in the clock and by the element id, so the lookup
    // in fixed_rows must use the same spelling.
    std::map<std::pair<std::string, std::int64_t>, RowMap> fixed_rows;
    // Programs and shows.
    std::vector<std::string> episode_channels;
    std::map<std::int64_t, std::vector<ShowClockElement>> show_clocks;
    // Schedule rows by schedule id, sorted by read_element_data. Their order gives the turn in
    // which a day's episodes are used.
    std::map<std::int64_t, std::vector<RowMap>> schedules;
    std::map<std::int64_t, std::string> schedule_names;
    std::map<std::int64_t, std::vector<RowMap>> episodes;
    // Keyed by episode id, while `episodes` above is keyed by show id.
    std::map<std::int64_t, std::vector<RowMap>> episode_segments;
    std::map<std::int64_t, std::vector<RowMap>> program_segments;
    // The turn last used for each schedule. Two slots with the same schedule on one day thus get
    // successive episodes.
    std::map<std::int64_t, std::int64_t> episode_counters;
    std::map<std::string, std::int64_t> time_signals;
    // Keyed by clock index and element index, the same pair an Entry carries.
    std::map<std::pair<std::size_t, std::size_t>, BlockSource> block_sources;
    // Playlists of other days, kept so that several blocks taken from one day cost one read.
    std::map<domain::Date, std::vector<DailyRow>> day_rows;
    // Read when the first block element turns up. An empty optional means not read yet, which
    // differs from a read that found no notes.
    std::optional<std::vector<catalog::BlockBeginNote>> block_begins;
    ReferenceContext context;
    // State of the key generator, started from the seed and advanced by draw.
    std::uint64_t keys = 1;
    // Picks made in the current round of each candidate set. It returns to 0 when the round has as
    // many picks as the set has rows.
    std::vector<std::uint64_t> set_position;
    // Last stamp given out for each candidate set. Unlike the position it does not go back to 0,
    // so a later stamp is larger than an earlier one.
    std::vector<std::uint64_t> set_counter;
    // Per filter, the running number that rotates its slots through several candidate sets.
    std::map<std::int64_t, std::uint64_t> filter_counter;
    // Starts from the options. The first answer to a question replaces Ask for the rest of the
    // fill, and fill_day hands the final value back.
    RetryMode retry = RetryMode::Disabled;
    // Any value but None changes one step: where the result line goes in a log, whether chosen
    // announces enter the recent list, or one extra draw before the filter passes.
    Planted planted = Planted::None;
    std::vector<SlotLog> logs;

    // Valid for entries laid out from the plan. For an existing row the indexes are 0 and would
    // name an unrelated element, or nothing if the plan has no clocks.
    const PlanElement& element_of(const Entry& e) const { return plan->clocks[e.clock].elements[e.element]; }
};

// ---------------------------------------------------------------------------------------
// Rows of one slot.

DailyRow slot_row(Fill& fill, std::size_t ci, const PlanElement& element) {
    const PlanClock& clock = fill.plan->clocks[ci];
    DailyRow row;
    // A key is drawn here even if the slot ends up without a row, as with a RULEOFF note. Moving
    // or skipping a call to this method therefore changes the keys of the rows that follow.
    row.key = new_key(fill.keys);
    row.radiofileaudio = mark_text(clock);
    row.clock_begin_hour = clock.begin;
    row.run_time = element.element.run_time;
    row.adjustable = element.element.adjustable;
    row.suspended = element.element.suspended;
    row.chain = element.element.chain;
    return row;
}

// Takes what the element is from its catalog row and where it sits from the slot. A field added to
// slot_row or set on a slot, such as the filter id, has to be copied here as well or it gets lost.
DailyRow element_row(const Fill& fill, const DailyRow& slot, std::string_view word, const RowMap& element) {
    DailyRow row = schedule::element_info_from_row(fmt::format("{}_{}", fill.plan->prefix, word), element);
    row.key = slot.key;
    row.clock_begin_hour = slot.clock_begin_hour;
    row.radiofileaudio = slot.radiofileaudio;
    row.run_time = slot.run_time;
    row.adjustable = slot.adjustable;
    row.suspended = slot.suspended;
    row.chain = slot.chain;
    row.id_filter = slot.id_filter;
    row.ignored_unimportant_rules = slot.ignored_unimportant_rules;
    return row;
}

DailyRow message_note_row(DailyRow row, std::string_view text) {
    row.title = note_title(text);
    // The flags must be saved before two of them are cleared below. An adjustable, chained slot
    // gives "1010", and fill_day later reads the first three characters back and sets the fourth.
    row.note = flags_text(row.adjustable, row.suspended, row.chain, false);
    row.table_element = "NOTE";
    row.id_element = 0;
    row.duration = 0;
    row.marks = catalog::MarkFields{};
    row.element = nullptr;
    row.adjustable = false;
    row.suspended = false;
    row.errors = true;
    return row;
}

std::string program_missing_text(const FillOptions& o, const RowMap& program) {
    return fmt::format("{} (programs_segment) {} : {} {} : {}", o.unscheduled, o.title_caption,
                       catalog::row_text(program, "title"), o.id_caption, catalog::row_int(program, "id"));
}

// Gives one row per segment, all with the slot's run time. Without segments it returns no value,
// before any play is recorded, and the caller turns that into a message row.
std::optional<std::vector<DailyRow>> program_rows(Fill& fill, const DailyRow& slot, const RowMap& program) {
    const std::int64_t id = catalog::row_int(program, "id");
    const auto it = fill.program_segments.find(id);
    if (it == fill.program_segments.end() || it->second.empty()) return std::nullopt;
    // The program and its segments are recorded as separate plays, so later checks can find both.
    record_play(fill.context, "programs", id, program, slot.run_time);
    std::vector<DailyRow> rows;
    for (const RowMap& segment : it->second) {
        DailyRow row = element_row(fill, slot, "programs_segment", segment);
        record_play(fill.context, "programs_segment", catalog::row_int(segment, "id"), segment, slot.run_time);
        // The first row keeps the slot's key, so the slot remains traceable, and the others need
        // keys of their own.
        if (!rows.empty()) row.key = new_key(fill.keys);
        rows.push_back(std::move(row));
    }
    return rows;
}

DailyRow episode_segment_row(std::string_view prefix, const RowMap& episode, const RowMap& segment) {
    static constexpr std::string_view kColumns[] = {
        "id",     "id_element", "duration", "filename", "fileaudio", "radiofileaudio", "image",      "intro",
        "markin", "markout",    "outtro",   "segment",  "title",     "volume",         "ignoremark", "forcefield",
        "keepaspect", "mediaexist"};
    // Starts from the episode and overwrites the listed columns with the segment's values. The
    // result has the segment's id, file and marks, while columns outside the list, such as the
    // episode number, stay those of the episode.
    RowMap map = episode;
    for (const std::string_view column : kColumns) map[std::string(column)] = catalog::row_text(segment, column);
    DailyRow row = schedule::element_info_from_row(fmt::format("{}_shows_episodes_segment", prefix), map);
    row.note = catalog::row_text(episode, "note");
    return row;
}

// Builds a show's rows: the show's own clock gives the layout, the schedule gives today's episode
// number, and that episode's segments take the places of the "SEGMENT #n" notes. Returns the rows
// and the turn actually used. With no usable number for the day the list is empty. With a number
// but no matching episode, the layout comes back with its notes unfilled.
std::pair<std::vector<ExpandedRow>, std::int64_t> expand_show_segments(const Fill& fill, const RowMap& show,
                                                                       std::int64_t schedule, std::int64_t requested) {
    const domain::Date& day = fill.plan->date;
    const std::int64_t show_id = catalog::row_int(show, "id");
    std::vector<ExpandedRow> list;
    if (const auto clock = fill.show_clocks.find(show_id); clock != fill.show_clocks.end()) {
        for (const ShowClockElement& e : clock->second) {
            const std::string& table = e.element.table_element.text();
            if (note_table(table)) {
                ExpandedRow r;
                // The text goes into both fields because the note is compared with "SEGMENT #n"
                // further down, while the title is what the row shows.
                r.row.table_element = "NOTE";
                r.row.title = e.element.note;
                r.row.note = e.element.note;
                list.push_back(std::move(r));
                continue;
            }
            if (e.row.empty()) continue;
            const std::string word = domain::ascii_lower(table_word(table));
            static constexpr std::string_view kSingle[] = {"dcp",       "songs",      "clips",      "voiceover",
                                                           "announces", "automation", "commercials"};
            if (std::find(std::begin(kSingle), std::end(kSingle), word) != std::end(kSingle)) {
                ExpandedRow r;
                r.row = schedule::element_info_from_row(domain::ascii_lower(table), e.row);
                r.row.note = catalog::row_text(e.row, "note");
                r.owner_row = e.row;
                list.push_back(std::move(r));
            } else if (word == "programs") {
                const auto segments = fill.program_segments.find(catalog::row_int(e.row, "id"));
                // A program without segments adds nothing here, whereas the same program placed
                // directly in a clock gives a message row.
                if (segments == fill.program_segments.end()) continue;
                for (const RowMap& segment : segments->second) {
                    ExpandedRow r;
                    r.row = schedule::element_info_from_row(fmt::format("{}_programs_segment", fill.plan->prefix),
                                                            segment);
                    // The program, not the segment, carries the validity that show_rows checks.
                    r.owner_row = e.row;
                    list.push_back(std::move(r));
                }
            }
        }
    }
    // The episode numbers scheduled for the day.
    std::vector<std::int64_t> numbers;
    const std::string day_text = fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day);
    if (const auto rows = fill.schedules.find(schedule); rows != fill.schedules.end())
        for (const RowMap& row : rows->second) {
            // The text needs a named variable, because `piece` is a view into it. Comparing the
            // first ten bytes ignores a time after the date: "2024-05-01 00:00:00" is compared as
            // "2024-05-01".
            const std::string scheduled = catalog::row_text(row, "scheduled");
            std::string_view piece;
            if (!catalog::byte_piece(scheduled, 0, 10, piece)) continue;
            if (piece == day_text) numbers.push_back(catalog::row_int(row, "episodesnumber"));
        }
    if (numbers.empty()) return {{}, requested};
    // Turns count from 1 and start over past the end. With episodes 7 and 8 scheduled for the day,
    // turn 3 exceeds the 2 entries and becomes 1, so episode 7 is used again and the counter goes
    // on from 1.
    const std::int64_t used = requested > static_cast<std::int64_t>(numbers.size()) ? 1 : requested;
    const std::int64_t number = numbers[static_cast<std::size_t>(used - 1)];
    if (number <= 0) return {{}, used};
    std::vector<RowMap> matching;
    if (const auto rows = fill.episodes.find(show_id); rows != fill.episodes.end())
        for (const RowMap& row : rows->second) {
            if (catalog::row_int(row, "episodesnumber") != number) continue;
            const std::string channel = catalog::row_text(row, "channel");
            // The accepted channels are the serving channel and, if the channel uses common data,
            // the empty name. Leaving the loop at the first hit keeps an episode from being listed
            // twice.
            for (const std::string& c : fill.episode_channels)
                if (same_ascii(c, channel)) {
                    matching.push_back(row);
                    break;
                }
        }
    // Several episodes may share a number, and the first by title is taken. The stable sort leaves
    // equal titles in the order they were read.
    if (matching.size() >= 2) std::stable_sort(matching.begin(), matching.end(), by_title);
    if (matching.empty()) return {list, used};
    const RowMap& episode = matching.front();
    std::int64_t replaced = 0;
    if (const auto segments = fill.episode_segments.find(catalog::row_int(episode, "id"));
        segments != fill.episode_segments.end())
        for (const RowMap& segment : segments->second) {
            // Segment 2 fills each note that reads "SEGMENT #2", ignoring ASCII case. If several
            // notes carry the same number, they all receive the segment.
            const std::string text = fmt::format("SEGMENT #{}", catalog::row_int(segment, "segment"));
            bool any = false;
            for (ExpandedRow& r : list) {
                if (catalog::element_table_class(r.row.table_element) != catalog::TableClass::Note) continue;
                if (!same_ascii(r.row.note, text)) continue;
                r.row = episode_segment_row(fill.plan->prefix, episode, segment);
                r.owner_row = episode;
                ++replaced;
                any = true;
            }
            // A segment without a place in the show's clock goes to the end of the list. It does
            // not add to `replaced`, so it has no influence on the shares below.
            if (!any) list.push_back({episode_segment_row(fill.plan->prefix, episode, segment), episode});
        }
    std::int64_t placeholders = 0;
    auto is_placeholder = [](const DailyRow& row) {
        return catalog::element_table_class(row.table_element) == catalog::TableClass::Note &&
               domain::to_upper_unicode(row.note).starts_with("SEGMENT #");
    };
    for (const ExpandedRow& r : list)
        if (is_placeholder(r.row)) ++placeholders;
    if (placeholders + replaced > 0) {
        // Places left open get an even share of the show's length, counted over open and filled
        // places. With 3,600,000 ms, two filled places and one open one, the open one gets
        // 3,600,000 / 3 = 1,200,000 ms. A negative length counts as 0, and a place that already
        // has a length keeps it.
        const std::int64_t share = std::max<std::int64_t>(0, catalog::row_int(show, "duration")) / (placeholders + replaced);
        for (ExpandedRow& r : list)
            if (is_placeholder(r.row) && r.row.marks.markout == r.row.marks.markin) {
                r.row.marks.markin = 0;
                r.row.marks.markout = share;
                r.row.duration = share;
            }
    }
    // Songs, notes and other rows of the show get the episode's ids as well, not just its
    // segments.
    for (ExpandedRow& r : list) {
        r.row.id_shows = catalog::row_int(episode, "id_shows");
        r.row.id_episode = catalog::row_int(episode, "id");
        r.row.episodes_number = catalog::row_int(episode, "episodesnumber");
    }
    return {list, used};
}

std::vector<DailyRow> show_rows(Fill& fill, const PlanElement& element, const DailyRow& slot, const RowMap& show) {
    const FillOptions& o = *fill.options;
    const std::int64_t schedule = element.element.id_episode_schedule;
    const auto counter = fill.episode_counters.find(schedule);
    // The counter holds the last turn used, so the first slot of a schedule asks for turn 1.
    const std::int64_t requested = counter == fill.episode_counters.end() ? 1 : counter->second + 1;
    auto [list, used] = expand_show_segments(fill, show, schedule, requested);
    // Stores the turn actually used, not the one requested, so that a start over at 1 carries on
    // with 2 next time.
    fill.episode_counters[schedule] = used;
    if (list.empty()) {
        const auto name = fill.schedule_names.find(schedule);
        const std::string bracket = name == fill.schedule_names.end() ? std::string() : fmt::format(" [{}]", name->second);
        return {message_note_row(slot, fmt::format("{} (shows) {} : {}{} {} : {}", o.unscheduled, o.title_caption,
                                                   element.element.title, bracket, o.id_caption,
                                                   element.element.id_element))};
    }
    const domain::Date& day = fill.plan->date;
    // Running air time inside the show. Each kept row is checked against and placed at the time
    // reached by the rows kept before it.
    std::int64_t t = element.element.run_time;
    std::vector<DailyRow> rows;
    for (ExpandedRow& r : list) {
        // A row whose owner is not valid at this point is left out, and the time does not move for
        // it. If that happens to every row the result is empty, and replace_entry then leaves the
        // slot undone.
        if (!r.owner_row.empty() && !(month_enabled(r.owner_row, day) && dates_enabled(r.owner_row, day) &&
                                      hour_enabled(r.owner_row, day, t)))
            continue;
        DailyRow row = std::move(r.row);
        // Tests the kept rows instead of the loop position, so the slot's key goes to the first
        // row that survives the check above.
        row.key = rows.empty() ? slot.key : new_key(fill.keys);
        row.clock_begin_hour = slot.clock_begin_hour;
        row.radiofileaudio = slot.radiofileaudio;
        row.adjustable = slot.adjustable;
        row.suspended = slot.suspended;
        row.chain = slot.chain;
        row.run_time = t;
        if (catalog::element_table_class(row.table_element) == catalog::TableClass::Note)
            schedule::set_break_date(row, day, fill.plan->day_start);
        else if (row.element)
            record_play(fill.context, domain::ascii_lower(table_word(row.table_element.text())), row.id_element,
                        RowMap(*row.element), t);
        // A row at 36,000,000 ms with marks 2,000 to 602,000 puts the next one at 36,600,000 ms.
        // Rows without a positive length, such as plain notes, leave the time as it is.
        if (row.marks.markout - row.marks.markin > 0) t += row.marks.markout - row.marks.markin;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<DailyRow> block_rows(Fill& fill, const PlanElement& element, DailyRow slot,
                                 std::optional<domain::Date> source_date, const std::vector<DailyRow>& block) {
    slot.table_element = element.element.table_element;
    slot.title = element.element.title;
    slot.block_days = element.element.block_days;
    slot.block_type = element.element.block_type;
    slot.adjustable = false;
    slot.suspended = false;
    slot.chain = false;
    // Type 2 places one row that stands for the whole block, and other types copy the block's
    // rows. With an empty block, type 2 still gives its row, without length or " B" mark, while
    // the other types give no rows.
    if (element.element.block_type == 2) {
        slot.block_date = source_date;
        if (!block.empty()) {
            std::int64_t sum = 0;
            for (const DailyRow& row : block)
                if (row.marks.executionmode != 7) sum += row.marks.markout - row.marks.markin;
            slot.marks.markout = sum;
            slot.duration = sum;
            if (!ends_with_block_mark(slot.radiofileaudio)) slot.radiofileaudio += " B";
        }
        return {slot};
    }
    std::vector<DailyRow> rows;
    for (DailyRow row : block) {
        // The copy is a new row, so it must not carry the id of the stored row it came from. It
        // also needs its own key.
        row.id = 0;
        row.key = new_key(fill.keys);
        // Copied rows share the element's run time. They are not recorded as plays, unlike rows
        // made from an element or a filter.
        row.run_time = element.element.run_time;
        row.clock_begin_hour = slot.clock_begin_hour;
        schedule::set_break_date(row, fill.plan->date, fill.plan->day_start);
        // A source row may itself be a copy from a block, and its mark must not get a second
        // suffix. The rest of the mark stays that of the source row.
        if (!ends_with_block_mark(row.radiofileaudio)) row.radiofileaudio += " B";
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------------------------------
// Preparation.

void lay_out_entries(Fill& fill, std::vector<DailyRow> existing) {
    const GenerationPlan& plan = *fill.plan;
    for (DailyRow& row : existing) {
        Entry e;
        e.existing = true;
        // The summary has to be taken before the row is moved from in the next statement.
        e.summary = row_summary(row);
        e.row = std::move(row);
        e.done = true;
        fill.entries.push_back(std::move(e));
    }
    // Recalculating one row opens a single slot, the first element of the first active clock, at
    // the given index. The existing rows stay untouched, and an index past the end is reduced to
    // the end.
    if (plan.recalc_row) {
        for (std::size_t ci = 0; ci < plan.clocks.size(); ++ci) {
            const PlanClock& clock = plan.clocks[ci];
            if (!clock.active) continue;
            if (!clock.elements.empty()) {
                const std::size_t at = std::min(fill.entries.size(), plan.recalc_index);
                fill.entries.insert(fill.entries.begin() + static_cast<std::ptrdiff_t>(at),
                                    slot_entry(plan, clock, clock.elements[0], ci, 0));
            }
            break;
        }
        return;
    }
    const std::vector<std::int64_t>& selection = fill.options->filters;
    // With a day start of 21,600,000 ms (6:00), a clock at 3,600,000 (1:00) counts as 90,000,000
    // and sorts after one at 82,800,000 (23:00). Without a day start the hours compare as they
    // are.
    auto counted = [&](std::int64_t begin) { return plan.day_start > 0 && begin < plan.day_start ? begin + kDayMs : begin; };
    for (std::size_t ci = 0; ci < plan.clocks.size(); ++ci) {
        const PlanClock& clock = plan.clocks[ci];
        if (!clock.active) continue;
        if (clock.keep_existing) {
            // Marks elements already matched to a row, so two failed rows with the same filter are
            // given two different elements of the clock.
            std::vector<bool> taken(clock.elements.size(), false);
            for (Entry& e : fill.entries) {
                // In a clock that keeps its rows, just those that failed before are tried again.
                // Each is matched to a free element with the same filter and becomes an open slot
                // in the same position. A failed row without a match stays as it was.
                if (!e.existing || !e.row.errors || e.row.clock_begin_hour != clock.begin) continue;
                if (ends_with_block_mark(e.row.radiofileaudio)) continue;
                // With a selection of filters, failed rows of other filters are left alone.
                if (!selection.empty() && !in_list(selection, e.row.id_filter)) continue;
                for (std::size_t ei = 0; ei < clock.elements.size(); ++ei) {
                    if (taken[ei] || !clock.elements[ei].filter || clock.elements[ei].filter != e.row.id_filter) continue;
                    taken[ei] = true;
                    e = slot_entry(plan, clock, clock.elements[ei], ci, ei);
                    break;
                }
            }
            continue;
        }
        // Finds the first entry that does not belong to an earlier hour. New slots therefore go
        // before rows already present for the same hour.
        std::size_t at = 0;
        while (at < fill.entries.size() && counted(fill.entries[at].row.clock_begin_hour) < counted(clock.begin)) ++at;
        for (std::size_t ei = 0; ei < clock.elements.size(); ++ei) {
            // Elements of the "rules" table take up no place in the playlist.
            if (same_ascii(table_word(clock.elements[ei].element.table_element.text()), "rules")) continue;
            fill.entries.insert(fill.entries.begin() + static_cast<std::ptrdiff_t>(at),
                                slot_entry(plan, clock, clock.elements[ei], ci, ei));
            ++at;
        }
    }
}

// Keeps the order of the rows within each group, so an order given by the reader survives. The
// rows are moved out, and the caller must not need them afterwards.
template <typename Map>
void group_by(Map& map, std::vector<RowMap> rows, std::string_view column) {
    for (RowMap& row : rows) map[catalog::row_int(row, column)].push_back(std::move(row));
}

// Keeps the position of the first occurrence. announces_step relies on that to rank an id by its
// latest play.
void add_unique(std::vector<std::int64_t>& list, std::int64_t id) {
    if (!in_list(list, id)) list.push_back(id);
}

// Loads what the fixed and filter passes look up, so that these passes need no catalog access. It
// walks the entries and must run after lay_out_entries. Ids are collected first and then read
// table by table rather than element by element.
GenerateResult<void> read_element_data(Fill& fill) {
    const GenerationPlan& plan = *fill.plan;
    catalog::Catalog& catalog = *fill.catalog;
    // Fixed elements, by table word as written.
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> fixed;
    for (const Entry& e : fill.entries) {
        if (e.done) continue;
        const PlanElement& element = fill.element_of(e);
        const std::string& table = element.element.table_element.text();
        if (element.filter || table.empty() || note_table(table) || catalog::is_blocks_table(table) ||
            element.element.id_element <= 0)
            continue;
        const std::string word = table_word(table);
        auto it = std::find_if(fixed.begin(), fixed.end(), [&](const auto& p) { return p.first == word; });
        if (it == fixed.end()) {
            fixed.emplace_back(word, std::vector<std::int64_t>{});
            it = fixed.end() - 1;
        }
        add_unique(it->second, element.element.id_element);
    }
    for (const auto& [word, ids] : fixed) {
        auto rows = NUV_TRY(catalog.daily_playlists().rows_by_column(word, "ID", ids));
        for (RowMap& row : rows) {
            const std::int64_t id = catalog::row_int(row, "id");
            fill.fixed_rows[{word, id}] = std::move(row);
        }
    }
    // Matches the word exactly and returns a copy, so the caller may add to it.
    auto ids_of = [&](std::string_view word) {
        for (const auto& [w, ids] : fixed)
            if (w == word) return ids;
        return std::vector<std::int64_t>{};
    };
    // Programs and shows.
    fill.episode_channels = {serving_channel(plan.channel, "shows_episodes")};
    if (plan.channel.use_common_channel) fill.episode_channels.emplace_back();
    // Program ids come from three places: fixed elements, the clocks of shows and the candidate
    // sets. Their segments are read once, after the last of them has been added.
    std::vector<std::int64_t> programs = ids_of("programs");
    std::vector<std::int64_t> schedules;
    for (const Entry& e : fill.entries) {
        if (e.done) continue;
        const PlanElement& element = fill.element_of(e);
        if (same_ascii(table_word(element.element.table_element.text()), "shows"))
            add_unique(schedules, element.element.id_episode_schedule);
    }
    const std::vector<std::int64_t> shows = ids_of("shows");
    if (!shows.empty()) {
        for (const std::int64_t show : shows) {
            auto clock = NUV_TRY(catalog.clocks().read_show_clock(show));
            if (!clock) continue;
            std::vector<ShowClockElement>& list = fill.show_clocks[show];
            for (const catalog::ClockElementRow& element : (clock)->elements) {
                list.push_back({element.element, element.row.value_or(RowMap{})});
                if (same_ascii(table_word(element.element.table_element.text()), "programs"))
                    programs.push_back(catalog::row_int(list.back().row, "id"));
            }
        }
        auto schedule_rows = NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes_schedule_element", "ID_Element", schedules));
        // Groups by schedule, since the query was made with schedule ids in that column.
        group_by(fill.schedules, std::move(schedule_rows), "id_element");
        for (auto& [id, rows] : fill.schedules) std::stable_sort(rows.begin(), rows.end(), scheduled_then_position);
        auto names = NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes_schedule_list", "ID", schedules));
        for (const RowMap& row : names) fill.schedule_names[catalog::row_int(row, "id")] = catalog::row_text(row, "name");
        auto episodes = NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes", "ID_Shows", shows));
        std::vector<std::int64_t> episode_ids;
        // The ids have to be collected before group_by moves the episode rows away.
        for (const RowMap& row : episodes) episode_ids.push_back(catalog::row_int(row, "id"));
        group_by(fill.episodes, std::move(episodes), "id_shows");
        auto segments = NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes_segment", "ID_Element", episode_ids));
        group_by(fill.episode_segments, std::move(segments), "id_element");
    }
    for (const CandidateSet& set : plan.candidate_sets)
        if (set.table == "programs") programs.insert(programs.end(), set.ids.begin(), set.ids.end());
    std::sort(programs.begin(), programs.end());
    // std::unique removes only neighbouring duplicates, which is why the list is sorted first.
    programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
    auto program_rows = NUV_TRY(catalog.daily_playlists().rows_by_column("programs_segment", "ID_Element", programs));
    group_by(fill.program_segments, std::move(program_rows), "id_element");
    // Time signals and block sources.
    for (const Entry& e : fill.entries) {
        if (e.done) continue;
        const catalog::ClockElementRecord& element = fill.element_of(e).element;
        if (note_table(element.table_element.text())) {
            // The note comes before the title as the source of the text. fixed_rows makes the same
            // choice and must agree, or it would look for a signal that was not read.
            const std::string& text = element.note.empty() ? element.title : element.note;
            // Lengths are needed on channels that are not TV and for signals with a category. Each
            // category is read once.
            if (characters(text) >= 10 && text.starts_with("TIMESIGNAL") && !element.category.empty() &&
                !fill.time_signals.contains(element.category) && !plan.channel.is_tv) {
                auto length = NUV_TRY(catalog.clocks().time_signal_length(element.category));
                fill.time_signals[element.category] = length;
            }
        } else if (catalog::is_blocks_table(element.table_element)) {
            if (!fill.block_begins) {
                auto notes = NUV_TRY(catalog.daily_playlists().block_begin_notes(plan.channel.acronym));
                fill.block_begins = std::move(notes);
            }
            const std::optional<domain::Date> day =
                block_day(*fill.block_begins, element.title, element.block_days, plan.date);
            BlockSource source;
            // Without a source day the entry is still stored, and fixed_rows then calls block_rows
            // with no date and no rows.
            if (!day) {
                source.kind = BlockSource::None;
            } else if (*day == plan.date) {
                source.kind = BlockSource::SameDay;
            } else {
                if (!fill.day_rows.contains(*day)) {
                    auto rows = NUV_TRY(catalog.daily_playlists().read_playlist(plan.channel.acronym, *day));
                    fill.day_rows[*day] = std::move(rows);
                }
                source.kind = BlockSource::Earlier;
                source.rows = rows_of_block(fill.day_rows[*day], element.title, true);
                source.date = *day;
            }
            fill.block_sources[{e.clock, e.element}] = std::move(source);
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Passes.

std::string fixed_label(std::string_view first, std::string_view word, const FillOptions& o,
                        const catalog::ClockElementRecord& element) {
    return fmt::format("{} ({}) {} : {} {} : {}", first, word, o.title_caption, element.title, o.id_caption,
                       element.id_element);
}

// Makes the rows of an element that has no filter. An empty result leaves the slot undone: for a
// same-day block a later step of fill_day fills it, otherwise the slot disappears. Element
// problems give one message row, so the place stays visible in the playlist.
std::vector<DailyRow> fixed_rows(Fill& fill, const Entry& entry) {
    const GenerationPlan& plan = *fill.plan;
    const FillOptions& o = *fill.options;
    const PlanElement& element = fill.element_of(entry);
    const catalog::ClockElementRecord& r = element.element;
    DailyRow slot = slot_row(fill, entry.clock, element);
    if (catalog::is_blocks_table(r.table_element)) {
        const auto it = fill.block_sources.find({entry.clock, entry.element});
        if (it != fill.block_sources.end() && it->second.kind == BlockSource::Earlier)
            return block_rows(fill, element, slot, it->second.date, it->second.rows);
        // The block's rows may still be open slots at this point, so the entry has to wait until
        // the filter passes are over.
        if (it != fill.block_sources.end() && it->second.kind == BlockSource::SameDay) return {};
        return block_rows(fill, element, slot, std::nullopt, {});
    }
    if (!note_table(r.table_element.text())) {
        const std::string word = table_word(r.table_element.text());
        const auto found = fill.fixed_rows.find({word, r.id_element});
        if (found == fill.fixed_rows.end())
            return {message_note_row(slot, fixed_label(o.unscheduled, word, o, r))};
        const RowMap& e = found->second;
        // The first check that fails names the reason, in the order dates, month, hour.
        if (!dates_enabled(e, plan.date)) return {message_note_row(slot, fixed_label(o.validity_not_enabled, word, o, r))};
        if (!month_enabled(e, plan.date)) return {message_note_row(slot, fixed_label(o.month_not_enabled, word, o, r))};
        if (!hour_enabled(e, plan.date, r.run_time))
            return {message_note_row(slot, fixed_label(o.hour_not_enabled, word, o, r))};
        if (word == "shows") return show_rows(fill, element, slot, e);
        if (word == "programs") {
            std::optional<std::vector<DailyRow>> rows = program_rows(fill, slot, e);
            if (!rows) return {message_note_row(slot, program_missing_text(o, e))};
            return *rows;
        }
        DailyRow row = element_row(fill, slot, word, e);
        // Marks the user set on the clock element take the place of those stored with the catalog
        // element.
        if (r.modified_by_user) {
            row.modified_by_user = true;
            row.marks.markin = r.marks.markin;
            row.marks.markout = r.marks.markout;
        }
        record_play(fill.context, word, r.id_element, e, r.run_time);
        return {row};
    }
    const std::string& text = r.note.empty() ? r.title : r.note;
    // A note that switches a rule off is an instruction, so it leaves no row.
    if (text.starts_with("RULEOFF")) return {};
    DailyRow row = slot;
    row.table_element = "NOTE";
    row.title = text;
    row.note = text;
    schedule::set_break_date(row, plan.date, plan.day_start);
    // Such a note keeps the zero length of the empty slot, and its clock length is not taken over.
    // Other notes use the element's markout as their length.
    if (text.starts_with("ADVSPACE")) {
        row.adjustable = false;
        row.chain = false;
    } else {
        row.marks.markout = r.marks.markout;
        if (!plan.channel.is_tv) {
            if (characters(text) >= 10 && text.starts_with("TIMESIGNAL")) {
                row.category = r.category;
                // With a category the length is that of the time signal, or 0 if none was read.
                // Without a category the markout from the clock stays.
                if (!row.category.empty()) {
                    row.marks.markin = 0;
                    const auto length = fill.time_signals.find(row.category);
                    row.marks.markout = length == fill.time_signals.end() ? 0 : length->second;
                }
            } else if (text.starts_with("ANNOUNCE")) {
                row.category = r.category;
            }
        }
    }
    return {row};
}

// Chooses an element for one filter slot. It picks a candidate set, has check_candidate choose a
// row from it, repeats that with fewer rules if allowed, and writes one log per attempted slot.
// Failure gives a message row in place of the element.
std::vector<DailyRow> filter_rows(Fill& fill, std::size_t index, const AskRetry& ask_retry) {
    const GenerationPlan& plan = *fill.plan;
    const FillOptions& o = *fill.options;
    const Entry& entry = fill.entries[index];
    const PlanElement& element = fill.element_of(entry);
    const catalog::ClockElementRecord& r = element.element;
    DailyRow slot = slot_row(fill, entry.clock, element);
    if (!element.filter)
        return {message_note_row(slot, fmt::format("{} (filters) {} : {} {} : {}", o.unscheduled, o.title_caption,
                                                    r.title, o.id_caption, r.id_element))};
    const std::int64_t f = *element.filter;
    // Set before the first message row for a known filter, so a failed row keeps its filter id. A
    // later run of lay_out_entries needs that id to find the row's element again.
    slot.id_filter = f;
    std::string description;
    std::string table_element;
    std::int64_t shuffle = 0;
    if (const auto it = plan.filter_map.find(f); it != plan.filter_map.end()) {
        description = it->second.description;
        table_element = it->second.table_element;
        shuffle = it->second.shuffle_perc;
    }
    const std::string label = fmt::format("{} ({}) {}", o.unscheduled, table_element, description);
    // Filters outside the selection get a placeholder row without an attempt, so they use up no
    // candidates and leave no log.
    if (!o.filters.empty() && !in_list(o.filters, f)) return {message_note_row(slot, label)};
    std::vector<std::string> lines{fmt::format("Filter = {}", description)};
    std::optional<std::size_t> set;
    const std::size_t n = element.set_indexes.size();
    // A single set is used as it is, even if empty. With several, the filter's counter rotates
    // through them: counter 4 with 3 sets tries index 4 % 3 = 1 and leaves the counter at 5. Empty
    // sets are passed over but still advance the counter, and if all are empty the slot fails.
    if (n == 1) {
        set = element.set_indexes[0];
    } else if (n >= 2) {
        std::uint64_t& counter = fill.filter_counter[f];
        for (std::size_t tries = 0; tries < n && !set; ++tries) {
            const std::size_t candidate = element.set_indexes[counter % n];
            ++counter;
            if (!plan.candidate_sets[candidate].rows.empty()) set = candidate;
        }
    }
    SlotChoice choice;
    if (set) {
        // One summary per entry, open slots included, so that `index` is the position of this slot
        // in the list as well. It is built anew for each slot because earlier slots may have
        // become several rows.
        std::vector<RowSummary> day;
        for (const Entry& e : fill.entries) day.push_back(e.summary);
        SlotRequest request;
        request.rows = day;
        request.current = index;
        request.slot_rules = element.slot_rules;
        request.time_ms = r.run_time;
        request.set_index = *set;
        request.filter_id = f;
        request.shuffle_percent = shuffle;
        choice = check_candidate(fill.context, request, lines);
        // The question is asked on the first failure under Ask. The answer then holds for later
        // slots too.
        if (!choice.found && fill.retry == RetryMode::Ask) fill.retry = ask_retry() ? RetryMode::Automatic : RetryMode::Disabled;
        if (!choice.found && fill.retry == RetryMode::Automatic) {
            request.ignore_unimportant = true;
            // Set before the second attempt, so the row carries the mark even when that attempt
            // also fails.
            slot.ignored_unimportant_rules = true;
            choice = check_candidate(fill.context, request, lines);
        }
    }
    const std::string result =
        choice.found ? fmt::format("Result = FOUND (Time = {})", hms_text(r.run_time)) : std::string("Result = NOT FOUND");
    if (fill.planted == Planted::ResultLineLast) lines.push_back(result);
    else lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(lines.size(), 2)), result);
    fill.logs.push_back({slot.key, LogLines(lines)});
    if (!choice.found) return {message_note_row(slot, label)};
    const CandidateSet& s = plan.candidate_sets[*set];
    // Counts picks until the set has been gone through. In a set of 3 rows, picks 1 and 2 get
    // stamps 1 and 2, pick 3 only resets the position to 0, and pick 4 gets stamp 3. A set with
    // one row is never stamped.
    fill.set_position[*set] += 1;
    if (fill.set_position[*set] < s.rows.size()) {
        fill.set_counter[*set] += 1;
        fill.context.stamps[*set][choice.row] = fill.set_counter[*set];
    } else {
        fill.set_position[*set] = 0;
    }
    const RowMap e = s.rows[choice.row]->to_map();
    if (s.table == "programs") {
        std::optional<std::vector<DailyRow>> rows = program_rows(fill, slot, e);
        if (!rows) return {message_note_row(slot, program_missing_text(o, e))};
        return *rows;
    }
    record_play(fill.context, s.table, catalog::row_int(e, "id"), e, r.run_time);
    return {element_row(fill, slot, s.table, e)};
}

// ---------------------------------------------------------------------------------------
// Announces.

struct Announces {
    // Announce ids with the most recently used first. choose_announces avoids ids on this list and
    // moves the ones it uses to the front.
    std::vector<std::int64_t> recent;
    std::string table;
    std::vector<RowMap> rows;
    // The text that error_note puts before the note. choose_announces looks for the same text to
    // recognise a row that failed earlier.
    std::string label;
};

// Accepts a fixed list of names and "string1" to "string20". A plus sign and leading zeros are
// allowed, so "string+07" passes, while "string0" and "string21" do not. The name must already be
// in lower case.
bool accepted_field(std::string_view f) {
    static constexpr std::string_view kNames[] = {"code",    "year",     "mood",     "title",     "album",
                                                  "label",   "voice",    "layer",    "artist",    "energy",
                                                  "country", "category", "composer", "groupname", "soundcode"};
    if (std::find(std::begin(kNames), std::end(kNames), f) != std::end(kNames)) return true;
    if (!f.starts_with("string")) return false;
    std::string_view rest = f.substr(6);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty()) return false;
    unsigned value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Leaving as soon as the value passes 255 also keeps a long run of digits from
        // overflowing.
        if (value > 255) return false;
    }
    return value >= 1 && value <= 20;
}

// Wildcard match, "*" and "%" standing for any run of characters (none included).
bool wildcard(std::string_view text, std::string_view pattern) {
    std::size_t t = 0;
    std::size_t p = 0;
    std::optional<std::size_t> star;
    std::size_t mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) {
            // Notes where the wildcard stands and where its run begins, and first lets it match
            // nothing. A later wildcard replaces an earlier one, as only the last needs to be
            // retried.
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star) {
            // On a mismatch the last wildcard takes one byte more and matching resumes behind it.
            // With "abcb" against "*b", the first "b" matches too early; the run grows to "abc"
            // and the last "b" completes the match.
            p = *star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) ++p;
    return p == pattern.size();
}

// Returns the indexes of the announces that fit one song, least recent choice order being left to
// by_lastplay. /C and /G must equal the category and group, /F names a field of the song, and /D
// is a title pattern in which "%" stands for that field's value.
std::vector<std::size_t> announce_switches(const Announces& a, const DailyRow& song, std::string_view switches) {
    const std::string c = switch_value(switches, "/C");
    const std::string g = switch_value(switches, "/G");
    const std::string f = switch_value(switches, "/F");
    std::string d = switch_value(switches, "/D");
    const bool star = d.find('*') != std::string::npos;
    // A pattern without "%" gets the value put in front. An empty /D therefore asks for a title
    // equal to the value, and "*" asks for one that begins with it.
    if (d.find('%') == std::string::npos) d = "%" + d;
    const std::string field = domain::to_lower_unicode(f);
    std::string value;
    // The element's own column comes first. Title and category fall back to the row, which has
    // them even if the element does not.
    if (accepted_field(field) && song.element && song.element->contains(field)) value = song.element->at(field);
    else if (field == "title") value = song.title;
    else if (field == "category") value = song.category;
    std::string pattern;
    for (const char ch : d) {
        if (ch == '%') pattern += value;
        else pattern += ch;
    }
    // With neither a field nor a pattern, titles are not compared, and category and group alone
    // decide. If a field is given but the song has no value for it, the comparison still takes
    // place, against whatever is left of the pattern.
    const bool any = !f.empty() || !pattern.empty();
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        const RowMap& row = a.rows[i];
        if (!c.empty() && !same_ascii(catalog::row_text(row, "category"), c)) continue;
        if (!g.empty() && !same_ascii(catalog::row_text(row, "groupname"), g)) continue;
        const std::string title = catalog::row_text(row, "title");
        bool ok = true;
        if (any) {
            ok = star ? wildcard(domain::to_lower_unicode(title), domain::to_lower_unicode(pattern))
                      : same_ascii(title, pattern);
        }
        if (ok) matches.push_back(i);
    }
    // The stable sort keeps announces that compare equal in the order they were read.
    std::stable_sort(matches.begin(), matches.end(),
                     [&](std::size_t x, std::size_t y) { return by_lastplay(a.rows[x], a.rows[y]); });
    return matches;
}

void error_note(DailyRow& row, std::string_view label) {
    // The title becomes the label, a space and the ANNOUNCE text. fill_day later overwrites the
    // note with flags, so the title is what lets a later run recover the text.
    row.title = note_title(fmt::format("{} {}", label, row.note));
    row.table_element = "NOTE";
    row.id_element = 0;
    row.marks.markin = 0;
    row.marks.markout = 0;
    row.element = nullptr;
    row.adjustable = false;
    row.suspended = false;
    row.chain = false;
    row.errors = true;
}

// Replaces ANNOUNCE notes with an announce that fits a nearby song, or with the song's own
// refrain. Rows are changed in place and their number stays the same, so the indexes used in the
// search remain valid.
void choose_announces(Fill& fill, Announces& a, std::vector<DailyRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DailyRow& row = rows[i];
        if (row.note.empty()) continue;
        std::string text;
        // The instruction can sit in three places: in the note of an announce placed earlier, in
        // the title of a row that failed earlier, or in a plain note. Rows without it are skipped.
        if (same_ascii(table_word(row.table_element.text()), "announces")) {
            if (row.note.size() >= 8 && row.note.starts_with("ANNOUNCE")) text = row.note;
            else continue;
        } else if (catalog::element_table_class(row.table_element) != catalog::TableClass::Note) {
            continue;
        } else if (row.title.starts_with(a.label) && row.title.size() > a.label.size() + 1 &&
                   std::string_view(row.title).substr(a.label.size() + 1).starts_with("ANNOUNCE")) {
            text = row.title.substr(a.label.size() + 1);
        } else if (row.note.size() >= 8 && row.note.starts_with("ANNOUNCE")) {
            text = row.note;
        } else {
            continue;
        }
        // Puts the recovered text back into the note, because error_note builds its title from it
        // and a chosen announce inherits it.
        row.note = text;
        // "ANNOUNCE" takes indexes 0 to 7 and a separator index 8, so the switches start at 9.
        const std::string switches = text.size() >= 10 ? text.substr(9) : std::string();
        const std::string f = switch_value(switches, "/F");
        const bool k = switch_value(switches, "/K") == "1";
        // The sign gives the direction and the size gives the count: 1 is the next song and -2 the
        // second song back. Zero, which names no song, is an error.
        const std::int64_t n = catalog::vb_val(switch_value(switches, "/S"));
        if (n == 0) {
            error_note(row, a.label);
            continue;
        }
        std::optional<std::size_t> song;
        std::vector<std::size_t> matches;
        std::int64_t counted = 0;
        const std::int64_t wanted = n < 0 ? -n : n;
        for (std::size_t step = 1;; ++step) {
            // Stops at the end of the playlist going forwards and at row 0 going backwards.
            // Testing step > i first keeps the unsigned i - step from wrapping around.
            if (n > 0 ? i + step >= rows.size() : step > i) break;
            const DailyRow& other = rows[n > 0 ? i + step : i - step];
            if (other.errors || !same_ascii(table_word(other.table_element.text()), "songs")) continue;
            // With /K set to 1, a song without a fitting announce is not counted and the search
            // goes on. Otherwise the song at the wanted count is final, and having no match for it
            // is an error further down.
            if (k) {
                std::vector<std::size_t> m = announce_switches(a, other, switches);
                if (m.empty()) continue;
                if (++counted == wanted) {
                    song = n > 0 ? i + step : i - step;
                    matches = std::move(m);
                    break;
                }
            } else if (++counted == wanted) {
                song = n > 0 ? i + step : i - step;
                matches = announce_switches(a, other, switches);
                break;
            }
        }
        if (!song) {
            error_note(row, a.label);
            continue;
        }
        if (same_ascii(f, "song-refrain")) {
            const DailyRow& s = rows[*song];
            // A markout of 0 means that none is set, so the full duration serves as the end.
            const std::int64_t end = s.marks.markout != 0 ? s.marks.markout : s.duration;
            // A refrain needs either refrain marks or more than 60 seconds of song to cut an
            // extract from.
            if (!(s.marks.refrainout > 0 || end - s.marks.markin > 60'000)) {
                error_note(row, a.label);
                continue;
            }
            row.table_element = s.table_element;
            row.channel = s.channel;
            row.id_element = s.id_element;
            row.title = s.title;
            row.category = s.category;
            row.filename = s.filename;
            row.fileaudio = s.fileaudio;
            row.segment = s.segment;
            row.duration = s.duration;
            row.marks = s.marks;
            row.element = s.element;
            row.marks.markout = end;
            if (s.marks.refrainout > 0) {
                row.on_air_mark_in = s.marks.refrainin;
                row.on_air_mark_out = s.marks.refrainout;
                row.on_air_duration = s.marks.refrainout - s.marks.refrainin;
            } else {
                // Without refrain marks the window starts at half the song's length and lasts 10
                // seconds. Marks of 0 and 180,000 give 90,000 to 100,000.
                row.on_air_mark_in = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(end - s.marks.markin) / 2));
                row.on_air_mark_out = row.on_air_mark_in + 10'000;
            }
            // Mode 9, the user flag set below and the ANNOUNCE note together tell fill_day to keep
            // this window instead of resetting it to the marks.
            row.marks.executionmode = 9;
            row.errors = false;
            row.modified_by_user = true;
            continue;
        }
        if (matches.empty()) {
            error_note(row, a.label);
            continue;
        }
        // Runs parallel to `matches`, so an index into one is valid for the other.
        std::vector<std::int64_t> ids;
        for (const std::size_t m : matches) ids.push_back(catalog::row_int(a.rows[m], "id"));
        // An announce from an earlier run that still fits stays in place, and the recent list does
        // not change.
        if (!row.errors && same_ascii(table_word(row.table_element.text()), "announces") && in_list(ids, row.id_element)) continue;
        std::optional<std::size_t> chosen;
        for (std::size_t m = 0; m < ids.size() && !chosen; ++m)
            if (!in_list(a.recent, ids[m])) {
                chosen = m;
                if (fill.planted != Planted::AnnounceNotRecent) a.recent.insert(a.recent.begin(), ids[m]);
            }
        if (!chosen) {
            if (ids.size() == 1) {
                chosen = 0;
            } else {
                // When all matches are recent, the one used longest ago is taken, searching from
                // the back. With recent ids 5, 8, 3 and matches 3 and 5, id 3 is chosen and the
                // list becomes 3, 5, 8.
                for (std::size_t back = a.recent.size(); back-- > 0 && !chosen;) {
                    const auto at = std::find(ids.begin(), ids.end(), a.recent[back]);
                    if (at == ids.end()) continue;
                    chosen = static_cast<std::size_t>(at - ids.begin());
                    if (fill.planted == Planted::AnnounceNotRecent) break;
                    // The id has to be copied before the erase removes it from the list.
                    const std::int64_t id = a.recent[back];
                    a.recent.erase(a.recent.begin() + static_cast<std::ptrdiff_t>(back));
                    a.recent.insert(a.recent.begin(), id);
                }
            }
        }
        DailyRow made = schedule::element_info_from_row(a.table, a.rows[matches[*chosen]]);
        made.key = row.key;
        // Keeping the ANNOUNCE text on the new row lets a later run check the choice again.
        made.note = row.note;
        made.clock_begin_hour = row.clock_begin_hour;
        made.radiofileaudio = row.radiofileaudio;
        made.run_time = row.run_time;
        made.adjustable = row.adjustable;
        made.suspended = row.suspended;
        made.chain = row.chain;
        made.id_filter = row.id_filter;
        made.break_date = row.break_date;
        row = std::move(made);
    }
}

GenerateResult<void> announces_step(Fill& fill, std::vector<DailyRow>& rows) {
    const GenerationPlan& plan = *fill.plan;
    const std::string head = fmt::format("{} {}", fill.options->unscheduled, "ANNOUNCE");
    bool any = false;
    for (const DailyRow& row : rows)
        if (row.note.starts_with("ANNOUNCE") || row.title.starts_with(head)) any = true;
    // Spares the catalog read on a day without announce notes. Titles are looked at too, since
    // rows that failed earlier hold the text there.
    if (!any) return {};
    std::vector<std::string> channels{serving_channel(plan.channel, "announces")};
    if (plan.channel.use_common_channel) channels.emplace_back();
    auto read = NUV_TRY(fill.catalog->generation().rows_of_channels("announces", channels));
    Announces a;
    a.table = fmt::format("{}_announces", plan.prefix);
    a.rows = std::move(read);
    a.label = fill.options->unscheduled;
    std::vector<const ReferencePlay*> plays;
    for (const ReferencePlay& play : fill.context.plays)
        if (play.table.size() == 9 && same_ascii(play.table, "announces")) plays.push_back(&play);
    // Newest play first. add_unique then keeps the first occurrence of each id, so the list is
    // ordered by latest play.
    std::stable_sort(plays.begin(), plays.end(), [](const ReferencePlay* x, const ReferencePlay* y) {
        return std::pair(x->date, x->time_ms) > std::pair(y->date, y->time_ms);
    });
    for (const ReferencePlay* play : plays) add_unique(a.recent, play->id);
    choose_announces(fill, a, rows);
    return {};
}

// Intermission rows (SpotType 1 to 3) that repeat the one before go, and so does a last one
// that is not a closure.
void drop_duplicate_intermissions(std::vector<DailyRow>& rows) {
    auto jingle = [](const DailyRow& row) { return row.spot_type >= 1 && row.spot_type <= 3; };
    std::size_t i = 1;
    while (i < rows.size()) {
        if (rows[i].errors || !jingle(rows[i])) {
            ++i;
            continue;
        }
        // Rows with errors are passed over, so a failed slot between two intermissions does not
        // separate them.
        std::size_t next = i + 1;
        while (next < rows.size() && rows[next].errors) ++next;
        if (next < rows.size() && jingle(rows[next])) {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(next));
            ++i;
        } else if (next >= rows.size() && rows[i].spot_type != 3) {
            // The index stays put, because the erase moves the following row into this position.
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace

// Runs the whole fill and returns the rows, the logs of the filter slots and the retry mode as it
// ended. The plan and options are only borrowed for the call, while the existing rows are taken
// over. For equal input and equal answers to ask_retry, the seed fixes the generated keys.
GenerateResult<FilledDay> fill_day(catalog::Catalog& catalog, const GenerationPlan& plan,
                                   const CandidateHistory& history, std::vector<DailyRow> existing,
                                   const FillOptions& options, const AskRetry& ask_retry, std::uint64_t seed,
                                   Planted planted) {
    Fill fill;
    fill.planted = planted;
    fill.catalog = &catalog;
    fill.plan = &plan;
    fill.options = &options;
    fill.retry = options.retry;
    lay_out_entries(fill, std::move(existing));
    NUV_TRY(read_element_data(fill));
    fill.context = build_context(plan, history, seed);
    fill.keys = seed;
    fill.set_position.assign(plan.candidate_sets.size(), 0);
    fill.set_counter.assign(plan.candidate_sets.size(), 0);

    // The fixed pass, then one pass per filter position.
    for (std::size_t i = 0; i < fill.entries.size();) {
        const Entry& e = fill.entries[i];
        // A "filters" element that lacks a filter is not handled as a fixed element. It waits for
        // the first filter pass, where filter_rows gives it a message row.
        if (e.done || fill.element_of(e).filter || same_ascii(table_word(fill.element_of(e).element.table_element.text()), "filters")) {
            ++i;
            continue;
        }
        const std::size_t ci = e.clock;
        const std::size_t ei = e.element;
        i = replace_entry(fill.entries, i, ci, ei, fixed_rows(fill, e));
    }
    // The map runs in order of position, and a filter missing from the plan's map counts as
    // position 0. Filters 10, 11 and 12 at positions 2, 1 and 2 give a pass for 11 and then one
    // for 10 and 12. Each pass covers the whole day, so later filters are checked against what
    // earlier ones placed anywhere in it.
    std::map<std::int64_t, std::vector<std::int64_t>> passes;
    for (const std::int64_t f : plan.filters) {
        const auto it = plan.filter_map.find(f);
        passes[it == plan.filter_map.end() ? 0 : it->second.position].push_back(f);
    }
    bool first_pass = true;
    if (planted == Planted::ExtraKeyDraw) draw(fill.keys);
    for (const auto& [position, ids] : passes) {
        for (std::size_t i = 0; i < fill.entries.size();) {
            const Entry& e = fill.entries[i];
            bool taken = false;
            if (!e.done) {
                const PlanElement& element = fill.element_of(e);
                taken = element.filter ? in_list(ids, *element.filter)
                                       : first_pass && same_ascii(table_word(element.element.table_element.text()), "filters");
            }
            if (!taken) {
                ++i;
                continue;
            }
            const std::size_t ci = e.clock;
            const std::size_t ei = e.element;
            std::vector<DailyRow> rows = filter_rows(fill, i, ask_retry);
            i = replace_entry(fill.entries, i, ci, ei, rows);
        }
        first_pass = false;
    }
    // Blocks of the same day, from the rows made so far.
    for (std::size_t i = 0; i < fill.entries.size();) {
        const Entry& e = fill.entries[i];
        const auto source = fill.block_sources.find({e.clock, e.element});
        // The done test is essential: existing rows carry the indexes 0 and 0, and those could
        // point to the source of a block they do not belong to.
        if (e.done || source == fill.block_sources.end() || source->second.kind != BlockSource::SameDay) {
            ++i;
            continue;
        }
        std::vector<DailyRow> made;
        // Takes finished rows, including existing ones and blocks filled earlier in this loop.
        // Open slots have no content to copy.
        for (const Entry& other : fill.entries)
            if (other.done) made.push_back(other.row);
        const PlanElement& element = fill.element_of(e);
        DailyRow slot = slot_row(fill, e.clock, element);
        const std::vector<DailyRow> block = rows_of_block(made, element.element.title, false);
        const std::size_t ci = e.clock;
        const std::size_t ei = e.element;
        i = replace_entry(fill.entries, i, ci, ei, block_rows(fill, element, slot, plan.date, block));
    }

    std::vector<DailyRow> rows;
    for (Entry& e : fill.entries)
        if (e.done) rows.push_back(std::move(e.row));
    // Runs on the finished sequence, because an announce may refer to a song before or after it.
    NUV_TRY(announces_step(fill, rows));
    for (DailyRow& row : rows) {
        if (!row.errors) continue;
        // Rewrites the note of failed rows as four flags. The first three are kept from
        // message_note_row, and the fourth marks a row outside the selected filters or from a
        // block, so "1010" becomes "1011". A note that still holds ANNOUNCE text starts with a
        // letter and gives zeros for the first three.
        const bool long_enough = row.note.size() >= 3;
        const bool fourth = (!options.filters.empty() && !in_list(options.filters, row.id_filter)) ||
                            ends_with_block_mark(row.radiofileaudio);
        row.note = flags_text(long_enough && row.note[0] == '1', long_enough && row.note[1] == '1',
                              long_enough && row.note[2] == '1', fourth);
    }
    // Has to come before the numbering, so that removed rows leave no gap in the positions.
    drop_duplicate_intermissions(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DailyRow& row = rows[i];
        // Positions are even numbers: 2, 4, 6 and so on.
        row.position = 2 * static_cast<std::int64_t>(i + 1);
        // A song placed for its refrain keeps the window choose_announces gave it, in this run
        // or in the one that left it.
        if (row.note.starts_with("ANNOUNCE") && row.marks.executionmode == 9 && row.modified_by_user) continue;
        row.on_air_mark_in = row.marks.markin;
        row.on_air_mark_out = row.marks.markout;
        row.on_air_duration = std::max<std::int64_t>(0, row.marks.markout - row.marks.markin);
    }
    FilledDay day;
    day.rows = std::move(rows);
    day.slot_logs = std::move(fill.logs);
    day.retry = fill.retry;
    return day;
}

// Describes the first difference between two playlists, or returns an empty text if there is none.
// Rows are compared by index, so one extra row near the top shows up as a difference in that row,
// not as a difference in length.
std::string first_row_difference(const std::vector<DailyRow>& production, const std::vector<DailyRow>& reference) {
    const std::size_t common = std::min(production.size(), reference.size());
    for (std::size_t i = 0; i < common; ++i) {
        DailyRow a = production[i];
        DailyRow b = reference[i];
        const RowMap none;
        const RowMap& ea = a.element ? *a.element : none;
        const RowMap& eb = b.element ? *b.element : none;
        // Elements are compared by content, and a missing element equals an empty one.
        if (ea != eb) return fmt::format("row {} ({}): element rows differ", i, b.title);
        // Clearing the pointers keeps the comparison of whole rows from depending on where the
        // elements are stored.
        a.element = nullptr;
        b.element = nullptr;
        if (a == b) continue;
        std::string fields;
        auto field = [&](std::string_view name, const auto& x, const auto& y) {
            if (!(x == y)) fields += fmt::format(" {}", name);
        };
        field("key", a.key, b.key);
        field("table_element", a.table_element, b.table_element);
        field("title", a.title, b.title);
        field("note", a.note, b.note);
        field("category", a.category, b.category);
        field("mark", a.radiofileaudio, b.radiofileaudio);
        field("id_element", a.id_element, b.id_element);
        field("duration", a.duration, b.duration);
        field("marks", a.marks, b.marks);
        field("run_time", a.run_time, b.run_time);
        field("clock_begin_hour", a.clock_begin_hour, b.clock_begin_hour);
        field("id_filter", a.id_filter, b.id_filter);
        field("position", a.position, b.position);
        field("on_air", std::tuple(a.on_air_mark_in, a.on_air_mark_out, a.on_air_duration),
              std::tuple(b.on_air_mark_in, b.on_air_mark_out, b.on_air_duration));
        field("flags", std::tuple(a.adjustable, a.suspended, a.chain, a.errors, a.modified_by_user,
                                  a.ignored_unimportant_rules),
              std::tuple(b.adjustable, b.suspended, b.chain, b.errors, b.modified_by_user,
                         b.ignored_unimportant_rules));
        field("block", std::tuple(a.block_days, a.block_type, a.block_date), std::tuple(b.block_days, b.block_type, b.block_date));
        field("break_date", a.break_date, b.break_date);
        field("shows", std::tuple(a.id_shows, a.id_episode, a.episodes_number),
              std::tuple(b.id_shows, b.id_episode, b.episodes_number));
        // The whole-row comparison covers more than the list above. A difference in a field that
        // is not listed is reported as "other fields".
        return fmt::format("row {} ({} / {}): differs in{}", i, a.title, b.title, fields.empty() ? " other fields" : fields);
    }
    // Checked last, so a difference in a shared row is reported before a difference in length.
    if (production.size() != reference.size())
        return fmt::format("{} rows against {} rows", production.size(), reference.size());
    return {};
}

}  // namespace nuv::generate::reference

/*
 * Turns a slot holding a program or a show into daily rows and records the plays in the rule
 * state. A program becomes its segments, all at the slot's time. For a show, expand_show_segments
 * picks an episode number from the day's schedule rows, finds the episode and lays its segments
 * over the show's clock; show_rows then drops rows not valid at their running time and gives the
 * rest key, flags and start. The episode counters, key generator and recorded plays are shared
 * between calls, so the order of calls shapes the result.
 */
#include "generate/create/show_rows.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"
#include "generate/create/slot_rows.hpp"
#include "generate/create/fill_state.hpp"
#include "generate/params/row_orders.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/rule_check.hpp"
#include "schedule/daily/daily_row.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>

namespace nuv::generate {
namespace create {

namespace {

using catalog::RowMap;
using catalog::row_int;
using catalog::row_text;

bool is_note(const catalog::DailyRow& row) {
    return catalog::element_table_class(row.table_element) == catalog::TableClass::Note;
}

// A "SEGMENT #n" note of a show's clock: where the episode's segment n goes.
bool is_segment_placeholder(const catalog::DailyRow& row) {
    // Only the beginning is tested, so a note such as "Segment #2 late" counts as a placeholder,
    // although the exact comparison in expand_show_segments never puts a segment in its place.
    return is_note(row) && domain::to_upper_unicode(row.note).starts_with("SEGMENT #");
}

// The tables whose elements a show's clock plays as they are.
bool is_show_element_table(const catalog::RowTable& table) {
    static constexpr std::array<catalog::TableRef, 7> kTables = {"dcp",       "songs",     "clips",      "voiceover",
                                                                 "announces", "automation", "commercials"};
    return table.table() && std::find(kTables.begin(), kTables.end(), *table.table()) != kTables.end();
}

std::string iso_date(const domain::Date& day) { return db::format_date(day); }

// Returns a reference, so a missing id needs an empty list that outlives the call. A reference to
// a found entry holds only while the map keeps that entry.
template <class Map>
const std::vector<RowMap>& rows_of(const Map& map, std::int64_t id) {
    static const std::vector<RowMap> kNone;
    const auto found = map.find(id);
    return found == map.end() ? kNone : found->second;
}

// The rows of the show's own clock, before any episode is put in.
std::vector<ExpandedRow> show_clock_rows(const ShowData& data, std::int64_t show_id,
                                         const ProgramSegments& program_segments) {
    std::vector<ExpandedRow> rows;
    const auto clock = data.show_clocks.find(show_id);
    if (clock == data.show_clocks.end()) return rows;
    for (const ShowClockElement& item : clock->second) {
        const catalog::ClockElementRecord& element = item.element;
        // Handled before the empty-row test below, which would drop notes that name no row. The
        // text goes into note as well as title because placeholders are recognised by note.
        if (element.table_element.empty() ||
            catalog::element_table_class(element.table_element) == catalog::TableClass::Note) {
            catalog::DailyRow note;
            note.table_element = "NOTE";
            note.title = element.note;
            note.note = element.note;
            rows.push_back({std::move(note), {}});
            continue;
        }
        if (item.row.empty()) continue;
        if (is_show_element_table(element.table_element)) {
            // The day's row names the table as the database does.
            catalog::DailyRow row = schedule::element_info_from_row(element.table_element.sql_name(), item.row);
            row.note = row_text(item.row, "note");
            rows.push_back({std::move(row), item.row});
        } else if (element.table_element.is("programs")) {
            // A program inside the clock becomes its segments, each owned by the program's row, so
            // the program's validity is tested for them, not their own. Without segments it adds
            // nothing.
            const auto segments = program_segments.find(row_int(item.row, "id"));
            if (segments == program_segments.end()) continue;
            const std::string table = fmt::format("{}_programs_segment", data.prefix);
            for (const RowMap& segment : segments->second)
                rows.push_back({schedule::element_info_from_row(table, segment), item.row});
        }
    }
    return rows;
}

// A row of a show may play at time t on the day when its owner's months, dates and hours allow.
bool show_row_valid(const ExpandedRow& row, const domain::Date& day, std::int64_t t) {
    return row.owner_row.empty() || !validity_failure(row.owner_row, day, t).has_value();
}

}  // namespace

std::optional<std::vector<catalog::DailyRow>> program_rows(FillState& fill, const catalog::DailyRow& slot,
                                                           const RowMap& program) {
    const std::int64_t program_id = row_int(program, "id");
    const auto segments = fill.program_segments.find(program_id);
    // Returning before the first record_play keeps a program that cannot be placed out of the
    // recorded plays.
    if (segments == fill.program_segments.end() || segments->second.empty()) return std::nullopt;
    rules::record_play(fill.rules, "programs", program_id, make_row(program), slot.run_time);
    std::vector<catalog::DailyRow> rows;
    rows.reserve(segments->second.size());
    for (const RowMap& segment : segments->second) {
        catalog::DailyRow row = element_row(*fill.plan, slot, "programs_segment", segment);
        // element_row gives each row the slot's key, so later segments need their own: three
        // segments draw two new keys.
        if (!rows.empty()) row.key = random_key(fill.keys);
        rules::record_play(fill.rules, "programs_segment", row_int(segment, "id"), make_row(*row.element), slot.run_time);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string program_missing_text(const FillOptions& labels, const RowMap& program) {
    return fmt::format("{} (programs_segment) {} : {} {} : {}", labels.unscheduled, labels.title_caption,
                       row_text(program, "title"), labels.id_caption, row_int(program, "id"));
}

std::vector<catalog::DailyRow> show_rows(FillState& fill, std::size_t clock, std::size_t element,
                                         const catalog::DailyRow& slot, const RowMap& show) {
    const GenerationPlan& plan = *fill.plan;
    const catalog::ClockElementRecord& record = plan.clocks[clock].elements[element].element;
    const std::int64_t schedule = record.id_episode_schedule;
    const auto counter = fill.episode_counters.find(schedule);
    const std::int64_t requested = counter == fill.episode_counters.end() ? 1 : counter->second + 1;
    ShowExpansion expansion =
        show::expand_show_segments(fill.shows, show, schedule, requested, plan.date, fill.program_segments);
    // Stores the index used, not the one asked for, so a wrap carries on from the start. With two
    // numbers for the day, the third call asks for 3 and gets 1, and the fourth asks for 2.
    fill.episode_counters[schedule] = expansion.used_index;

    // Empty when the day has no entry, when the picked number is zero or less, or when neither
    // clock nor episode gave a row. If all rows fail the validity test below, the result is empty
    // without this message.
    if (expansion.rows.empty()) {
        const auto name = fill.shows.schedule_names.find(schedule);
        const std::string bracket = name == fill.shows.schedule_names.end() ? "" : fmt::format(" [{}]", name->second);
        const FillOptions& labels = *fill.options;
        return {message_note_row(slot, fmt::format("{} (shows) {} : {}{} {} : {}", labels.unscheduled,
                                                   labels.title_caption, record.title, bracket, labels.id_caption,
                                                   record.id_element))};
    }

    std::vector<catalog::DailyRow> rows;
    std::int64_t t = record.run_time;
    for (ExpandedRow& expanded : expansion.rows) {
        // A dropped row does not move t on, so the next row is tested at the same time.
        if (!show_row_valid(expanded, plan.date, t)) continue;
        catalog::DailyRow row = std::move(expanded.row);
        // rows holds only what was kept, so the slot's key goes to the first surviving row, even
        // when the clock's first row was dropped.
        row.key = rows.empty() ? slot.key : random_key(fill.keys);
        row.clock_begin_hour = slot.clock_begin_hour;
        row.radiofileaudio = slot.radiofileaudio;
        row.adjustable = slot.adjustable;
        row.suspended = slot.suspended;
        row.chain = slot.chain;
        row.run_time = t;
        if (is_note(row))
            schedule::set_break_date(row, plan.date, plan.day_start);
        else if (row.element)
            rules::record_play(fill.rules, row.table_element.own_name(), row.id_element, make_row(*row.element), t);
        // The length comes from the marks, not from duration: a row at 1,000 with marks 500 to
        // 30,500 puts the next at 31,000. Equal or reversed marks leave t where it is.
        if (const std::int64_t length = row.marks.markout - row.marks.markin; length > 0) t += length;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace create

namespace show {

using catalog::RowMap;
using catalog::row_int;
using catalog::row_text;
using create::ExpandedRow;
using create::iso_date;
using create::is_note;
using create::is_segment_placeholder;
using create::rows_of;
using create::show_clock_rows;

ShowExpansion expand_show_segments(const ShowData& data, const RowMap& show, std::int64_t schedule,
                                   std::int64_t requested, const domain::Date& day,
                                   const ProgramSegments& program_segments) {
    const std::int64_t show_id = row_int(show, "id");
    std::vector<ExpandedRow> rows = show_clock_rows(data, show_id, program_segments);

    const std::vector<std::int64_t> numbers = scheduled_episode_numbers(rows_of(data.schedules, schedule), day);
    if (numbers.empty()) return {{}, requested};
    // Past the last entry of the day (or before the first) the picks start again at the first.
    const auto count = static_cast<std::int64_t>(numbers.size());
    const std::int64_t used = requested > count || requested < 1 ? 1 : requested;
    const std::int64_t number = numbers[static_cast<std::size_t>(used - 1)];
    // The used index is still returned, so the next request moves on from this entry.
    if (number <= 0) return {{}, used};

    std::vector<RowMap> episodes = matching_episodes(rows_of(data.episodes, show_id), number, data.episode_channels);
    // Without a matching episode the clock still plays: its placeholders stay notes with no share
    // of the length, and no episode ids are set.
    if (episodes.empty()) return {std::move(rows), used};
    // title_less settles several matches, with stored order between equals. These are copies, so
    // sorting leaves the loaded data alone.
    if (episodes.size() > 1) std::stable_sort(episodes.begin(), episodes.end(), title_less);
    const RowMap& episode = episodes.front();

    std::int64_t replaced = 0;
    for (const RowMap& segment : rows_of(data.episode_segments, row_int(episode, "id"))) {
        const std::string placeholder = fmt::format("SEGMENT #{}", row_int(segment, "segment"));
        bool found = false;
        // The search goes on after a hit: a placeholder that occurs twice gets the same segment
        // twice, and both count in replaced.
        for (ExpandedRow& row : rows) {
            if (!is_note(row.row) || !domain::equals_ascii_ci(row.row.note, placeholder)) continue;
            row = {episode_segment_row(data.prefix, episode, segment), episode};
            ++replaced;
            found = true;
        }
        // A segment without a placeholder goes to the end of the show and is not counted in
        // replaced, so it does not change the share below.
        if (!found) rows.push_back({episode_segment_row(data.prefix, episode, segment), episode});
    }

    // The placeholders no segment took share the show's length with the segments put in.
    const auto open = static_cast<std::int64_t>(
        std::count_if(rows.begin(), rows.end(), [](const ExpandedRow& row) { return is_segment_placeholder(row.row); }));
    if (open + replaced > 0) {
        // For a show of 3,600,000 with three placeholders replaced and one open, the share is
        // 900,000; the segments' real lengths play no part. A negative duration counts as 0.
        const std::int64_t share = std::max<std::int64_t>(0, row_int(show, "duration")) / (open + replaced);
        for (ExpandedRow& row : rows) {
            if (!is_segment_placeholder(row.row) || row.row.marks.markout != row.row.marks.markin) continue;
            row.row.marks.markin = 0;
            // show_rows moves its time on by the marks, so with duration alone the next row would
            // start together with the placeholder.
            row.row.marks.markout = share;
            row.row.duration = share;
        }
    }

    const std::int64_t id_shows = row_int(episode, "id_shows");
    const std::int64_t id_episode = row_int(episode, "id");
    const std::int64_t episodes_number = row_int(episode, "episodesnumber");
    // Runs last so that the clock's own rows, the segments put in and those appended all carry the
    // episode's ids.
    for (ExpandedRow& row : rows) {
        row.row.id_shows = id_shows;
        row.row.id_episode = id_episode;
        row.row.episodes_number = episodes_number;
    }
    return {std::move(rows), used};
}

catalog::DailyRow episode_segment_row(std::string_view prefix, const RowMap& episode, const RowMap& segment) {
    static constexpr std::array<std::string_view, 18> kSegmentColumns = {
        "id",     "id_element", "duration",   "filename",   "fileaudio", "radiofileaudio",
        "image",  "intro",      "markin",     "markout",    "outtro",    "segment",
        "title",  "volume",     "ignoremark", "forcefield", "keepaspect", "mediaexist"};
    RowMap values = episode;
    // These columns replace the episode's even when the segment lacks them: a missing markout
    // becomes empty text, where the episode's markout would pass for the segment's.
    for (const std::string_view column : kSegmentColumns) {
        const auto own = segment.find(column);
        values.insert_or_assign(std::string(column), own == segment.end() ? std::string() : own->second);
    }
    catalog::DailyRow row =
        schedule::element_info_from_row(fmt::format("{}_shows_episodes_segment", prefix), std::move(values));
    row.note = row_text(episode, "note");
    return row;
}

std::vector<std::int64_t> scheduled_episode_numbers(std::span<const RowMap> schedule, const domain::Date& day) {
    const std::string wanted = iso_date(day);
    std::vector<std::int64_t> numbers;
    // Repeated numbers are kept, since each entry is a pick of its own: an episode listed twice
    // for the day gets two turns.
    for (const RowMap& row : schedule) {
        const auto scheduled = row.find("scheduled");
        if (scheduled == row.end()) continue;
        std::string_view date;
        // Only the first ten bytes are compared, so a time after the date does not matter.
        if (catalog::byte_piece(scheduled->second, 0, 10, date) && date == wanted)
            numbers.push_back(row_int(row, "episodesnumber"));
    }
    return numbers;
}

std::vector<RowMap> matching_episodes(std::span<const RowMap> episodes, std::int64_t number,
                                      std::span<const std::string> channels) {
    std::vector<RowMap> found;
    for (const RowMap& episode : episodes) {
        if (row_int(episode, "episodesnumber") != number) continue;
        const std::string channel = row_text(episode, "channel");
        // An empty text in channels matches episodes with a blank channel; an empty channels list
        // matches none.
        if (std::any_of(channels.begin(), channels.end(),
                        [&](const std::string& wanted) { return domain::equals_ascii_ci(channel, wanted); }))
            found.push_back(episode);
    }
    return found;
}

}  // namespace show
}  // namespace nuv::generate

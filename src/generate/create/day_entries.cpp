/*
 * Builds a day's list of entries from its existing rows and the plan's active clocks, then reads
 * from the catalog the data its unfilled entries need. Existing rows enter as done, with no
 * origin; a slot still to fill is found through its origin, the clock and element indexes into the
 * plan. The load step walks the entries that are not done and follows those indexes, so it must
 * come after the layout and use the same plan. What it reads is gathered in the fill state: fixed
 * rows, show data, program segments, time signal lengths and block sources. The first failure ends
 * either step and is returned.
 */
#include "generate/create/day_entries.hpp"

#include "catalog/catalog.hpp"
#include "catalog/channels/channel_refs.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "generate/create/element_words.hpp"
#include "generate/create/fill_state.hpp"
#include "generate/create/generated_rows.hpp"
#include "generate/params/row_orders.hpp"
#include "generate/plan/generation_plan.hpp"
#include "schedule/advupdate/block_rows.hpp"
#include "schedule/dayexport/mirrored_blocks.hpp"
#include "schedule/editing/row_bound.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::generate::create {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// An empty selection means no restriction, so every filter passes.
bool selected(std::span<const std::int64_t> selection, std::int64_t filter) {
    return selection.empty() || std::find(selection.begin(), selection.end(), filter) != selection.end();
}

// A placement's begin as the day orders it: a day that starts at 06:00 ends with the night
// after midnight, so times before the day start belong after everything else.
std::int64_t day_order_time(std::int64_t ms, std::int64_t day_start) {
    // With a day start of 06:00 (21'600'000), a begin at 01:00 (3'600'000) becomes 90'000'000 and
    // sorts after 23:00 (82'800'000). A day start of 0 shifts nothing.
    return day_start > 0 && ms < day_start ? ms + kDayMs : ms;
}

// Entries and summaries are parallel lists sharing one index, so both are replaced together; the
// size of the day does not change.
void put_entry(DayEntries& day, std::size_t at, NewEntry entry) {
    day.entries[at] = std::move(entry.entry);
    day.summaries[at] = std::move(entry.summary);
}

// A placement whose hour already has rows keeps them; only its placeholders are filled
// again, each by the next element of its filter that no earlier placeholder took.
void reopen_placeholders(DayEntries& day, const GenerationPlan& plan, std::size_t clock_index,
                         std::span<const std::int64_t> selection) {
    const PlanClock& clock = plan.clocks[clock_index];
    // One flag per clock element, so that two placeholders of the same filter do not get the same
    // element. With filter 7 on elements 2 and 5, the first placeholder takes 2, the second 5, and
    // a third finds none left and stays as it is.
    std::vector<bool> taken(clock.elements.size(), false);
    for (std::size_t i = 0; i < day.entries.size(); ++i) {
        const DayEntry& entry = day.entries[i];
        // Done without an origin is how the layout enters the day's existing rows; entries that
        // stand for a slot of the plan are passed over.
        if (!entry.done || entry.origin) continue;
        const catalog::DailyRow& row = entry.row;
        // The errors flag marks the placeholder, and the begin ties it to this clock: placeholders
        // of other hours are left to their own clocks. Rows marked as part of a block are not
        // reopened.
        if (!row.errors || row.clock_begin_hour != clock.begin || marks_block_row(row.radiofileaudio)) continue;
        if (!selected(selection, row.id_filter)) continue;
        for (std::size_t e = 0; e < clock.elements.size(); ++e) {
            if (taken[e] || clock.elements[e].filter != row.id_filter) continue;
            taken[e] = true;
            put_entry(day, i, slot_entry(plan, clock, clock.elements[e], clock_index, e));
            break;
        }
    }
}

GenerateResult<void> add_placement(DayEntries& day, const GenerationPlan& plan, std::size_t clock_index) {
    const PlanClock& clock = plan.clocks[clock_index];
    // Elements of "rules" take no row in the day. The count leaves them out by the same test as
    // the insert loop below, and the two must stay in step or the bound is checked against the
    // wrong number.
    const auto added = std::count_if(clock.elements.begin(), clock.elements.end(), [](const PlanElement& element) {
        return !word_is(element.element.table_element, "rules");
    });
    // Checked before the first insert, so a placement that does not fit adds none of its rows.
    if (!schedule::editing::rows_fit(day.size(), static_cast<std::size_t>(added)))
        return fail(GenerateError::too_many_rows());
    const std::int64_t begin = day_order_time(clock.begin, plan.day_start);
    std::size_t at = 0;
    // Stops at the first entry whose begin is the same or later, so the new rows go ahead of rows
    // that already have this begin. Both sides are compared in day order, which puts a clock after
    // midnight behind the evening ones.
    while (at < day.entries.size() && day_order_time(day.entries[at].row.clock_begin_hour, plan.day_start) < begin)
        ++at;
    for (std::size_t e = 0; e < clock.elements.size(); ++e) {
        if (word_is(clock.elements[e].element.table_element, "rules")) continue;
        // The position advances with each insert, which keeps the clock's own order. The index e
        // counts the skipped "rules" elements too, because the origin points into the clock's full
        // element list.
        day.insert(at++, slot_entry(plan, clock, clock.elements[e], clock_index, e));
    }
    return {};
}

// The element of an unfilled entry.
const PlanElement& element_of(const GenerationPlan& plan, const DayEntry& entry) {
    // The entry must have an origin, since the optional is read unchecked; callers skip done
    // entries first.
    return plan.clocks[entry.origin->clock].elements[entry.origin->element];
}

void add_once(std::vector<std::int64_t>& ids, std::int64_t id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The ids of the fixed elements by table word as the clocks write it, first seen first.
std::vector<std::pair<std::string, std::vector<std::int64_t>>> fixed_element_ids(const FillState& fill) {
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> words;
    for (const DayEntry& entry : fill.day.entries) {
        if (entry.done) continue;
        const PlanElement& element = element_of(*fill.plan, entry);
        const catalog::RowTable& table = element.element.table_element;
        // Only elements that name one row of their own are gathered. Those with a filter have no
        // fixed id to read, and notes and blocks are handled by load_signals_and_blocks.
        if (element.filter || table.empty() || is_note_table(table) || catalog::is_blocks_table(table)) continue;
        if (element.element.id_element <= 0) continue;
        const std::string_view word = table_word(table);
        auto found = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == word; });
        if (found == words.end()) found = words.insert(words.end(), {std::string(word), {}});
        add_once(found->second, element.element.id_element);
    }
    return words;
}

// Points into the given list, so the result is valid only while that list lives unchanged; null
// when no fixed element uses the word.
const std::vector<std::int64_t>* ids_of(const std::vector<std::pair<std::string, std::vector<std::int64_t>>>& words,
                                        std::string_view word) {
    for (const auto& [name, ids] : words)
        if (name == word) return &ids;
    return nullptr;
}

// The rows grouped by the integer of a column, each group in the order read.
RowsById grouped_by(std::vector<catalog::RowMap> rows, std::string_view column) {
    RowsById groups;
    for (catalog::RowMap& row : rows) {
        // The key is read before the row is moved into its group.
        const std::int64_t key = catalog::row_int(row, column);
        groups[key].push_back(std::move(row));
    }
    return groups;
}

// The codes of the channels whose rows of the table the plan's channel uses: the one that
// serves it, then the common channel when the channel uses that.
std::vector<std::string> serving_channels(const GenerationPlan& plan, std::string_view table) {
    std::vector<std::string> channels{catalog::ref_channel_code(plan::channel_summary(plan.channel), table)};
    // The empty code appended here stands for the common channel.
    if (plan.channel.use_common_channel) channels.emplace_back();
    return channels;
}

GenerateResult<void> load_fixed_rows(catalog::Catalog& catalog, FillState& fill,
                                     const std::vector<std::pair<std::string, std::vector<std::int64_t>>>& words) {
    for (const auto& [word, ids] : words) {
        std::vector<catalog::RowMap> rows = NUV_TRY(catalog.daily_playlists().rows_by_column(word, "ID", ids));
        for (catalog::RowMap& row : rows) {
            const std::int64_t id = catalog::row_int(row, "id");
            // Keyed by the same word the ids were gathered under, since ids of different tables
            // may coincide. An id for which no row comes back simply gets no entry.
            fill.fixed_rows[ElementKey{word, id}] = make_row(std::move(row));
        }
    }
    return {};
}

// Besides filling the show data, appends to `programs` the programs found inside the show clocks,
// so that the caller reads their segments along with the others.
GenerateResult<void> load_show_data(catalog::Catalog& catalog, FillState& fill, const std::vector<std::int64_t>& shows,
                                    std::vector<std::int64_t>& programs) {
    const GenerationPlan& plan = *fill.plan;
    ShowData& data = fill.shows;
    std::vector<std::int64_t> schedule_ids;
    for (const DayEntry& entry : fill.day.entries) {
        if (entry.done) continue;
        const catalog::ClockElementRecord& element = element_of(plan, entry).element;
        if (word_is(element.table_element, "shows")) add_once(schedule_ids, element.id_episode_schedule);
    }
    for (const std::int64_t show : shows) {
        std::optional<catalog::ClockFull> clock = NUV_TRY(catalog.clocks().read_show_clock(show));
        // A show without a clock gets no entry in show_clocks, and the others go on.
        if (!clock) continue;
        std::vector<ShowClockElement>& elements = data.show_clocks[show];
        for (catalog::ClockElementRow& element : clock->elements) {
            if (word_is(element.element.table_element, "programs") && element.row)
                programs.push_back(catalog::row_int(*element.row, "id"));
            elements.push_back(ShowClockElement{std::move(element.element), element.row.value_or(catalog::RowMap{})});
        }
    }
    data.schedules = grouped_by(
        NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes_schedule_element", "ID_Element", schedule_ids)),
        "id_element");
    // Rows are put in schedule position order; the stable sort keeps those of equal position in
    // the order read.
    for (auto& [id, rows] : data.schedules) std::stable_sort(rows.begin(), rows.end(), scheduled_position_less);
    for (const catalog::RowMap& row :
         NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes_schedule_list", "ID", schedule_ids)))
        data.schedule_names[catalog::row_int(row, "id")] = catalog::row_text(row, "name");
    data.episodes = grouped_by(NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes", "ID_Shows", shows)),
                               "id_shows");
    // Segments hang on episodes rather than shows, so the episodes have to be read first to supply
    // the ids for the next query.
    std::vector<std::int64_t> episode_ids;
    for (const auto& [show, episodes] : data.episodes)
        for (const catalog::RowMap& episode : episodes) episode_ids.push_back(catalog::row_int(episode, "id"));
    data.episode_segments = grouped_by(
        NUV_TRY(catalog.daily_playlists().rows_by_column("shows_episodes_segment", "ID_Element", episode_ids)),
        "id_element");
    return {};
}

GenerateResult<void> load_programs_and_shows(catalog::Catalog& catalog, FillState& fill,
                                             const std::vector<std::pair<std::string, std::vector<std::int64_t>>>& words) {
    const GenerationPlan& plan = *fill.plan;
    fill.shows.prefix = plan.prefix;
    fill.shows.episode_channels = serving_channels(plan, "shows_episodes");
    std::vector<std::int64_t> programs;
    if (const auto* ids = ids_of(words, "programs")) programs = *ids;
    if (const auto* shows = ids_of(words, "shows"); shows && !shows->empty())
        NUV_TRY(load_show_data(catalog, fill, *shows, programs));
    for (const CandidateSet& set : plan.candidate_sets)
        if (set.table == "programs") programs.insert(programs.end(), set.ids.begin(), set.ids.end());
    // Fixed elements, show clocks and candidate sets may name the same program. Sorting brings
    // equal ids together, which unique needs: 5, 3, 5 becomes 3, 5. This has to follow the show
    // data, which adds ids of its own.
    std::sort(programs.begin(), programs.end());
    programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
    fill.program_segments =
        grouped_by(NUV_TRY(catalog.daily_playlists().rows_by_column("programs_segment", "ID_Element", programs)),
                   "id_element");
    return {};
}

bool is_time_signal(std::string_view text) { return text.size() >= 10 && text.starts_with("TIMESIGNAL"); }

GenerateResult<void> load_block_source(catalog::Catalog& catalog, FillState& fill, const DayEntry& entry) {
    const GenerationPlan& plan = *fill.plan;
    const catalog::ClockElementRecord& element = element_of(plan, entry).element;
    // The block begin notes are read at the first block element and kept for the rest, so a day
    // without blocks never asks for them.
    if (!fill.block_begins) fill.block_begins = NUV_TRY(catalog.daily_playlists().block_begin_notes(plan.channel.acronym));
    const std::optional<domain::Date> date =
        schedule::dayexport::block_source_date(*fill.block_begins, element.title, element.block_days, plan.date);
    // Without a source date the entry gets no block source at all, which is not a failure.
    if (!date) return {};
    BlockSource& source = fill.block_sources[*entry.origin];
    if (*date == plan.date) {
        source.kind = BlockSource::Kind::SameDay;  // copied once the rest of the day is filled
        return {};
    }
    // Playlists of other days are kept by date, so several blocks taken from one day read it once.
    auto day = fill.day_rows.find(*date);
    if (day == fill.day_rows.end())
        day = fill.day_rows
                  .emplace(*date, NUV_TRY(catalog.daily_playlists().read_playlist(plan.channel.acronym, *date)))
                  .first;
    source.kind = BlockSource::Kind::EarlierDay;
    source.date = *date;
    source.rows = schedule::advupdate::block_rows(day->second, element.title, true);
    return {};
}

GenerateResult<void> load_signals_and_blocks(catalog::Catalog& catalog, FillState& fill) {
    const GenerationPlan& plan = *fill.plan;
    for (const DayEntry& entry : fill.day.entries) {
        if (entry.done) continue;
        const catalog::ClockElementRecord& element = element_of(plan, entry).element;
        if (is_note_table(element.table_element)) {
            if (plan.channel.is_tv || !is_time_signal(note_text(element)) || element.category.empty()) continue;
            // One read per category, however many time signals of the day share it.
            if (fill.time_signal_lengths.contains(element.category)) continue;
            const std::int64_t length = NUV_TRY(catalog.clocks().time_signal_length(element.category));
            fill.time_signal_lengths.emplace(element.category, length);
        } else if (catalog::is_blocks_table(element.table_element)) {
            NUV_TRY(load_block_source(catalog, fill, entry));
        }
    }
    return {};
}

}  // namespace

GenerateResult<DayEntries> lay_out_day(const GenerationPlan& plan, std::vector<catalog::DailyRow> existing,
                                       std::span<const std::int64_t> selection) {
    DayEntries day;
    day.entries.reserve(existing.size());
    day.summaries.reserve(existing.size());
    for (std::size_t i = 0; i < existing.size(); ++i) {
        // The summary is taken while the row is still whole; the next line moves the row away.
        RowSummary summary = row_summary(existing[i]);
        day.push_back(NewEntry{DayEntry{std::nullopt, std::move(existing[i]), true}, std::move(summary)});
    }
    // A recalculation lays out a single slot, the first element of the first active clock, and
    // leaves every other row alone. The index is capped at the day's size, so a row that was last
    // goes back at the end.
    if (plan.recalc_row) {
        for (std::size_t c = 0; c < plan.clocks.size(); ++c) {
            const PlanClock& clock = plan.clocks[c];
            if (!clock.active) continue;
            // The row to recalculate left the existing rows: its place takes it back.
            if (!clock.elements.empty())
                day.insert(std::min(day.size(), plan.recalc_index), slot_entry(plan, clock, clock.elements.front(), c, 0));
            break;
        }
        return day;
    }
    for (std::size_t c = 0; c < plan.clocks.size(); ++c) {
        if (!plan.clocks[c].active) continue;
        // Placements that keep their rows only have placeholders swapped in place; the others
        // insert all their slots. Each clock works on the day as the earlier ones left it.
        if (plan.clocks[c].keep_existing)
            reopen_placeholders(day, plan, c, selection);
        else
            NUV_TRY(add_placement(day, plan, c));
    }
    return day;
}

GenerateResult<void> load_element_data(catalog::Catalog& catalog, FillState& fill) {
    // Gathered once from the unfilled entries and shared by the next two loads: the fixed rows are
    // read for each word, while the show step picks out just "programs" and "shows".
    const auto words = fixed_element_ids(fill);
    NUV_TRY(load_fixed_rows(catalog, fill, words));
    NUV_TRY(load_programs_and_shows(catalog, fill, words));
    NUV_TRY(load_signals_and_blocks(catalog, fill));
    return {};
}

}  // namespace nuv::generate::create

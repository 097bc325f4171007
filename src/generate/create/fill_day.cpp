#include "generate/create/fill_day.hpp"

#include "catalog/catalog.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "generate/announces/announce_choice.hpp"
#include "generate/create/day_entries.hpp"
#include "generate/create/slot_rows.hpp"
#include "generate/create/element_words.hpp"
#include "generate/create/fill_state.hpp"
#include "generate/create/generated_rows.hpp"
#include "generate/create/mirror_blocks.hpp"
#include "generate/create/show_rows.hpp"
#include "generate/plan/generation_plan.hpp"
#include "generate/rules/rule_check.hpp"
#include "generate/rules/rule_tests.hpp"
#include "schedule/advupdate/block_rows.hpp"
#include "schedule/advupdate/intermissions.hpp"
#include "schedule/daily/daily_row.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::generate::create {
namespace {

bool in_selection(std::span<const std::int64_t> selection, std::int64_t filter) {
    return std::find(selection.begin(), selection.end(), filter) != selection.end();
}

// The filter ids of the plan in passes: one pass per distinct position, lowest first, each
// with its ids in plan order. A filter the plan no longer holds counts position 0.
std::vector<std::vector<std::int64_t>> filter_passes(const GenerationPlan& plan) {
    std::map<std::int64_t, std::vector<std::int64_t>> by_position;
    for (const std::int64_t id : plan.filters) {
        const auto found = plan.filter_map.find(id);
        by_position[found == plan.filter_map.end() ? 0 : found->second.position].push_back(id);
    }
    std::vector<std::vector<std::int64_t>> passes;
    for (auto& [position, ids] : by_position) passes.push_back(std::move(ids));
    return passes;
}

// The first three digits of an error row's flags as its note holds them, the fourth for a
// row the run was not asked to fill (another filter, or a block's copy).
std::string error_flags(const catalog::DailyRow& row, std::span<const std::int64_t> selection) {
    const std::u32string note = domain::utf8_characters(row.note);
    const auto digit = [&](std::size_t i) { return note.size() >= 3 && note[i] == U'1'; };
    const bool left_alone = (!selection.empty() && !in_selection(selection, row.id_filter)) ||
                            marks_block_row(row.radiofileaudio);
    return flags_text(digit(0), digit(1), digit(2), left_alone);
}

// One run of the fill over its prepared state.
class Run {
public:
    Run(FillState& fill, const FillOptions& options, const AskRetry& ask_retry)
        : fill_(fill), plan_(*fill.plan), options_(options), ask_retry_(ask_retry), retry_(options.retry) {
        scratch_log_.keep_at_most(options.log_bytes);
    }

    GenerateResult<void> fixed_pass() {
        return walk([&](const PlanElement& element) {
            return !element.filter && !word_is(element.element.table_element, "filters");
        }, [&](std::size_t index) { return fixed_rows(index); });
    }

    GenerateResult<void> filter_pass(const std::vector<std::int64_t>& ids, bool first) {
        return walk([&](const PlanElement& element) {
            if (element.filter) return std::find(ids.begin(), ids.end(), *element.filter) != ids.end();
            return first && word_is(element.element.table_element, "filters");
        }, [&](std::size_t index) { return slot_rows(index); });
    }

    std::vector<SlotLog> take_logs() { return std::move(logs_); }
    RetryMode retry() const { return retry_; }

    // Blocks of the day itself copy what the day holds once everything else is placed.
    GenerateResult<void> same_day_blocks() {
        for (std::size_t index = 0; index < fill_.day.entries.size();) {
            const DayEntry& entry = fill_.day.entries[index];
            const auto source = entry.done || !entry.origin ? fill_.block_sources.end()
                                                            : fill_.block_sources.find(*entry.origin);
            if (source == fill_.block_sources.end() || source->second.kind != BlockSource::Kind::SameDay) {
                ++index;
                continue;
            }
            std::vector<catalog::DailyRow> day;
            for (const DayEntry& done : fill_.day.entries)
                if (done.done) day.push_back(done.row);
            const PlanElement& element = element_of(entry);
            const std::size_t clock = entry.origin->clock;
            const std::size_t element_index = entry.origin->element;
            catalog::DailyRow slot = slot_row(fill_.keys, plan_.clocks[clock], element.element);
            std::vector<catalog::DailyRow> rows = block_rows(
                fill_, clock, element_index, std::move(slot), plan_.date,
                schedule::advupdate::block_rows(day, element.element.title, false));
            index = NUV_TRY(replace_entry(fill_.day, index, clock, element_index, std::move(rows)));
        }
        return {};
    }

private:
    template <class Takes, class Make>
    GenerateResult<void> walk(Takes takes, Make make) {
        for (std::size_t index = 0; index < fill_.day.entries.size();) {
            const DayEntry& entry = fill_.day.entries[index];
            if (entry.done || !entry.origin || !takes(element_of(entry))) {
                ++index;
                continue;
            }
            const std::size_t clock = entry.origin->clock;
            const std::size_t element = entry.origin->element;
            index = NUV_TRY(replace_entry(fill_.day, index, clock, element, make(index)));
        }
        return {};
    }

    const PlanElement& element_of(const DayEntry& entry) const {
        return plan_.clocks[entry.origin->clock].elements[entry.origin->element];
    }

    std::string element_label(std::string_view first, const catalog::ClockElementRecord& element) const {
        return fmt::format("{} ({}) {} : {} {} : {}", first, table_word(element.table_element), options_.title_caption,
                           element.title, options_.id_caption, element.id_element);
    }

    const std::string& failure_text(ValidityFailure failure) const {
        switch (failure) {
        case ValidityFailure::DateRange: return options_.validity_not_enabled;
        case ValidityFailure::Month: return options_.month_not_enabled;
        case ValidityFailure::Hour: break;
        }
        return options_.hour_not_enabled;
    }

    std::vector<catalog::DailyRow> placeholder(catalog::DailyRow slot, std::string_view label) const {
        std::vector<catalog::DailyRow> rows;
        rows.push_back(message_note_row(std::move(slot), label));
        return rows;
    }

    std::vector<catalog::DailyRow> fixed_rows(std::size_t index) {
        const DayEntry& entry = fill_.day.entries[index];
        const std::size_t clock = entry.origin->clock;
        const std::size_t element_index = entry.origin->element;
        const catalog::ClockElementRecord& element = element_of(entry).element;
        catalog::DailyRow slot = slot_row(fill_.keys, plan_.clocks[clock], element);
        if (is_note_table(element.table_element)) return note_rows(std::move(slot), element);
        if (catalog::is_blocks_table(element.table_element)) {
            const auto source = fill_.block_sources.find(ElementOrigin{clock, element_index});
            if (source == fill_.block_sources.end())  // no day defines the block
                return block_rows(fill_, clock, element_index, std::move(slot), std::nullopt, {});
            const BlockSource& block = source->second;
            if (block.kind == BlockSource::Kind::SameDay) return {};  // copied once the passes are over
            return block_rows(fill_, clock, element_index, std::move(slot), block.date, block.rows);
        }
        const std::string word(table_word(element.table_element));
        const auto found = fill_.fixed_rows.find(ElementKey{word, element.id_element});
        if (found == fill_.fixed_rows.end()) return placeholder(std::move(slot), element_label(options_.unscheduled, element));
        const SharedRow& row = found->second;
        if (const auto failure = validity_failure(*row, plan_.date, element.run_time))
            return placeholder(std::move(slot), element_label(failure_text(*failure), element));
        if (word == "shows") return show_rows(fill_, clock, element_index, slot, row->to_map());
        if (word == "programs") return program_or_placeholder(std::move(slot), row->to_map());
        catalog::DailyRow placed = element_row(plan_, slot, word, row->to_map());
        if (element.modified_by_user) {
            placed.modified_by_user = true;
            placed.marks.markin = element.marks.markin;
            placed.marks.markout = element.marks.markout;
        }
        rules::record_play(fill_.rules, word, element.id_element, row, element.run_time);
        std::vector<catalog::DailyRow> rows;
        rows.push_back(std::move(placed));
        return rows;
    }

    std::vector<catalog::DailyRow> note_rows(catalog::DailyRow row, const catalog::ClockElementRecord& element) {
        const std::string_view text = note_text(element);
        if (text.starts_with("RULEOFF")) return {};
        row.table_element = "NOTE";
        row.title = std::string(text);
        row.note = std::string(text);
        schedule::set_break_date(row, plan_.date, plan_.day_start);
        if (text.starts_with("ADVSPACE")) {
            row.adjustable = false;
            row.chain = false;
        } else {
            row.marks.markout = element.marks.markout;
            if (!plan_.channel.is_tv) {
                if (text.size() >= 10 && text.starts_with("TIMESIGNAL")) {
                    row.category = element.category;
                    if (!row.category.empty()) {
                        const auto length = fill_.time_signal_lengths.find(row.category);
                        row.marks.markin = 0;
                        row.marks.markout = length == fill_.time_signal_lengths.end() ? 0 : length->second;
                    }
                } else if (text.starts_with("ANNOUNCE")) {
                    row.category = element.category;
                }
            }
        }
        std::vector<catalog::DailyRow> rows;
        rows.push_back(std::move(row));
        return rows;
    }

    std::vector<catalog::DailyRow> program_or_placeholder(catalog::DailyRow slot, const catalog::RowMap& program) {
        std::optional<std::vector<catalog::DailyRow>> rows = program_rows(fill_, slot, program);
        if (rows) return std::move(*rows);
        return placeholder(std::move(slot), program_missing_text(options_, program));
    }

    // The candidate set a slot of the filter draws from: the only one, or, among several, the
    // next one with rows in the filter's rotation, which every slot of the filter shares.
    std::optional<std::size_t> choose_set(std::int64_t filter, const std::vector<std::size_t>& sets) {
        if (sets.empty()) return std::nullopt;
        if (sets.size() == 1) return sets.front();
        std::uint64_t& counter = set_counters_[filter];
        for (std::size_t tries = 0; tries < sets.size(); ++tries) {
            const std::size_t set = sets[counter % sets.size()];
            ++counter;
            if (!plan_.candidate_sets[set].rows.empty()) return set;
        }
        return std::nullopt;
    }

    // Asked while the mode is ask: the answer fixes the mode for the rest of the run.
    bool retry_allowed() {
        if (retry_ == RetryMode::Ask) retry_ = ask_retry_() ? RetryMode::Automatic : RetryMode::Disabled;
        return retry_ == RetryMode::Automatic;
    }

    std::vector<catalog::DailyRow> slot_rows(std::size_t index) {
        const DayEntry& entry = fill_.day.entries[index];
        const PlanElement& planned = element_of(entry);
        const catalog::ClockElementRecord& element = planned.element;
        catalog::DailyRow slot = slot_row(fill_.keys, plan_.clocks[entry.origin->clock], element);
        if (!planned.filter)
            return placeholder(std::move(slot),
                               fmt::format("{} (filters) {} : {} {} : {}", options_.unscheduled, options_.title_caption,
                                           element.title, options_.id_caption, element.id_element));
        const std::int64_t filter = *planned.filter;
        slot.id_filter = filter;
        const auto details = plan_.filter_map.find(filter);
        const catalog::Filter none;
        const catalog::Filter& about = details == plan_.filter_map.end() ? none : details->second;
        const std::string label = fmt::format("{} ({}) {}", options_.unscheduled, about.table_element, about.description);
        if (!options_.filters.empty() && !in_selection(options_.filters, filter)) return placeholder(std::move(slot), label);

        LogLines& lines = scratch_log_;
        lines.clear();
        lines.push_back("Filter = " + about.description);
        std::optional<SlotChoice> choice;
        const std::optional<std::size_t> set = choose_set(filter, planned.set_indexes);
        if (set) {
            SlotRequest request;
            request.rows = fill_.day.summaries;
            request.current = index;
            request.slot_rules = planned.slot_rules;
            request.time_ms = element.run_time;
            request.set_index = *set;
            request.filter_id = filter;
            request.shuffle_percent = about.shuffle_perc;
            choice = rules::check_candidate(fill_.rules, request, lines);
            if (!choice->found && retry_allowed()) {
                request.ignore_unimportant = true;
                slot.ignored_unimportant_rules = true;
                choice = rules::check_candidate(fill_.rules, request, lines);
            }
        }
        const bool found = choice && choice->found;
        const std::string result =
            found ? fmt::format("Result = FOUND (Time = {})", rules::hms_text(element.run_time)) : "Result = NOT FOUND";
        lines.insert(2, result);
        logs_.push_back(SlotLog{slot.key, lines});
        if (!found) return placeholder(std::move(slot), label);
        return chosen_rows(std::move(slot), *set, choice->row, element.run_time);
    }

    std::vector<catalog::DailyRow> chosen_rows(catalog::DailyRow slot, std::size_t set_index, std::size_t row,
                                               std::int64_t run_time) {
        const CandidateSet& set = plan_.candidate_sets[set_index];
        SetRotation& rotation = fill_.rules.rotation[set_index];
        ++rotation.position;
        if (rotation.position < set.rows.size()) {
            ++rotation.counter;
            rotation.stamps[row] = rotation.counter;
        } else {
            rotation.position = 0;
        }
        const SharedRow& chosen = set.rows[row];
        if (set.table == "programs") return program_or_placeholder(std::move(slot), chosen->to_map());
        rules::record_play(fill_.rules, set.table, row_int(*chosen, "id"), chosen, run_time);
        std::vector<catalog::DailyRow> rows;
        rows.push_back(element_row(plan_, slot, set.table, chosen->to_map()));
        return rows;
    }

    FillState& fill_;
    const GenerationPlan& plan_;
    const FillOptions& options_;
    const AskRetry& ask_retry_;
    RetryMode retry_;
    std::map<std::int64_t, std::uint64_t> set_counters_;  // by filter: the next of its sets to try
    std::vector<SlotLog> logs_;
    // Each slot's log is written here and kept as a copy of its own size: a log of thousands
    // of tries grown in place would be copied and faulted in afresh at every doubling.
    LogLines scratch_log_;
};

// Announces go where the day asks for them, chosen among the channel's announces with the
// ones the history played last put last.
GenerateResult<void> place_announces(catalog::Catalog& catalog, const FillState& fill,
                                     std::vector<catalog::DailyRow>& rows, std::string_view unscheduled) {
    const std::string placeholder_head = fmt::format("{} {}", unscheduled, "ANNOUNCE");
    const bool asked = std::any_of(rows.begin(), rows.end(), [&](const catalog::DailyRow& row) {
        return row.note.starts_with("ANNOUNCE") || row.title.starts_with(placeholder_head);
    });
    if (!asked) return {};
    const GenerationPlan& plan = *fill.plan;
    std::vector<std::string> channels{catalog::ref_channel_code(plan::channel_summary(plan.channel), "announces")};
    if (plan.channel.use_common_channel) channels.emplace_back();
    announces::AnnounceContext context;
    context.announces = NUV_TRY(catalog.generation().rows_of_channels("announces", channels));
    std::vector<HistoryEntry> plays = announce_plays(fill.rules.history.plays);
    std::stable_sort(plays.begin(), plays.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return std::pair(b.date, b.time_ms) < std::pair(a.date, a.time_ms);
    });
    for (const HistoryEntry& play : plays)
        if (std::find(context.recent_announces.begin(), context.recent_announces.end(), play.id) ==
            context.recent_announces.end())
            context.recent_announces.push_back(play.id);
    context.table = plan.prefix + "_announces";
    context.label = std::string(unscheduled);
    announces::choose_announces(context, rows);
    return {};
}

// Positions 2, 4, 6...: room for a row between any two without renumbering the day.
void number_rows(std::vector<catalog::DailyRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        catalog::DailyRow& row = rows[i];
        row.position = 2 * static_cast<std::int64_t>(i + 1);
        if (announces::keeps_on_air_window(row)) continue;  // a refrain announce plays its window
        row.on_air_mark_in = row.marks.markin;
        row.on_air_mark_out = row.marks.markout;
        row.on_air_duration = std::max<std::int64_t>(0, row.marks.markout - row.marks.markin);
    }
}

}  // namespace

GenerateResult<FilledDay> fill_day(catalog::Catalog& catalog, const GenerationPlan& plan, CandidateHistory history,
                                   std::vector<catalog::DailyRow> existing, const FillOptions& options,
                                   const AskRetry& ask_retry, std::uint64_t seed) {
    FillState fill;
    fill.plan = &plan;
    fill.options = &options;
    fill.day = NUV_TRY(lay_out_day(plan, std::move(existing), options.filters));
    NUV_TRY(load_element_data(catalog, fill));
    fill.rules = rules::build_context(plan, std::move(history), seed);
    fill.keys = RandomState(seed);

    Run run(fill, options, ask_retry);
    NUV_TRY(run.fixed_pass());
    bool first = true;
    for (const std::vector<std::int64_t>& ids : filter_passes(plan)) {
        NUV_TRY(run.filter_pass(ids, first));
        first = false;
    }
    NUV_TRY(run.same_day_blocks());

    FilledDay day;
    for (DayEntry& entry : fill.day.entries)
        if (entry.done) day.rows.push_back(std::move(entry.row));
    NUV_TRY(place_announces(catalog, fill, day.rows, options.unscheduled));
    for (catalog::DailyRow& row : day.rows)
        if (row.errors) row.note = error_flags(row, options.filters);
    schedule::advupdate::drop_duplicate_intermissions(day.rows);
    number_rows(day.rows);
    day.slot_logs = run.take_logs();
    day.retry = run.retry();
    return day;
}

}  // namespace nuv::generate::create

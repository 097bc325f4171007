#include "generate/rules/rule_check.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "generate/params/rule_field_values.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/element_texts.hpp"
#include "generate/rules/rule_predicates.hpp"
#include "generate/rules/rule_tests.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::generate::rules {

namespace {

// The order in which a slot's constraints are tested, by rule type: the cheap tests on the
// candidate alone first, those that visit the day and the plays after.
constexpr RuleType kTestOrder[] = {RuleType::Range,    RuleType::Selection, RuleType::MinimumSeparation,
                                   RuleType::Sequence, RuleType::Step,      RuleType::Offset};

// A slot's candidates sorted from the front on demand: the first `sorted` are the smallest in
// order, the others follow in any order. Each step sorts at least as many again, so a slot
// that tries them all pays about one whole sort.
class OrderedCandidates {
public:
    explicit OrderedCandidates(std::vector<OrderKey>& order) : order_(order) {}

    // Sorts so that the first `count` (at most all) are in their places.
    void sort_through(std::size_t count) {
        if (count <= sorted_) return;
        const std::size_t size = order_.size();
        const std::size_t end = std::min(size, std::max({count, 2 * sorted_, kFirstStep}));
        const auto first = order_.begin() + static_cast<std::ptrdiff_t>(sorted_);
        const auto last = order_.begin() + static_cast<std::ptrdiff_t>(end);
        if (end < size) std::nth_element(first, last, order_.end());
        std::sort(first, last);
        sorted_ = end;
    }

private:
    static constexpr std::size_t kFirstStep = 256;
    std::vector<OrderKey>& order_;
    std::size_t sorted_ = 0;
};

struct Entry {
    const PlanRule* rule = nullptr;
    const RuleConstraint* constraint = nullptr;
    std::size_t index = 0;
    std::size_t number = 0;  // in the context's numbering of constraints
    bool applies = false;
};

// The rows of the day of a slot's table as one constraint tells them apart, worked out once
// per slot try, the first time a candidate needs them: each row's keys (ascending by key,
// then row) or the flagged rows, and for a selection the rows it counts.
struct DayIndex {
    bool made = false;
    SameBy by = SameBy::Never;
    std::vector<std::int64_t> keys;      // with rows, for SameBy::Keys
    std::vector<std::uint32_t> rows;     // by key for SameBy::Keys; the flagged rows for SameBy::Flag
    std::vector<char> counted;
    std::int64_t counted_rows = 0;
};

// The sameness keys of a row of the day for a constraint, kept by row for the run.
const SameKeys& row_same_keys(RuleContext& context, const RowSummary& row, const Entry& entry) {
    auto [found, added] = context.row_keys.try_emplace(row.row.get());
    RowKeys& keys = found->second;
    if (added || keys.id != row.id || keys.table != row.table) {
        keys.row = row.row;
        keys.id = row.id;
        keys.table = row.table;
        keys.by_constraint.assign(context.constraint_numbers.size(), std::nullopt);
    }
    std::optional<SameKeys>& same = keys.by_constraint[entry.number];
    if (!same) {
        // A row of the day as the tests see it: its table lower-cased, no texts of its own.
        const std::string table = domain::ascii_lower(row.table);
        same = same_keys(context, *entry.constraint, Candidate{table, row.row.get(), row.id, nullptr});
    }
    return *same;
}

void make_day_index(RuleContext& context, const SlotRequest& request, std::string_view table, const Entry& entry,
                    DayIndex& index) {
    index.made = true;
    index.by = same_by(*entry.constraint);
    std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
    for (std::size_t i = 0; i < request.rows.size() && index.by != SameBy::Never; ++i) {
        const RowSummary& row = request.rows[i];
        if (i == request.current || !row.placed || !domain::equals_ascii_ci(row.table, table)) continue;
        const SameKeys& same = row_same_keys(context, row, entry);
        const auto at = static_cast<std::uint32_t>(i);
        if (index.by == SameBy::Flag) {
            if (same.flag) index.rows.push_back(at);
        } else {
            for (const std::int64_t key : same.keys) keyed.emplace_back(key, at);
        }
    }
    std::sort(keyed.begin(), keyed.end());
    for (const auto& [key, row] : keyed) {
        index.keys.push_back(key);
        index.rows.push_back(row);
    }
    if (rule_type_of(entry.constraint->rule_type) != RuleType::Selection) return;
    index.counted.assign(request.rows.size(), 0);
    for (std::size_t i = 0; i < request.rows.size(); ++i)
        if (i != request.current && counts_for_selection(*entry.rule, *entry.constraint, request, request.rows[i])) {
            index.counted[i] = 1;
            ++index.counted_rows;
        }
}

Candidate candidate_of(const RuleContext& context, std::size_t set, std::size_t row, std::string_view table) {
    const CandidateFacts& facts = context.candidate_facts[set][row];
    return {table, context.plan->candidate_sets[set].rows[row].get(), facts.id, facts.texts};
}

// The candidate of a try, read from the run's facts only when a test needs more than what
// the run kept of it: most tries of a slot meet candidates whose answers are all known.
class TriedRow {
public:
    TriedRow(const RuleContext& context, std::size_t set, std::size_t row, std::string_view table)
        : context_(context), set_(set), row_(row), table_(table) {}

    const Candidate& get() {
        if (!candidate_) candidate_ = candidate_of(context_, set_, row_, table_);
        return *candidate_;
    }

private:
    const RuleContext& context_;
    std::size_t set_;
    std::size_t row_;
    std::string_view table_;
    std::optional<Candidate> candidate_;
};

// The set's arrays of what its tried rows gave, made on its first try, with a column for
// each constraint of the set's rules.
TriedSet& tried_set(RuleContext& context, std::size_t set) {
    TriedSet& tried = context.tried[set];
    const CandidateSet& candidates = context.plan->candidate_sets[set];
    const std::size_t rows = candidates.rows.size();
    if (tried.line.size() != rows) {
        tried.columns.assign(context.constraint_numbers.size(), 0);
        tried.width = 0;
        for (const std::int64_t id : candidates.rules) {
            const auto rule = context.plan->rules.find(id);
            if (rule == context.plan->rules.end()) continue;
            for (std::size_t k = 0; k < rule->second.constraints.size(); ++k) {
                std::uint32_t& column = tried.columns[context.constraint_numbers.at({id, k})];
                if (!column) column = static_cast<std::uint32_t>(++tried.width);
            }
        }
        const std::size_t cells = rows * tried.width;
        tried.line.assign(rows, 0);
        tried.cells.assign(cells, TriedSet::Cell{});
    }
    return tried;
}

std::uint32_t add_line(RuleContext& context, std::string_view line) {
    context.lines.push_back(line);
    return static_cast<std::uint32_t>(context.lines.size() - 1);
}

// The number of a line many candidates may write alike (a range's refusal, the same for every
// element out of the filter): written once, so that their tries read one line.
std::uint32_t shared_line(RuleContext& context, std::string line) {
    const auto [found, added] = context.shared_lines.try_emplace(std::move(line), 0);
    if (added) found->second = add_line(context, found->first);
    return found->second;
}

// The number of the candidate row's log line, "(id) title [artist]" (the artist part only
// with an artist), written once per row of the run, a hundred thousand of them.
std::uint32_t candidate_line(RuleContext& context, TriedSet& tried, std::size_t row, TriedRow& candidate) {
    std::uint32_t& number = tried.line[row];
    if (!number) {
        const Candidate& element = candidate.get();
        const StoredRow& values = *element.row;
        const std::string_view artist = values.text("artist");
        const std::string_view title = values.text("title");
        std::string line;
        line.reserve(title.size() + artist.size() + 26);
        line += '(';
        fmt::format_to(std::back_inserter(line), "{}", element.id);
        line.append(") ").append(title);
        if (!artist.empty()) line.append(" [").append(artist).append("]");
        number = add_line(context, line) + 1;
    }
    return number - 1;
}

// How the candidate's test of the entry's constraint goes: left out when the constraint's
// text field is blank in its row, else whether it is in the selection.
CandidateTest candidate_test(const RuleContext& context, CandidateTest& test, const Entry& entry, TriedRow& candidate) {
    if (test != CandidateTest::Unknown) return test;
    const RuleConstraint& constraint = *entry.constraint;
    const Candidate& element = candidate.get();
    if (field_class(constraint.field_code) == FieldClass::Text &&
        rule_field_value(*element.row, constraint.field_code, constraint.string_number).empty())
        test = CandidateTest::LeftOut;
    else if (constraint_member(context, constraint, entry.rule->from, element))
        test = CandidateTest::Member;
    else
        test = CandidateTest::NotMember;
    return test;
}

// The number of the candidate's sameness keys for the entry's constraint among the keys the
// constraint met.
std::uint32_t candidate_keys(RuleContext& context, std::uint32_t& number, const Entry& entry, TriedRow& candidate) {
    if (number) return number - 1;
    KeyedAnswers& keyed = context.keyed[entry.number];
    const auto [found, added] = keyed.numbers.try_emplace(same_keys(context, *entry.constraint, candidate.get()),
                                                          static_cast<std::uint32_t>(keyed.keys.size()));
    if (added) {
        keyed.keys.push_back(&found->first);
        keyed.tried.push_back(0);
        keyed.answer.push_back(0);
    }
    number = found->second + 1;
    return found->second;
}

// The rows of the day holding the candidate's element for the constraint, ascending.
std::span<const std::uint32_t> same_rows(const DayIndex& index, const SameKeys& candidate,
                                         std::vector<std::uint32_t>& merged) {
    if (index.by == SameBy::Flag) return index.rows;
    if (index.by == SameBy::Never || candidate.keys.empty()) return {};
    const auto range_of = [&](std::int64_t key) {
        const auto [first, last] = std::equal_range(index.keys.begin(), index.keys.end(), key);
        return std::span<const std::uint32_t>(index.rows.data() + (first - index.keys.begin()),
                                              static_cast<std::size_t>(last - first));
    };
    if (candidate.keys.size() == 1) return range_of(candidate.keys.front());
    merged.clear();
    for (const std::int64_t key : candidate.keys) {
        const std::span<const std::uint32_t> rows = range_of(key);
        merged.insert(merged.end(), rows.begin(), rows.end());
    }
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

// The ids of the sets of each filter a FILTER-FLD constraint names, by (filter, table), so
// that a selection test is one lookup.
void index_filter_sets(RuleContext& context) {
    for (const auto& [id, rule] : context.plan->rules)
        for (const RuleConstraint& constraint : rule.constraints) {
            if (constraint.field_code != RuleFieldCode::FilterField) continue;
            for (const CandidateSet& set : context.plan->candidate_sets) {
                if (set.filter_id != constraint.value_min) continue;
                auto& ids = context.filter_set_ids[{set.filter_id, domain::ascii_lower(set.table)}];
                ids.insert(set.ids.begin(), set.ids.end());
            }
        }
}

// The slot's constraints, grouped by rule type in test order; `applies` when the rule speaks
// of the set's table and is one of the slot's.
std::vector<Entry> slot_entries(const RuleContext& context, const CandidateSet& set, std::string_view table,
                                const SlotRequest& request) {
    std::vector<Entry> listed;
    for (const std::int64_t id : set.rules) {
        const auto rule = context.plan->rules.find(id);
        if (rule == context.plan->rules.end()) continue;
        const bool slot_rule =
            std::find(request.slot_rules.begin(), request.slot_rules.end(), id) != request.slot_rules.end();
        const bool applies = slot_rule && (rule->second.from.empty() || domain::equals_ascii_ci(rule->second.from, table));
        for (std::size_t k = 0; k < rule->second.constraints.size(); ++k)
            listed.push_back({&rule->second, &rule->second.constraints[k], k, context.constraint_numbers.at({id, k}),
                              applies});
    }
    std::vector<Entry> ordered;
    for (const RuleType type : kTestOrder)
        for (const Entry& entry : listed)
            if (rule_type_of(entry.constraint->rule_type) == type) ordered.push_back(entry);
    return ordered;
}

}  // namespace

RuleContext build_context(const GenerationPlan& plan, CandidateHistory history, std::uint64_t seed) {
    RuleContext context;
    context.plan = &plan;
    context.history = std::move(history);
    context.rng = RandomState(seed);
    if (context.history.last_transmitted.day) context.boundary_ms = context.history.last_transmitted.run_time;
    index_filter_sets(context);
    for (const auto& [id, rule] : plan.rules)
        for (std::size_t k = 0; k < rule.constraints.size(); ++k)
            context.constraint_numbers.emplace(ConstraintRef{id, k}, context.constraint_numbers.size());
    // What the slots' tries work out, by set and by constraint; a set's arrays are made on its
    // first try.
    context.tried.resize(plan.candidate_sets.size());
    context.keyed.resize(context.constraint_numbers.size());
    // The maps below get their room at once: the run's candidates and plays are known here,
    // and a hundred thousand entries would otherwise be rehashed a dozen times.
    std::size_t candidate_rows = 0;
    for (const CandidateSet& set : plan.candidate_sets) candidate_rows += set.rows.size();
    // The plays get room for about one per element of the day's clocks: the history comes
    // sized to its own plays, and the run's first play would move them all.
    std::size_t placements = 0;
    for (const PlanClock& clock : plan.clocks) placements += clock.elements.size();
    context.history.plays.reserve(context.history.plays.size() + placements);
    context.candidate_elements.reserve(candidate_rows);
    context.texts.reserve(candidate_rows + context.history.plays.size());
    context.latest_play.reserve(context.history.plays.size());
    // Sets of one table overlap: a row's validity is read once, whatever the sets holding it.
    std::unordered_map<const StoredRow*, std::uint32_t> validity_of;
    validity_of.reserve(candidate_rows);
    ValidityColumns validity_columns_of_sets = validity_columns();
    std::unordered_map<std::string_view, std::size_t> artist_number;
    for (const CandidateSet& set : plan.candidate_sets) {
        context.rotation.push_back({std::vector<std::uint64_t>(set.rows.size(), 0), 0, 0});
        const std::string table = domain::to_lower_unicode(set.table);
        std::vector<CandidateFacts>& facts = context.candidate_facts.emplace_back();
        facts.reserve(set.rows.size());
        // A set whose rows each have an id of their own lists them in the rows' order.
        const bool ids_by_row = set.ids.size() == set.rows.size();
        for (std::size_t i = 0; i < set.rows.size(); ++i) {
            const StoredRow& row = *set.rows[i];
            const std::int64_t id = ids_by_row ? set.ids[i] : row_int(row, "id");
            auto [validity, added] = validity_of.try_emplace(&row);
            if (added) validity->second = valid_hours(read_validity(row, validity_columns_of_sets), plan.date);
            const auto element =
                context.candidate_elements.try_emplace(ElementKey{table, id}, context.candidate_elements.size()).first;
            facts.push_back({id, validity->second, &run_texts(context, table, row, id), element->second});
        }
        // The songs' artists as numbers, for the count of distinct artists of a slot.
        std::vector<std::uint32_t>& starts = context.artist_starts.emplace_back();
        std::vector<std::uint32_t>& numbers = context.artist_numbers.emplace_back();
        if (!is_songs_table(table)) continue;
        starts.reserve(facts.size() + 1);
        for (const CandidateFacts& fact : facts) {
            starts.push_back(static_cast<std::uint32_t>(numbers.size()));
            for (const std::string& artist : fact.texts->artists) {
                const auto number = artist_number.try_emplace(artist, artist_number.size()).first->second;
                numbers.push_back(static_cast<std::uint32_t>(number));
            }
        }
        starts.push_back(static_cast<std::uint32_t>(numbers.size()));
    }
    context.artist_count = artist_number.size();
    context.candidate_standing.assign(context.candidate_elements.size(), CandidateStanding{});
    // Plays of one element share its row: each selection is worked out once per element.
    const std::vector<HistoryEntry>& plays = context.history.plays;
    context.plays_in_time_order = std::is_sorted(plays.begin(), plays.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return std::tie(a.date, a.time_ms) < std::tie(b.date, b.time_ms);
    });
    const std::int64_t generated_day = domain::day_number(plan.date);
    context.offsets_follow_dates =
        context.plays_in_time_order && std::all_of(plays.begin(), plays.end(), [&](const HistoryEntry& play) {
            return play.day_offset == domain::day_number(play.date) - generated_day;
        });
    std::unordered_map<ElementRowKey, std::size_t, ElementRowKeyHash> element_of_key;
    element_of_key.reserve(plays.size());
    std::vector<Candidate> elements;
    std::vector<std::size_t> element_of_play;
    element_of_play.reserve(plays.size());
    for (std::size_t i = 0; i < plays.size(); ++i) {
        const ElementKey key{plays[i].table, plays[i].id};
        context.latest_play[key] = i;
        if (const auto element = context.candidate_elements.find(key); element != context.candidate_elements.end()) {
            CandidateStanding& standing = context.candidate_standing[element->second];
            standing.play_day = domain::day_number(plays[i].date);
            standing.play_time = plays[i].time_ms;
        }
        const auto [found, added] = element_of_key.try_emplace(element_row_key(plays[i]), elements.size());
        if (added) elements.push_back(play_candidate(context, plays[i]));
        element_of_play.push_back(found->second);
    }
    std::vector<char> member(elements.size());
    for (const auto& [id, rule] : plan.rules)
        for (std::size_t k = 0; k < rule.constraints.size(); ++k) {
            if (!visits_plays(rule.constraints[k])) continue;
            for (std::size_t e = 0; e < elements.size(); ++e)
                member[e] = constraint_member(context, rule.constraints[k], rule.from, elements[e]);
            std::vector<std::size_t>& selection = context.selection_plays[{id, k}];
            for (std::size_t i = 0; i < plays.size(); ++i)
                if (member[element_of_play[i]]) selection.push_back(i);
            if (!same_by_id(rule.constraints[k])) continue;
            auto& by_element = context.same_id_plays[{id, k}];
            for (const std::size_t i : selection) by_element[{plays[i].table, plays[i].id}].push_back(i);
        }
    return context;
}

SlotChoice check_candidate(RuleContext& context, const SlotRequest& request, LogLines& log) {
    const GenerationPlan& plan = *context.plan;
    const CandidateSet& set = plan.candidate_sets[request.set_index];
    if (set.rows.empty()) return {};
    const std::string table = domain::to_lower_unicode(set.table);
    const bool songs = is_songs_table(table);
    const std::vector<CandidateFacts>& facts = context.candidate_facts[request.set_index];
    const std::vector<std::uint64_t>& stamps = context.rotation[request.set_index].stamps;

    // The order and the artists seen are the context's, reused by every slot: a set of ten
    // thousand rows would otherwise map and fault in fresh memory on each try.
    std::vector<OrderKey>& order = context.slot_order;
    order.clear();
    order.reserve(set.rows.size());
    // Distinct artists counted by their numbers: seen[n] is true once artist n is counted.
    std::vector<char>& seen = context.slot_artists_seen;
    seen.assign(songs ? context.artist_count : 0, 0);
    std::size_t artists = 0;
    const std::vector<std::uint32_t>& artist_starts = context.artist_starts[request.set_index];
    const std::vector<std::uint32_t>& artist_numbers = context.artist_numbers[request.set_index];
    const std::int64_t hour = validity_moment(plan.date, request.time_ms).hour;
    for (std::size_t j = 0; j < set.rows.size(); ++j) {
        if (!((facts[j].valid_hours >> hour) & 1)) continue;
        const CandidateStanding& standing = context.candidate_standing[facts[j].element];
        order.push_back({standing.placed, standing.play_day, standing.play_time, static_cast<std::int64_t>(stamps[j]), j});
        if (songs)
            for (std::uint32_t a = artist_starts[j]; a < artist_starts[j + 1]; ++a)
                if (!seen[artist_numbers[a]]) {
                    seen[artist_numbers[a]] = 1;
                    ++artists;
                }
    }
    // The candidates are sorted only as far as the slot tries them (most slots place one of
    // the first few hundred of thousands); ties go by row, so the order is the one a whole
    // stable sort gives.
    OrderedCandidates ordered_candidates(order);

    std::string counts = fmt::format("(Max. element : {} / {}", order.size(), set.rows.size());
    if (songs) counts += fmt::format("  Max. artist : {}", artists);
    log.push_back(counts + ")");

    if (request.shuffle_percent > 0 && order.size() >= 2) {
        std::uint64_t k = shuffle_count(order.size(), request.shuffle_percent);
        if (k >= 2) {
            k = std::min<std::uint64_t>(k, order.size());
            ordered_candidates.sort_through(static_cast<std::size_t>(k));
            for (std::uint64_t i = k; i >= 2; --i) std::swap(order[i - 1], order[context.rng.next() % i]);
        }
    }

    if (request.ignore_unimportant) {
        const bool any_unimportant = std::any_of(set.rules.begin(), set.rules.end(), [&](std::int64_t id) {
            const auto rule = plan.rules.find(id);
            return rule != plan.rules.end() && !rule->second.important;
        });
        if (!any_unimportant) {
            log.push_back("--- No unimportant rules found ---");
            return {};
        }
        log.push_back("--- Ignore unimportant rules ---");
    }

    const std::vector<Entry> entries = slot_entries(context, set, table, request);
    std::vector<DayIndex> day_indexes(entries.size());
    // A test that compares a member of the selection with the day's rows and the plays reads
    // the candidate only through its sameness keys: within one try of the slot, candidates
    // with the same keys (the songs of one artist, among thousands by a few dozen) get the
    // same answer, kept by the constraint's number of the keys for this try.
    const std::uint64_t this_try = ++context.slot_tries;
    TriedSet& tried = tried_set(context, request.set_index);
    std::vector<std::uint32_t> merged;
    for (std::size_t place = 0; place < order.size(); ++place) {
        ordered_candidates.sort_through(place + 1);
        const std::size_t row = order[place].row;
        TriedRow candidate(context, request.set_index, row, table);
        log.push_back(context.lines[candidate_line(context, tried, row, candidate)]);
        // The log's line of the first constraint the candidate breaks: one of the run's lines,
        // or one of this test alone.
        std::optional<std::uint32_t> refusal;
        std::optional<std::string> refused;
        for (std::size_t e = 0; e < entries.size() && !refusal && !refused; ++e) {
            const Entry& entry = entries[e];
            if (!entry.applies) continue;
            if (request.ignore_unimportant && !entry.rule->important) continue;
            const RuleConstraint& constraint = *entry.constraint;
            TriedSet::Cell& cell = tried.cells[row * tried.width + tried.columns[entry.number] - 1];
            const CandidateTest test = candidate_test(context, cell.test, entry, candidate);
            if (test == CandidateTest::LeftOut) continue;
            const bool member = test == CandidateTest::Member;
            // A range reads the candidate alone: its answer holds for every slot that tries it.
            const bool own = rule_type_of(constraint.rule_type) == RuleType::Range;
            if (own && cell.own) {
                if (cell.own >= 2) refusal = cell.own - 2;
                continue;
            }
            // The tests that compare the candidate with the day's rows read the rows found.
            DayMatches day;
            const bool found = member && compares_day_rows(constraint);
            KeyedAnswers& answers = context.keyed[entry.number];
            // Keyed by its id, each element has an answer of its own.
            std::optional<std::uint32_t> keys;
            if (found) {
                const std::uint32_t number = candidate_keys(context, cell.keys, entry, candidate);
                if (!same_by_id(constraint)) {
                    if (answers.tried[number] == this_try) {
                        if (answers.answer[number]) refusal = answers.answer[number] - 1;
                        continue;
                    }
                    keys = number;
                }
                DayIndex& index = day_indexes[e];
                if (!index.made) make_day_index(context, request, table, entry, index);
                day.same = same_rows(index, *answers.keys[number], merged);
                day.counted = index.counted;
                day.counted_rows = index.counted_rows;
            }
            std::optional<std::string> violation = run_rule_test({context, request, candidate.get(), *entry.rule,
                                                                  constraint, entry.index, member,
                                                                  found ? &day : nullptr});
            std::optional<std::string> line;
            if (violation) {
                line.emplace("    ").append(*violation);
                if (!violation->empty() && !entry.rule->description.empty())
                    line->append(" [Rule violation = ").append(entry.rule->description).append("]");
            }
            if (keys) {
                answers.tried[*keys] = this_try;
                answers.answer[*keys] = line ? add_line(context, *line) + 1 : 0;
                if (line) refusal = answers.answer[*keys] - 1;
            } else if (own) {
                cell.own = line ? shared_line(context, std::move(*line)) + 2 : 1;
                if (cell.own >= 2) refusal = cell.own - 2;
            } else {
                refused = std::move(line);
            }
        }
        if (!refusal && !refused) return {true, row};
        log.push_back(refusal ? context.lines[*refusal] : std::string_view(*refused));
    }
    return {};
}

void record_play(RuleContext& context, std::string_view table, std::int64_t id, SharedRow row,
                 std::int64_t time_ms) {
    std::vector<HistoryEntry>& plays = context.history.plays;
    HistoryEntry& added = plays.emplace_back();
    added.table = domain::to_lower_unicode(table);
    added.row = row ? std::move(row) : empty_row();
    added.id = id;
    added.time_ms = time_ms;
    added.date = context.plan->date;
    added.source = PlaySource::Scheduled;
    const std::size_t index = plays.size() - 1;
    const ElementKey key{plays[index].table, id};
    // After every play at or before the new one: the lists stay ascending by (date, time).
    const Candidate candidate = play_candidate(context, added);
    for (const auto& [rule_id, rule] : context.plan->rules)
        for (std::size_t k = 0; k < rule.constraints.size(); ++k) {
            const RuleConstraint& constraint = rule.constraints[k];
            if (!visits_plays(constraint) || !constraint_member(context, constraint, rule.from, candidate)) continue;
            const ConstraintRef ref{rule_id, k};
            insert_in_time_order(plays, context.selection_plays[ref], index);
            if (same_by_id(constraint)) insert_in_time_order(plays, context.same_id_plays[ref][key], index);
            index_same_play(context, ref, constraint, index);
        }
    context.latest_play[key] = index;
    ++context.placed_count[key];
    if (const auto element = context.candidate_elements.find(key); element != context.candidate_elements.end()) {
        CandidateStanding& standing = context.candidate_standing[element->second];
        standing.play_day = domain::day_number(plays[index].date);
        standing.play_time = plays[index].time_ms;
        ++standing.placed;
    }
}

std::uint64_t shuffle_count(std::size_t count, std::int64_t percent) {
    const double share = std::nearbyint(static_cast<double>(count) * static_cast<double>(percent) / 100.0);
    if (!(share > 0)) return 0;
    // 2^64 is exactly representable; anything at or above it does not fit.
    if (share >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(share);
}

}  // namespace nuv::generate::rules

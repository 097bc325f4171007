/*
 * Decides whether one constraint of a rule refuses a candidate for a slot: run_rule_test picks the
 * test by the rule type and returns the refusal text, or no value when the candidate passes. The
 * tests draw on two sources, the rows of the day through visit_rows and the history through
 * visit_plays. A visitor answering true only ends the walk; the refusal itself is kept in a
 * variable of the test. With test.day present, sameness of the day's rows is read from its ready
 * lists, otherwise each row is compared, and both ways must agree. Membership arrives ready in
 * test.member: range_test refuses non-members, step_test ignores it, and the other tests let
 * non-members pass.
 */
#include "generate/rules/rule_tests.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "generate/params/rule_field_values.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/element_texts.hpp"
#include "generate/rules/rule_predicates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace nuv::generate::rules {

namespace {

// Moves a time of day onto the scale of the neighbouring day, so that gaps across midnight can be
// measured.
constexpr std::int64_t kDayMs = 86'400'000;

// A row of the day seen as a candidate, for the sameness tests: its table lower-cased here.
struct RowCandidate {
    // Must stay declared before the candidate: members are initialised in declaration order, and
    // the candidate is built from this string.
    std::string table;
    Candidate candidate;

    explicit RowCandidate(const RowSummary& row)
        : table(domain::ascii_lower(row.table)), candidate{table, row.row.get(), row.id, nullptr} {}
    // The candidate is built from the table string of this very object, so copying is ruled out to
    // keep the two together.
    RowCandidate(const RowCandidate&) = delete;
    RowCandidate& operator=(const RowCandidate&) = delete;
};

// A row of the day holds the candidate's element: placed, of the candidate's table, and the
// same for the constraint.
bool holds_same(const RuleTest& test, const RowSummary& row) {
    // The row's index is worked out from its address, so the row must be an element of
    // test.request.rows and not a copy. The binary search needs day->same in ascending order.
    if (test.day) {
        const auto index = static_cast<std::uint32_t>(&row - test.request.rows.data());
        return std::binary_search(test.day->same.begin(), test.day->same.end(), index);
    }
    // The cheap checks come first, so that only a placed row of the right table is turned into a
    // candidate and compared.
    if (!row.placed || !domain::equals_ascii_ci(row.table, test.candidate.table)) return false;
    const RowCandidate other(row);
    return same_for_constraint(test.context, test.constraint, other.candidate, test.candidate);
}

// Does not compare tables itself: visit_plays has already passed over the plays of other tables.
bool play_is_same(const RuleTest& test, const HistoryEntry& play) {
    return same_for_constraint(test.context, test.constraint, play_candidate(test.context, play), test.candidate);
}

// Reads table_text and not table, as separation_by_number does for rows that are not placed.
bool in_scope(const RuleTest& test, const RowSummary& row) { return table_in_scope(row.table_text, test.rule.from); }

// With apply_to 0 every row is admitted. With 1 a rule without a `from` still admits every row,
// while one with a `from` admits only rows sharing the slot's filter id. Any other value admits
// none.
bool apply_to_admits(const PlanRule& rule, const RuleConstraint& constraint, const SlotRequest& request,
                     const RowSummary& row) {
    if (constraint.apply_to == 0) return true;
    if (constraint.apply_to == 1) return rule.from.empty() || row.filter_id == request.filter_id;
    return false;
}

bool apply_to_admits(const RuleTest& test, const RowSummary& row) {
    return apply_to_admits(test.rule, test.constraint, test.request, row);
}

// The day offsets a visitor of plays answers for; it answers false for the others, which the
// visit may pass over unseen.
struct OffsetRange {
    // The defaults leave both ends open, so a visitor that gives no range is offered every play of
    // the lists.
    std::int64_t first = std::numeric_limits<std::int64_t>::min();
    std::int64_t last = std::numeric_limits<std::int64_t>::max();
};

// The plays of the constraint's selection of the candidate's table, latest first (earliest
// first when asked), until the visitor answers true.
template <class Visit>
void visit_plays(const RuleTest& test, Visit&& visit, bool earliest_first = false, OffsetRange range = {}) {
    // The lists hold indexes into this vector. They are looked for from the narrowest to the
    // widest: by id, by name, then the whole selection. The name and selection lists may still
    // hold plays that are not the same, so visitors test sameness again.
    const std::vector<HistoryEntry>& plays = test.context.history.plays;
    const auto visit_in_order = [&](auto first, auto last) {
        for (; first != last; ++first) {
            const HistoryEntry& play = plays[*first];
            if (!domain::equals_ascii_ci(play.table, test.candidate.table)) continue;
            if (visit(play)) return;
        }
    };
    // A list ascending by day offset: the plays of the range are one stretch of it.
    const auto stretch = [&](const std::vector<std::size_t>& list) {
        // Cutting by binary search is only possible while day offsets ascend along the list;
        // otherwise the whole list is walked, which is why visitors must repeat their own range
        // check. For offsets -3, -1, 0, 2 and the range -1 to 1 the stretch is -1, 0. The second
        // search starts from the first's result, so the reversed range 0 to -1 gives an empty
        // stretch and not a backward one.
        auto first = list.begin();
        auto last = list.end();
        if (test.context.offsets_follow_dates) {
            first = std::partition_point(first, last, [&](std::size_t i) { return plays[i].day_offset < range.first; });
            last = std::partition_point(first, last, [&](std::size_t i) { return plays[i].day_offset <= range.last; });
        }
        return std::pair(first, last);
    };
    const auto visit_list = [&](const std::vector<std::size_t>& list) {
        const auto [first, last] = stretch(list);
        if (earliest_first)
            visit_in_order(first, last);
        else
            visit_in_order(std::make_reverse_iterator(last), std::make_reverse_iterator(first));
    };
    // Where sameness is the id, the candidate's own plays are all the plays that can count.
    const auto by_id = test.context.same_id_plays.find({test.rule.id, test.index});
    // An entry for the constraint settles the matter even when the candidate has no list in it: it
    // then has no plays that count, and falling through to the wider lists would be wasted work.
    if (by_id != test.context.same_id_plays.end()) {
        const auto own = by_id->second.find(ElementKey{std::string(test.candidate.table), test.candidate.id});
        if (own != by_id->second.end()) visit_list(own->second);
        return;
    }
    // Where sameness is a name, the plays under the candidate's names: those of several
    // names merged in the selection's order, each once.
    std::vector<const std::vector<std::size_t>*> lists;
    if (same_plays(test.context, {test.rule.id, test.index}, test.constraint, test.candidate, lists)) {
        if (lists.size() == 1) {
            visit_list(*lists.front());
            return;
        }
        // Each list is cut to the range before merging, so that only plays that may matter are
        // sorted.
        std::vector<std::size_t> merged;
        for (const std::vector<std::size_t>* list : lists) {
            const auto [first, last] = stretch(*list);
            merged.insert(merged.end(), first, last);
        }
        // The index is the last sort key, which fixes the order of plays at the same moment and
        // puts two entries of one play side by side. The unique call below needs that: lists 2, 5
        // and 5, 7 become 2, 5, 7, and play 5 is counted once by visitors that count.
        std::sort(merged.begin(), merged.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(plays[a].date, plays[a].time_ms, a) < std::tie(plays[b].date, plays[b].time_ms, b);
        });
        merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        visit_list(merged);
        return;
    }
    // A constraint whose plays were not kept has no entry here, and its visitor is then never
    // called.
    const auto selection = test.context.selection_plays.find({test.rule.id, test.index});
    if (selection != test.context.selection_plays.end()) visit_list(selection->second);
}

// The rows before the slot, nearest first (backward), or after it (forward), until the
// visitor answers true.
template <class Visit>
void visit_rows(const RuleTest& test, bool backward, Visit&& visit) {
    // The current slot is left out of both directions. The backward loop tests before it
    // decrements, so a slot at index 0 visits nothing and the unsigned index does not wrap into an
    // access.
    const std::span<const RowSummary> rows = test.request.rows;
    if (backward) {
        for (std::size_t i = test.request.current; i-- > 0;)
            if (visit(rows[i])) return;
    } else {
        for (std::size_t i = test.request.current + 1; i < rows.size(); ++i)
            if (visit(rows[i])) return;
    }
}

// The day offsets whose magnitude is below the distance.
OffsetRange days_within(std::int64_t distance) {
    // A distance of 3 gives -2 to 2. A distance of zero or less gives the reversed range 0 to -1,
    // which holds no offset.
    if (distance <= 0) return {0, -1};
    return {domain::sat_sub(1, distance), domain::sat_sub(distance, 1)};
}

// The day offsets of the plays an offset test looks at on one side of the slot: none after
// the day before it, none before the day after it, and for a distance in days with a number
// no more than its days away.
OffsetRange offset_side(const RuleConstraint& constraint, bool backward) {
    // Day 0 belongs to both ranges because the visitor in offset_test splits that day at the
    // boundary time. With max_days 3 the side before is -3 to 0 and the side after 0 to 3; a
    // negative max_days leaves both empty.
    OffsetRange range;
    if (backward)
        range.last = 0;
    else
        range.first = 0;
    if (constraint.distance_type == 2) {
        if (constraint.max_days < 0) return {0, -1};
        if (backward)
            range.first = -constraint.max_days;
        else
            range.last = constraint.max_days;
    }
    return range;
}

// A share rounded to the nearest whole number, ties to even, held to the 64-bit range.
std::int64_t rounded(double value) { return domain::saturating_trunc(std::nearbyint(value)); }

std::int64_t field_number(const StoredRow& row, const RuleConstraint& constraint) {
    return catalog::vb_clng(rule_field_value(row, constraint.field_code, constraint.string_number));
}

// Rows of the day are checked first, then the plays of the day before, the same day and the day
// after. A row at exactly the distance is refused, while a play must be nearer than the distance:
// with 30 minutes, a row 30 minutes away refuses and a play 30 minutes away does not.
std::optional<std::string> separation_by_time(const RuleTest& test) {
    const std::int64_t distance = test.constraint.distance;
    const std::int64_t time = test.request.time_ms;
    if (test.day) {
        // This branch has no check for the current slot, unlike the one below, so it relies on
        // day->same leaving that slot out.
        for (const std::uint32_t i : test.day->same) {
            const std::int64_t delta = domain::sat_sub(time, test.request.rows[i].time_ms);
            if (domain::sat_abs(delta) <= distance)
                return fmt::format("Minimum separation (Time) = {} / {}", hms_text(delta), hms_text(distance));
        }
    } else {
        // The time is compared before sameness, which costs more and is only needed for rows close
        // enough to matter.
        for (std::size_t i = 0; i < test.request.rows.size(); ++i) {
            const RowSummary& row = test.request.rows[i];
            if (i == test.request.current || !row.placed) continue;
            const std::int64_t delta = domain::sat_sub(time, row.time_ms);
            if (domain::sat_abs(delta) <= distance && holds_same(test, row))
                return fmt::format("Minimum separation (Time) = {} / {}", hms_text(delta), hms_text(distance));
        }
    }
    std::optional<std::string> violation;
    // The slot or the play is moved by a day so that the gap crosses midnight. For a slot at 00:10
    // and a play at 23:50 the day before, 600,000 + 86,400,000 - 85,800,000 gives 1,200,000 ms, or
    // 20 minutes.
    visit_plays(test, [&](const HistoryEntry& play) {
        std::int64_t gap = 0;
        if (play.day_offset == -1)
            gap = domain::sat_abs(domain::sat_sub(domain::sat_add(time, kDayMs), play.time_ms));
        else if (play.day_offset == 0)
            gap = domain::sat_abs(domain::sat_sub(time, play.time_ms));
        else if (play.day_offset == 1)
            gap = domain::sat_abs(domain::sat_sub(domain::sat_add(play.time_ms, kDayMs), time));
        else
            return false;
        // The gap is never negative, so a distance of zero or less refuses no play.
        if (gap < distance && play_is_same(test, play))
            violation = fmt::format("Minimum separation (Time) = {} / {}", hms_text(gap), hms_text(distance));
        return violation.has_value();
    }, false, {-1, 1});
    return violation;
}

// One other row of the day with the same element refuses at once, whatever the distance, even
// zero. Only the plays of history are measured against it: with a distance of 3, a play 2 days
// away refuses and one 3 days away does not.
std::optional<std::string> separation_by_days(const RuleTest& test) {
    const std::int64_t distance = test.constraint.distance;
    bool on_the_day = test.day && !test.day->same.empty();
    for (std::size_t i = 0; i < test.request.rows.size() && !test.day && !on_the_day; ++i)
        on_the_day = i != test.request.current && holds_same(test, test.request.rows[i]);
    if (on_the_day) return fmt::format("Minimum separation (Days) = 0 / {}", distance);
    std::optional<std::string> violation;
    visit_plays(test, [&](const HistoryEntry& play) {
        if (domain::sat_abs(play.day_offset) < distance && play_is_same(test, play))
            violation = fmt::format("Minimum separation (Days) = {} / {}", play.day_offset, distance);
        return violation.has_value();
    }, false, days_within(distance));
    return violation;
}

// Counts the elements standing between the slot and the nearest same element, on each side
// separately. With a distance of 3 and two other songs in between, n is 2 and the song is refused
// as 2 / 3. Placed rows of another table are passed over without counting.
std::optional<std::string> separation_by_number(const RuleTest& test) {
    const std::int64_t distance = test.constraint.distance;
    std::optional<std::string> violation;
    for (const bool backward : {true, false}) {
        std::int64_t n = 0;
        visit_rows(test, backward, [&](const RowSummary& row) {
            if (row.placed) {
                if (!domain::equals_ascii_ci(row.table, test.candidate.table)) return false;
                if (!holds_same(test, row)) {
                    n = domain::sat_add(n, 1);
                    return false;
                }
                if (n < distance) violation = fmt::format("Minimum separation (Number) = {} / {}", n, distance);
                return true;
            }
            // The count never falls, so once it reaches the distance no row further on can refuse.
            // An open row counts only when its table_text is the candidate's table, since an
            // element of that table is expected there.
            if (n >= distance) return true;
            if (domain::equals_ascii_ci(row.table_text, test.candidate.table)) n = domain::sat_add(n, 1);
            return false;
        });
        if (violation) return violation;
    }
    return std::nullopt;
}

// The marks of up to `limit` rows in scope on one side of the slot, nearest first: 1 for the
// same element, -1 for another, 0 for an open slot or a placeholder.
std::vector<int> sequence_marks(const RuleTest& test, bool backward, std::int64_t limit) {
    // The limit applies to marks and not to rows: rows out of scope or not admitted leave no mark,
    // so the walk may go well past `limit` rows.
    std::vector<int> marks;
    visit_rows(test, backward, [&](const RowSummary& row) {
        if (static_cast<std::int64_t>(marks.size()) >= limit) return true;
        if (!in_scope(test, row) || !apply_to_admits(test, row)) return false;
        if (!row.placed || row.placeholder)
            marks.push_back(0);
        else
            marks.push_back(holds_same(test, row) ? 1 : -1);
        return false;
    });
    return marks;
}

// The others right before a run of the element, on one side: a violation when fewer than the
// distance separate it from an earlier run.
std::optional<std::string> sequence_gap(const RuleTest& test, std::span<const int> side) {
    // Expects the marks that follow the candidate's run. With a distance of 3, the marks -1, -1, 1
    // give a gap of 2 and a refusal; in -1, 0, 1 the open slot ends the count, and the gap is not
    // judged because it is not yet known what will stand there.
    std::size_t gap = 0;
    while (gap < side.size() && side[gap] == -1) ++gap;
    if (gap < side.size() && side[gap] == 1 && static_cast<std::int64_t>(gap) < test.constraint.distance)
        return fmt::format("Sequence (Minimum distance) = {} / {}", gap, test.constraint.distance);
    return std::nullopt;
}

}  // namespace

// Membership already holds the verdict, so what follows only words the refusal.
std::optional<std::string> range_test(const RuleTest& test) {
    if (test.member) return std::nullopt;
    const RuleConstraint& constraint = test.constraint;
    if (constraint.field_code == RuleFieldCode::FilterField) return fmt::format("Range = (Filter) {}", constraint.value);
    if (constraint.field_code == RuleFieldCode::Length)
        return fmt::format("Range = {} / {} - {}", hms_text(element_length(*test.candidate.row)),
                           hms_text(constraint.value_min), hms_text(constraint.value_max));
    // Fields that are not numeric have no number to show, and 0 stands in the text.
    const std::int64_t value =
        field_class(constraint.field_code) == FieldClass::Numeric ? field_number(*test.candidate.row, constraint) : 0;
    return fmt::format("Range = {} / {} - {}", value, constraint.value_min, constraint.value_max);
}

// Both counts start at 1 for the candidate itself, which also keeps the division below from
// meeting a zero.
std::optional<std::string> selection_test(const RuleTest& test) {
    if (!test.member) return std::nullopt;
    std::int64_t rows = 1;
    std::int64_t same = 1;
    if (test.day) {
        rows += test.day->counted_rows;
        // The list of same rows may include rows that do not count for the rule, so each adds its
        // own counted value and not a fixed 1.
        for (const std::uint32_t i : test.day->same) same += test.day->counted[i];
    } else {
        for (std::size_t i = 0; i < test.request.rows.size(); ++i) {
            const RowSummary& row = test.request.rows[i];
            if (i == test.request.current || !counts_for_selection(test.rule, test.constraint, test.request, row)) continue;
            ++rows;
            if (holds_same(test, row)) ++same;
        }
    }
    // The limit is compared with the share held before the candidate is added, while the text
    // shows the share with it. With 9 other rows of which 2 are the same, the unit is 10 and the
    // share 20: a maximum of 20 refuses with 30% / 20%, and a maximum of 21 lets it pass. A
    // maximum of 0 refuses every member.
    const double unit = 100.0 / static_cast<double>(rows);
    const double share = static_cast<double>(same - 1) * unit;
    if (rounded(share) < test.constraint.max_number) return std::nullopt;
    return fmt::format("% Selection (Exceed max) = {}% / {}%", rounded(unit + share), test.constraint.max_number);
}

// An unknown distance type refuses nothing.
std::optional<std::string> separation_test(const RuleTest& test) {
    if (!test.member) return std::nullopt;
    switch (test.constraint.distance_type) {
    case 0: return separation_by_time(test);
    case 1: return separation_by_days(test);
    case 2: return separation_by_number(test);
    default: return std::nullopt;
    }
}

std::optional<std::string> sequence_test(const RuleTest& test) {
    if (!test.member) return std::nullopt;
    const RuleConstraint& constraint = test.constraint;
    // A side needs at most the marks of a permitted run plus those of a gap as long as the
    // distance, and twice the larger of the two covers that. A distance of 3 and a maximum of 2
    // give 8 marks. Negative settings would give a limit below 2, and one mark is then read.
    std::int64_t limit =
        domain::sat_add(domain::sat_mul(2, std::max(constraint.distance, constraint.max_number)), 2);
    if (limit < 2) limit = 1;
    const std::vector<int> before = sequence_marks(test, true, limit);
    const std::vector<int> after = sequence_marks(test, false, limit);
    // The run of the element through the candidate, counted on both sides (nearest first).
    std::size_t run_before = 0;
    while (run_before < before.size() && before[run_before] == 1) ++run_before;
    std::size_t run_after = 0;
    while (run_after < after.size() && after[run_after] == 1) ++run_after;
    // The candidate joins the runs on both sides, so one same element before and one after make a
    // run of 3, refused with a maximum of 2. This comes before the gap checks, which start where
    // the run ends.
    const std::size_t run = run_before + 1 + run_after;
    if (static_cast<std::int64_t>(run) > constraint.max_number)
        return fmt::format("Sequence (Exceed max consecutive element) = {}", constraint.max_number);
    if (auto gap = sequence_gap(test, std::span<const int>(before).subspan(run_before))) return gap;
    return sequence_gap(test, std::span<const int>(after).subspan(run_after));
}

// Compares the candidate with the nearest usable row on each side. Rows passed on the way widen
// the allowed step, since the values may have moved gradually across them.
std::optional<std::string> step_test(const RuleTest& test) {
    const RuleConstraint& constraint = test.constraint;
    const RowSummary& slot = test.request.rows[test.request.current];
    const StoredRow& candidate_row = *test.candidate.row;
    std::optional<std::string> violation;
    for (const bool backward : {true, false}) {
        // These two fields concern a single join: TextureIn is only compared with the row after
        // the slot, TextureOut only with the row before it.
        if (backward && constraint.field_code == RuleFieldCode::TextureIn) continue;
        if (!backward && constraint.field_code == RuleFieldCode::TextureOut) continue;
        std::int64_t n = 0;
        visit_rows(test, backward, [&](const RowSummary& row) {
            if (!in_scope(test, row)) return false;
            // With apply_to 0 the comparison stays among rows of the slot's own clock_begin. Going
            // backward, a smaller clock_begin ends the side and a larger one is passed over; going
            // forward it is the reverse.
            if (constraint.apply_to == 0) {
                if (row.clock_begin != slot.clock_begin)
                    return backward ? row.clock_begin < slot.clock_begin : row.clock_begin > slot.clock_begin;
            } else if (!apply_to_admits(test, row)) {
                return false;
            }
            // Placeholders are dropped before the count, so unlike open rows they do not widen the
            // range.
            if (row.placeholder) return false;
            n = domain::sat_add(n, 1);
            // An open row is normally counted and passed. Only when both limits are 0, for a rule
            // without `from`, does it end the side, because scaling a zero range by the count
            // would not widen it.
            if (!row.placed)
                return constraint.apply_to == 0 && test.rule.from.empty() && constraint.value_min == 0 &&
                       constraint.value_max == 0;
            const std::int64_t row_value = field_number(*row.row, constraint);
            // A value of 0 ends the side without a refusal, on the row here and on the candidate
            // below; the search does not go on to a farther row.
            if (row_value == 0) return true;
            std::int64_t candidate_value = 0;
            // At a join the end of the earlier element meets the start of the later one, so the
            // candidate's opposite texture column is read against the row's own field.
            if (backward && constraint.field_code == RuleFieldCode::TextureOut)
                candidate_value = row_int(candidate_row, "texturein");
            else if (!backward && constraint.field_code == RuleFieldCode::TextureIn)
                candidate_value = row_int(candidate_row, "textureout");
            else
                candidate_value = field_number(candidate_row, constraint);
            if (candidate_value == 0) return true;
            // The difference is the later value minus the earlier one in both directions, so the
            // limits keep their sign on either side.
            const std::int64_t diff = backward ? domain::sat_sub(candidate_value, row_value)
                                               : domain::sat_sub(row_value, candidate_value);
            // The maximum grows with the count, the minimum only when negative; a positive minimum
            // stays as it is. With limits -2 and 3 and n = 2 the range is -4 to 6, so a candidate
            // of 10 after a row of 3 differs by 7 and is refused. With limits 1 and 3 it would be
            // 1 to 6.
            const std::int64_t low =
                constraint.value_min < 0 ? domain::sat_mul(constraint.value_min, n) : constraint.value_min;
            const std::int64_t high = domain::sat_mul(constraint.value_max, n);
            if (diff < low || diff > high)
                violation = fmt::format("Step = Value : {} Range : {} / {} Count : {} Value {} item : {}",
                                        candidate_value, constraint.value_min, constraint.value_max, n,
                                        backward ? "previous" : "next", row_value);
            return true;
        });
        if (violation) return violation;
    }
    return std::nullopt;
}

// Refuses a candidate whose same element played at nearly the same time of day, on this day or
// another. Each side looks at the rows of the day first and then at the plays, with one count n
// running through both.
std::optional<std::string> offset_test(const RuleTest& test) {
    if (!test.member) return std::nullopt;
    const RuleConstraint& constraint = test.constraint;
    const std::int64_t time = test.request.time_ms;
    // Only times of day are compared, whatever the day of the play. The second check catches times
    // on either side of midnight: a slot at 00:10 against 23:50 gives -85,200,000, and a day more
    // makes it 1,200,000 ms, or 20 minutes.
    const auto conflicts = [&](std::int64_t other_time) -> std::optional<std::string> {
        const std::int64_t delta = domain::sat_sub(time, other_time);
        if (domain::sat_abs(delta) < constraint.distance ||
            domain::sat_abs(domain::sat_add(delta, kDayMs)) < constraint.distance)
            return offset_text(constraint, delta);
        return std::nullopt;
    };
    // The count after one more row or play of that day offset; past max_number the part ends.
    const auto counted = [&](std::int64_t n, std::int64_t day_offset) {
        // The meaning of max_number depends on the type: for 1 it bounds the days between, for 2
        // the number of plays on other days. With type 1 and a maximum of 7, a play 8 days away
        // sets n to 8 and ends the side. For other types n stays at 0.
        if (constraint.distance_type == 1) return domain::sat_abs(day_offset);
        if (constraint.distance_type == 2 && day_offset != 0) return domain::sat_add(n, 1);
        return n;
    };
    const std::int64_t boundary = test.context.boundary_ms;
    std::optional<std::string> violation;
    for (const bool backward : {true, false}) {
        std::int64_t n = 0;
        const auto visit_same = [&](const RowSummary& row) {
            if (!holds_same(test, row)) return false;
            n = counted(n, 0);
            // Going past the maximum ends this walk without a refusal: elements farther away no
            // longer matter.
            if (n > constraint.max_number) return true;
            violation = conflicts(row.time_ms);
            return violation.has_value();
        };
        if (test.day) {
            // The same rows alone, nearest first: the others are passed over.
            const std::span<const std::uint32_t> same = test.day->same;
            // Finds where the ascending list of same rows passes the slot; going down from there,
            // or up, gives the nearest row first on each side.
            const auto split = std::lower_bound(same.begin(), same.end(), static_cast<std::uint32_t>(test.request.current));
            if (backward) {
                for (auto i = split; i != same.begin();)
                    if (visit_same(test.request.rows[*--i])) break;
            } else {
                for (auto i = split; i != same.end(); ++i)
                    if (visit_same(test.request.rows[*i])) break;
            }
        } else {
            visit_rows(test, backward, visit_same);
        }
        if (violation) return violation;
        // The plays of each side nearest first, as its rows: taken latest first on the side
        // after the slot, the plays of the last planned day would come first and end the side
        // before any play of the next days were looked at.
        visit_plays(
            test,
            [&](const HistoryEntry& play) {
                // Plays of the day itself fall before the slot when earlier than the boundary time
                // and after it otherwise, whatever the time of the slot.
                const bool before = play.day_offset < 0 || (play.day_offset == 0 && play.time_ms < boundary);
                if (before != backward) return false;
                // Repeats the bound of offset_side, which visit_plays cannot apply when the
                // offsets do not follow the dates.
                if (constraint.distance_type == 2 && domain::sat_abs(play.day_offset) > constraint.max_days)
                    return false;
                if (!play_is_same(test, play)) return false;
                n = counted(n, play.day_offset);
                if (n > constraint.max_number) return true;
                violation = conflicts(play.time_ms);
                return violation.has_value();
            },
            !backward, offset_side(constraint, backward));
        if (violation) return violation;
    }
    return std::nullopt;
}

// Does not ask whether the row is placed, so open rows and placeholders enlarge the total that
// selection_test divides by.
bool counts_for_selection(const PlanRule& rule, const RuleConstraint& constraint, const SlotRequest& request,
                          const RowSummary& row) {
    return table_in_scope(row.table_text, rule.from) && apply_to_admits(rule, constraint, request, row);
}

// Names the types whose tests call holds_same. A test that starts to compare rows this way must
// have its type added here; Range and Step never do.
bool compares_day_rows(const RuleConstraint& constraint) {
    const std::optional<RuleType> type = rule_type_of(constraint.rule_type);
    return type == RuleType::MinimumSeparation || type == RuleType::Selection || type == RuleType::Sequence ||
           type == RuleType::Offset;
}

// A rule type that is not recognised refuses nothing.
std::optional<std::string> run_rule_test(const RuleTest& test) {
    const std::optional<RuleType> type = rule_type_of(test.constraint.rule_type);
    if (!type) return std::nullopt;
    switch (*type) {
    case RuleType::MinimumSeparation: return separation_test(test);
    case RuleType::Offset: return offset_test(test);
    case RuleType::Sequence: return sequence_test(test);
    case RuleType::Range: return range_test(test);
    case RuleType::Step: return step_test(test);
    case RuleType::Selection: return selection_test(test);
    }
    return std::nullopt;
}

// Gives hours, minutes and seconds without a sign and drops the remaining milliseconds: 5,025,000
// and -5,025,000 both read 01:23:45. Hours do not wrap at a day, so 90,000,000 reads 25:00:00.
std::string hms_text(std::int64_t ms) {
    // The magnitude in unsigned arithmetic, so that the smallest value keeps its own.
    const std::uint64_t magnitude = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    // Written by hand: a refusal by length shows three of these, and a day logs a hundred
    // thousand refusals.
    char hours[24];
    // The conversion cannot run out of room: the hours of the largest 64-bit magnitude take 13
    // digits.
    const char* end = std::to_chars(hours, hours + sizeof hours, magnitude / 3'600'000).ptr;
    std::string text;
    // The 7 covers six characters of minutes and seconds with their colons and a possible leading
    // zero.
    text.reserve(static_cast<std::size_t>(end - hours) + 7);
    if (end - hours < 2) text += '0';
    text.append(hours, static_cast<std::size_t>(end - hours));
    for (const std::uint64_t part : {magnitude / 60'000 % 60, magnitude / 1000 % 60}) {
        text += ':';
        text += static_cast<char>('0' + part / 10);
        text += static_cast<char>('0' + part % 10);
    }
    return text;
}

// Meant for a delta that offset_test has already found in conflict.
std::string offset_text(const RuleConstraint& constraint, std::int64_t delta) {
    const std::int64_t near = domain::sat_abs(delta);
    // Shows whichever gap caused the conflict. With a distance of 30 minutes, a delta of
    // -85,200,000 is not near by itself, so the text gives the gap across midnight, 00:20:00 /
    // 00:30:00.
    const std::int64_t shown = near < constraint.distance ? near : domain::sat_abs(domain::sat_add(delta, kDayMs));
    std::string text = fmt::format("Offset = {} / {}", hms_text(shown), hms_text(constraint.distance));
    // For type 1 max_number is a limit in days and is labelled so; for type 2 the days come from
    // max_days and max_number is the count.
    if (constraint.distance_type == 1) text += fmt::format(" [Days={}]", constraint.max_number);
    if (constraint.distance_type == 2)
        text += fmt::format(" [Days={} Number={}]", constraint.max_days, constraint.max_number);
    return text;
}

}  // namespace nuv::generate::rules

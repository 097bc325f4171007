#pragma once
// The working state the rule checks share over one generation run, the question a slot asks
// them, and the rows of the day they compare candidates with.

#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/params/log_lines.hpp"
#include "generate/params/random_state.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nuv::generate {

struct GenerationPlan;

// An element of the run: its table in lower case and its id.
struct ElementKey {
    std::string table;
    std::int64_t id = 0;

    friend bool operator==(const ElementKey&, const ElementKey&) = default;
};

struct ElementKeyHash {
    std::size_t operator()(const ElementKey& key) const noexcept {
        return std::hash<std::string>{}(key.table) * 31 + std::hash<std::int64_t>{}(key.id);
    }
};

// One row of the day as the checks compare it: a row already there or placed by the run,
// an open slot, or the placeholder of a slot left unfilled.
struct RowSummary {
    std::string table;       // table word of the row's Table_Element, compared with a candidate's table
    std::string table_text;  // the same for rows; for open slots the table of the slot's filter
    SharedRow row = empty_row();
    std::int64_t id = 0;
    std::int64_t filter_id = 0;    // the filter that placed the row, 0 for none
    std::int64_t clock_begin = 0;  // begin of the row's clock placement, ms
    std::int64_t time_ms = 0;
    bool placed = false;       // holds an element (false for an open slot)
    bool placeholder = false;  // stands for a slot left unfilled

    friend bool operator==(const RowSummary& a, const RowSummary& b) {
        return a.table == b.table && a.table_text == b.table_text && *a.row == *b.row && a.id == b.id &&
               a.filter_id == b.filter_id && a.clock_begin == b.clock_begin && a.time_ms == b.time_ms &&
               a.placed == b.placed && a.placeholder == b.placeholder;
    }
};

// A candidate set's rotation: one stamp per row; the slot filling advances it, the checks
// read the stamps.
struct SetRotation {
    std::vector<std::uint64_t> stamps;
    std::uint64_t position = 0;
    std::uint64_t counter = 0;

    friend bool operator==(const SetRotation&, const SetRotation&) = default;
};

// What the checks read of an element row again and again, worked out once per row: its
// titles and artists (lower case, with the song packets and artist links of the history).
struct ElementTexts {
    std::vector<std::string> titles;
    std::vector<std::string> artists;
};

// An element's artists with the artists of their packets (rules::expanded_artists). Most
// songs are in no artist packet: their list is then the run's texts' own, held by address
// rather than copied for each of a hundred thousand elements.
struct ExpandedArtists {
    const std::vector<std::string>* same_as_texts = nullptr;  // in the run's texts, when equal
    std::vector<std::string> names;                           // otherwise

    const std::vector<std::string>& list() const { return same_as_texts ? *same_as_texts : names; }
};

// The months, the weekly hours and the date range an element may be scheduled in, read once
// from its row. A blank column does not restrict.
struct Validity {
    std::optional<std::int64_t> months;                     // bit n for month n
    std::array<std::optional<std::int64_t>, 7> week_hours;  // Monday first; bit h for hour h
    std::optional<domain::Date> from;
    std::optional<domain::Date> to;
};

// What the order of a slot's candidates reads of a candidate element: how many times the run
// placed it, and the day number and time of its latest play (the smallest day for none).
struct CandidateStanding {
    std::int64_t placed = 0;
    std::int64_t play_day = std::numeric_limits<std::int64_t>::min();
    std::int64_t play_time = 0;
};

// A candidate row of a set, read once per run.
struct CandidateFacts {
    std::int64_t id = 0;
    // The hours of the run's date at which the row may play (rules::valid_hours): a slot reads
    // this for every row of its set, so it is kept small beside the rest.
    std::uint32_t valid_hours = 0;
    const ElementTexts* texts = nullptr;  // in the run's texts
    std::size_t element = 0;  // the candidate's element in the context's numbering of candidate elements
};

// A candidate, a play or a row of the day as the predicates see it: its table in lower case,
// its row and id, and its texts when the run has worked them out already.
struct Candidate {
    std::string_view table;
    const StoredRow* row = nullptr;
    std::int64_t id = 0;
    const ElementTexts* texts = nullptr;
};

// An element row of the run with its id and table: the rows are shared and never change while
// the plan and the plays hold them, so one key reads alike wherever it is met (the empty row
// of elements that are gone is shared by every table and id, hence both in the key).
struct ElementRowKey {
    const StoredRow* row = nullptr;
    std::int64_t id = 0;
    std::string table;

    friend bool operator==(const ElementRowKey&, const ElementRowKey&) = default;
};

struct ElementRowKeyHash {
    std::size_t operator()(const ElementRowKey& key) const noexcept {
        return (std::hash<const void*>{}(key.row) * 31 + std::hash<std::int64_t>{}(key.id)) * 31 +
               std::hash<std::string>{}(key.table);
    }
};

// The key of a play's element row.
inline ElementRowKey element_row_key(const HistoryEntry& play) { return {play.row.get(), play.id, play.table}; }

// (rule id, index of the constraint in the rule)
using ConstraintRef = std::pair<std::int64_t, std::size_t>;

// How one element is told apart from others for one constraint (rules::same_keys): for the
// constraints whose own value decides, whether the element has it (`flag`); for the others,
// its keys, sorted and each once (ids, or names and values as the run numbers them): two
// elements are the same exactly when they share a key. A filter field has neither.
struct SameKeys {
    bool flag = false;
    std::vector<std::int64_t> keys;
};

// The sameness keys of one row of the day, by constraint (the context's dense numbering),
// each worked out on first use. The row is held so that its address names it for the run.
struct RowKeys {
    SharedRow row;
    std::int64_t id = 0;
    std::string table;
    std::vector<std::optional<SameKeys>> by_constraint;
};

struct SameKeysLess {
    bool operator()(const SameKeys& a, const SameKeys& b) const {
        if (a.flag != b.flag) return a.flag < b.flag;
        return a.keys < b.keys;
    }
};

// How a candidate's test of a constraint goes: not worked out yet, left out for a blank text
// field, in the selection or not.
enum class CandidateTest : std::uint8_t { Unknown, LeftOut, Member, NotMember };

// What the checks work out of the candidate rows of one set as they try them, kept for the
// run. A slot walks thousands of rows of its set, and later slots walk most of them again:
// the facts lie in flat arrays by row (and by row and constraint of the set's rules), where
// a record per row on the heap made each try a chain of cache misses. Zero stands for "not
// worked out yet" in each array.
struct TriedSet {
    // By constraint (the context's numbering): 1 + its column among the set's constraints,
    // 0 for a constraint of no rule of the set.
    std::vector<std::uint32_t> columns;
    std::size_t width = 0;            // the set's constraints
    std::vector<std::uint32_t> line;  // by row: 1 + the number of the row's log line in the run's lines
    // By row and column, side by side since a try reads them together.
    struct Cell {
        CandidateTest test = CandidateTest::Unknown;
        // For the tests that read the candidate alone (a range): 1 for a pass, 2 + the number
        // of the refusal's line in the run's lines.
        std::uint32_t own = 0;
        std::uint32_t keys = 0;  // 1 + the number of its sameness keys
    };
    std::vector<Cell> cells;
};

// The sameness keys the candidates of one constraint met, numbered, and the answer of the
// constraint's test for each within the slot's try that asked it last: within one try,
// candidates with the same keys get the same answer.
struct KeyedAnswers {
    std::map<SameKeys, std::uint32_t, SameKeysLess> numbers;
    std::vector<const SameKeys*> keys;  // by number, in the map above
    std::vector<std::uint64_t> tried;  // by number: the try of a slot that answered, 0 for none
    std::vector<std::uint32_t> answer;  // by number: 0 for a pass, 1 + the number of the refusal's line
};

// A candidate's place in a slot's order: least placed in the run, then least recently played
// (an element never played first), then the set's rotation.
struct OrderKey {
    std::int64_t placed = 0;
    std::int64_t play_day = std::numeric_limits<std::int64_t>::min();
    std::int64_t play_time = 0;
    std::int64_t stamp = 0;
    std::size_t row = 0;

    // Then by row, so that the order is total. One pass over the fields: a slot sorts thousands.
    bool operator<(const OrderKey& other) const {
        if (placed != other.placed) return placed < other.placed;
        if (play_day != other.play_day) return play_day < other.play_day;
        if (play_time != other.play_time) return play_time < other.play_time;
        if (stamp != other.stamp) return stamp < other.stamp;
        return row < other.row;
    }
};

// Moved, never copied: its candidate facts point into its own texts.
struct RuleContext {
    RuleContext() = default;
    RuleContext(RuleContext&&) = default;
    RuleContext& operator=(RuleContext&&) = default;
    RuleContext(const RuleContext&) = delete;
    RuleContext& operator=(const RuleContext&) = delete;

    CandidateHistory history;           // its plays grow as the run places elements
    std::vector<SetRotation> rotation;  // one per candidate set of the plan, in its order
    const GenerationPlan* plan = nullptr;
    // For each constraint whose test walks plays (rules::visits_plays), the plays whose element
    // is in its selection, ascending by (date, time).
    std::map<ConstraintRef, std::vector<std::size_t>> selection_plays;
    // For the constraints whose sameness is the element's id (same_by_id), the plays of their
    // selection by element, ascending like the selection: the separation and offset tests
    // visit only the candidate's own plays.
    std::map<ConstraintRef, std::unordered_map<ElementKey, std::vector<std::size_t>, ElementKeyHash>> same_id_plays;
    // Whether the plays are ascending by (date, time) as the history gives them: then every
    // list of plays above is ascending by (date, time, index), and the lists of plays below
    // can be merged in that order.
    bool plays_in_time_order = true;
    // Whether, besides, every play's day offset is its date less the generated date: then the
    // lists of plays are ascending by day offset too, and a test that looks at a few days
    // finds them by a search.
    bool offsets_follow_dates = true;
    // For the constraints whose sameness is a shared title or artist (given none of their
    // own), the plays of their selection by each name, ascending like the selection; and for
    // those whose sameness does not depend on the candidate (a title or artist of their own),
    // the plays of their selection that are the same. Made on a constraint's first use, so
    // that the tests visit only the plays that can count.
    std::map<ConstraintRef, std::unordered_map<std::string, std::vector<std::size_t>>> same_name_plays;
    std::map<ConstraintRef, std::vector<std::size_t>> same_fixed_plays;
    // The texts of each play's element, by play, once worked out.
    std::vector<const ElementTexts*> play_texts;
    // The latest play of each element (the one the run recorded last, once it placed it).
    std::unordered_map<ElementKey, std::size_t, ElementKeyHash> latest_play;
    std::unordered_map<ElementKey, std::int64_t, ElementKeyHash> placed_count;
    // The last transmitted run time, 0 without a transmitted row: plays of the generated day
    // before it are past, the others to come.
    std::int64_t boundary_ms = 0;
    // Expanded artists per element, filled on first use.
    std::unordered_map<ElementKey, ExpandedArtists, ElementKeyHash> artist_cache;
    RandomState rng{1};

    // Read once per run: the facts of every candidate row (by set, then row), the texts of
    // every element row the checks meet (candidates and plays), and the ids of the sets of
    // each filter that a FILTER-FLD constraint names, by (filter id, table).
    std::vector<std::vector<CandidateFacts>> candidate_facts;
    // The distinct elements of the candidates, numbered, with what the order of a slot's
    // candidates reads of each (kept with latest_play and placed_count): how many times the
    // run placed it and the day and time of its latest play, side by side, since a slot reads
    // them for every row of its set; and each set's artists of songs as numbers, the rows'
    // lists one after another (row r's from artist_starts[r]).
    std::unordered_map<ElementKey, std::size_t, ElementKeyHash> candidate_elements;
    std::vector<CandidateStanding> candidate_standing;
    std::vector<std::vector<std::uint32_t>> artist_starts;
    std::vector<std::vector<std::uint32_t>> artist_numbers;
    std::size_t artist_count = 0;
    std::unordered_map<ElementRowKey, ElementTexts, ElementRowKeyHash> texts;
    std::map<std::pair<std::int64_t, std::string>, std::unordered_set<std::int64_t>> filter_set_ids;

    // Every constraint of the plan numbered from 0, in rule id and constraint order, so that
    // what is worked out per constraint sits in a vector.
    std::map<ConstraintRef, std::size_t> constraint_numbers;
    // The names and values the sameness keys stand for, numbered in the order met.
    std::unordered_map<std::string, std::int64_t> key_numbers;
    // The sameness keys of the rows of the day the checks met, by row.
    std::unordered_map<const StoredRow*, RowKeys> row_keys;
    // The candidates tried so far, by set; the log lines they wrote, each once; the keyed
    // answers by constraint; and the number of the slots' tries so far.
    std::vector<TriedSet> tried;
    LogLines lines;
    std::unordered_map<std::string, std::uint32_t> shared_lines;  // lines written once, by text
    std::vector<KeyedAnswers> keyed;
    std::uint64_t slot_tries = 0;
    // Room each slot's check reuses: the order of its candidates and the artists it counted.
    std::vector<OrderKey> slot_order;
    std::vector<char> slot_artists_seen;
};

// The question of one try of a slot.
struct SlotRequest {
    std::span<const RowSummary> rows;  // the whole day in time order, the slot itself included
    std::size_t current = 0;           // the slot's place in rows
    std::span<const std::int64_t> slot_rules;
    std::int64_t time_ms = 0;
    std::size_t set_index = 0;
    std::int64_t filter_id = 0;
    std::int64_t shuffle_percent = 0;  // share of the ordered candidates to shuffle, 0 for none
    bool ignore_unimportant = false;   // the retry, on which only important rules count
};

// The answer of check_candidate: the row of the set to place, when one passes.
struct SlotChoice {
    bool found = false;
    std::size_t row = 0;

    friend bool operator==(const SlotChoice&, const SlotChoice&) = default;
};

}  // namespace nuv::generate

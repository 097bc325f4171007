#pragma once
// The plan of one generation run: what plan::build_plan reads from the catalog before a day
// is filled (the clock placements of the day with their elements, the filters, the rules with
// their constraints, the candidate rows of every filter) and what every later step of the
// run reads from it. A plan belongs to one run and is never shared between runs.
//
// The records compare field by field, so that two plans built from the same catalog answers
// can be checked equal; the store of element rows is a cache and takes no part.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/generation_records.hpp"
#include "catalog/filters/filter_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "catalog/channels/channel_refs.hpp"
#include "generate/params/filter_details.hpp"
#include "generate/params/rule_field_codes.hpp"
#include "generate/params/stored_row.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::generate {

// A channel as the generation sees it: acronym, RefChannel_Playlist, the tables it takes
// from other channels, whether it uses the common channel, whether its Type is 2.
using ChannelSummary = catalog::ChannelRefs;

namespace plan {
// The summary the catalog's channel-code helpers (channel_codes_with_ref, ref_channel_codes)
// read, of the channel as the generation sees it.
catalog::ChannelRefSummary channel_summary(const ChannelSummary& channel);
}  // namespace plan

// What a rule constraint checks, by the code a rule detail stores.
enum class RuleType : std::uint8_t {
    MinimumSeparation = 0,
    Offset = 1,
    Sequence = 2,
    Range = 3,
    Step = 4,
    Selection = 5,
};

// The type of a stored code; none for a code outside the six.
std::optional<RuleType> rule_type_of(std::int64_t code);

// One condition of a rule: one per rule detail and field name (a "texture" detail gives two,
// TEXTUREIN then TEXTUREOUT). The numbers are kept exactly as stored; what they mean is the
// rule checks' business.
struct RuleConstraint {
    std::string field;  // the field name in ASCII upper case, untrimmed
    // The detail's value in Unicode lower case; for a filter field, the lower-cased
    // description of the filter that value_min names, when that filter is loaded.
    std::string value;
    std::int64_t rule_type = 0;
    std::int64_t value_min = 0;  // for a filter field, the filter's id
    std::int64_t value_max = 0;
    std::int64_t distance = 0;
    std::int64_t max_number = 0;
    std::int64_t distance_type = 0;
    std::int64_t selection_mode = 0;
    std::int64_t max_days = 0;
    std::int64_t apply_to = 0;
    bool undefined = false;
    RuleFieldCode field_code = RuleFieldCode::Title;
    std::uint8_t string_number = 0;  // n of STRINGn (1 to 20); 0 for the other fields

    friend bool operator==(const RuleConstraint&, const RuleConstraint&) = default;
};

// A rule as the generation holds it.
struct PlanRule {
    std::string description;
    std::string from;  // the table the rule is limited to, Unicode lower case; empty: the default tables
    std::vector<RuleConstraint> constraints;  // in detail order; unknown fields left out
    std::int64_t id = 0;
    bool important = false;

    friend bool operator==(const PlanRule&, const PlanRule&) = default;
};

// One distinct pair of table and condition whose rows the run needs.
struct CandidateQuery {
    std::string table;  // the filter's table, ASCII lower case
    catalog::FilterCondition condition;
    std::int64_t filter_id = 0;
    std::int64_t rule_id = 0;  // 0 for a clock's filter element; else the rule whose filter field names the filter

    friend bool operator==(const CandidateQuery&, const CandidateQuery&) = default;
};

// An element's catalog row, held once per run and shared by every candidate set that holds
// it (and by whatever else of the run names the element): never changed in place.
using ElementRow = SharedRow;

// The element rows of a run, by table and id. Sets of different filters on one table
// overlap (a station's filters often do), and each element's row and what the checks work
// out from it are kept once, not once per set.
class ElementRows {
public:
    // The row held for the table and the row's id when it holds the same columns, else the
    // row itself, now held (the first row read of an element stays the one found).
    ElementRow hold(std::string_view table, StoredRow row);
    // The row held for the table (as given to hold) and id; null when none is held.
    ElementRow find(std::string_view table, std::int64_t id) const;
    std::size_t size() const;

private:
    using RowsById = std::unordered_map<std::int64_t, ElementRow>;
    std::map<std::string, RowsById, std::less<>> tables_;
};

// The rows of one table that pass one condition.
struct CandidateSet {
    std::string table;  // lower case, as load_candidate_set was given it
    catalog::FilterCondition condition;
    std::vector<ElementRow> rows;  // as the catalog returned them, in its order
    std::vector<std::int64_t> ids;  // the distinct "id" values of the rows, first seen first
    std::vector<std::int64_t> rules;  // the slot rules that apply to this table, each once
    std::int64_t filter_id = 0;  // the filter that made the set
    std::int64_t begin = 0;  // begin of the placement that made the set; 0 when made for a rule
    std::int64_t end = 0;  // begin + length of the last placement that used it; 0 until one does
    std::int64_t uses = 0;  // how many requests the set answered

    // Rows compare by what they hold.
    friend bool operator==(const CandidateSet& a, const CandidateSet& b);
};

// One element of an active clock placement.
struct PlanElement {
    std::optional<std::int64_t> filter;  // the loaded filter a filter element names
    catalog::ClockElementRecord element;  // its run_time is the element's start in the day
    std::vector<std::int64_t> active_inline_rules;
    std::vector<std::int64_t> slot_rules;
    std::vector<std::size_t> set_indexes;  // positions in GenerationPlan::candidate_sets

    friend bool operator==(const PlanElement&, const PlanElement&) = default;
};

// One template week row of the day: a clock placed at a begin hour.
struct PlanClock {
    std::string template_name;
    std::vector<std::int64_t> template_rules;
    std::string clock_name;  // of the clock finally used; empty when it is not among the channel's clocks
    std::vector<std::int64_t> clock_rules;
    std::vector<PlanElement> elements;
    std::int64_t template_row_id = 0;
    std::int64_t template_id = 0;
    std::int64_t clock_id = 0;  // after the replacement chain
    std::int64_t template_clock_id = 0;  // as the week row names it
    std::int64_t begin = 0;  // ms from the day's 00:00, up to 48 hours
    std::int64_t length = 0;  // of the clock finally used; 0 when not found
    bool active = false;  // generated in this run
    bool keep_existing = false;  // active, and an existing row has this begin

    friend bool operator==(const PlanClock&, const PlanClock&) = default;
};

// What a run is asked to plan.
struct PlanRequest {
    std::optional<std::int64_t> template_row;  // one week row, whatever its day of the week
    std::string channel;
    std::string prefix;  // the catalog's table prefix
    std::string clock_name;  // the requested clock, for the first log line
    std::int64_t template_id = 0;
    std::int64_t clock_id = 0;  // above 0: named in the first log line
    std::int64_t hour_from = 0;  // ms from the day's 00:00
    std::int64_t hour_to = -1;  // inclusive; negative: the whole day
    std::int64_t row_id = 0;  // above 0: the stored row to recalculate
    domain::Date date{};

    friend bool operator==(const PlanRequest&, const PlanRequest&) = default;
};

struct GenerationPlan {
    ChannelSummary channel;
    std::string prefix;
    std::string template_name;
    std::vector<std::int64_t> template_rules;
    std::vector<PlanClock> clocks;  // by begin, the template's order among equal begins
    std::vector<std::int64_t> filters;  // filters the active placements' filter elements name
    std::vector<CandidateQuery> queries;
    std::vector<CandidateSet> candidate_sets;
    std::vector<std::string> log;  // Italian lines for the user, in the order of their events
    std::size_t recalc_index = 0;  // where the recalculated row was among the existing rows
    std::optional<catalog::DailyRow> recalc_row;
    FilterMap filter_map;
    std::int64_t day_start = 0;
    std::map<std::string, std::vector<std::int64_t>> element_ids;  // by table word, lower case
    std::map<std::int64_t, PlanRule> rules;
    domain::Date date{};
    ElementRows element_rows;

    friend bool operator==(const GenerationPlan& a, const GenerationPlan& b);
};

}  // namespace nuv::generate

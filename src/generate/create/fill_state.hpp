#pragma once
// The working state of one fill of a day: the plan and options it follows, the day's entries
// as they get filled, what was loaded before the first slot (current rows of fixed elements,
// programs and shows, time-signal lengths, the sources of blocks), the counters that carry
// over from slot to slot, and the two random states a run keeps apart (the rule checks'
// shuffles and the rows' keys). Built and dropped by one fill; nothing survives it but its
// result.

#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/schedule_records.hpp"
#include "domain/date.hpp"
#include "generate/create/fill_day.hpp"
#include "generate/create/generated_rows.hpp"
#include "generate/create/show_rows.hpp"
#include "generate/params/random_state.hpp"
#include "generate/rules/rule_context.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::generate::create {

// Where a "blocks" element takes its block from.
struct BlockSource {
    enum class Kind : std::uint8_t {
        None,      // no day defines the block: the element gets the rows of an empty block
        SameDay,   // the generated day: filled after every pass, from the rows made by then
        EarlierDay,  // the rows of the block in the day `date`
    };
    Kind kind = Kind::None;
    domain::Date date{};
    std::vector<catalog::DailyRow> rows;
};

struct FillState {
    FillState() = default;
    FillState(FillState&&) = default;
    FillState& operator=(FillState&&) = default;

    const GenerationPlan* plan = nullptr;
    const FillOptions* options = nullptr;

    DayEntries day;

    // Loaded before the first slot.
    std::unordered_map<ElementKey, SharedRow, ElementKeyHash> fixed_rows;  // (table word, id)
    ShowData shows;
    ProgramSegments program_segments;
    std::map<std::string, std::int64_t, std::less<>> time_signal_lengths;  // by Category
    std::map<ElementOrigin, BlockSource> block_sources;  // by clock element
    std::map<domain::Date, std::vector<catalog::DailyRow>> day_rows;  // days read for their blocks
    std::optional<std::vector<catalog::BlockBeginNote>> block_begins;  // read at most once

    // Carried from slot to slot.
    std::map<std::int64_t, std::int64_t> episode_counters;  // episode schedule -> last pick used
    RuleContext rules;
    RandomState keys{1};  // the rows' random keys
};

}  // namespace nuv::generate::create

#pragma once
// The fields a rule detail may constrain, with the rule types each allows, and the check of
// one detail row of a rule sheet.

#include "catalog/filters/filter_error.hpp"
#include "catalog/filters/filter_records.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::filters {

// Rule types by code: 0 Minimum separation, 1 Offset, 2 Sequence, 3 Range, 4 Step,
// 5 % Selection.
enum class RuleType : std::uint8_t { MinimumSeparation, Offset, Sequence, Range, Step, Selection };
inline constexpr std::int64_t kRuleTypeCount = 6;

enum class RuleFieldKind : std::uint8_t { List, YesNo, Range, Filter, Length };

struct RuleField {
    std::string code;  // upper case: also the column
    std::string caption;
    RuleFieldKind kind = RuleFieldKind::List;
    std::optional<std::int64_t> min;  // 0 exactly when there is a max
    std::optional<std::int64_t> max;
    std::vector<std::int64_t> types;  // allowed rule types, ascending
};

// The rule field table, in its fixed order.
const std::vector<RuleField>& rule_field_column();

// The rule types offered for a field: every type in order, less those the field's name and
// kind code exclude (kind 2 marks the numeric fields with a value range; below 2 texts and
// flags; above 2 filters and lengths).
std::vector<std::int64_t> rule_types_for_field(std::span<const std::int64_t> types, std::string_view field,
                                               std::int64_t kind_code);

// The detail normalised for storage (clamped, its field spelt as the table spells it, only
// the members its type uses), or the problem in Italian.
Result<RuleDetail, FilterError> parse_rule_detail(const RuleDetail& detail);

// Every detail row of a rule sheet parsed in order, or "riga {}: {}" with the number (from
// 1) and the problem of the first row that fails.
Result<std::vector<RuleDetail>, FilterError> collect_numbered_rows(std::span<const RuleDetail> rows);

}  // namespace nuv::catalog::filters

#include "generate/rules/rule_predicates.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "generate/params/rule_field_values.hpp"
#include "generate/params/validity_dates.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/element_texts.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace nuv::generate::rules {

namespace {

constexpr std::array<std::string_view, 7> kDefaultTables = {"dcp",      "clips",     "songs",           "programs",
                                                            "announces", "voiceover", "programs_segment"};
constexpr std::array<std::string_view, 7> kWeekHourColumns = {"validhoursweekly1", "validhoursweekly2",
                                                              "validhoursweekly3", "validhoursweekly4",
                                                              "validhoursweekly5", "validhoursweekly6",
                                                              "validhoursweekly7"};

// A value read as a whole number for the numeric selections: trimmed, an optional sign and
// digits; anything else, the empty text included, is 0.
std::int64_t selection_number(std::string_view text) {
    return domain::parse_i64_exact(domain::trim_white_space(text)).value_or(0);
}

bool within(std::int64_t value, const RuleConstraint& constraint) {
    return constraint.value_min <= value && value <= constraint.value_max;
}

// The values of the candidate that the constraint's selection looks at.
std::vector<std::string> selection_values(const RuleContext& context, const RuleConstraint& constraint,
                                          const Candidate& candidate) {
    if (constraint.undefined) return {std::string()};
    switch (constraint.field_code) {
    case RuleFieldCode::Title: {
        ElementTexts spare;
        return texts_of(context, candidate, spare).titles;
    }
    case RuleFieldCode::Artist: {
        ElementTexts spare;
        std::vector<std::string> artists = texts_of(context, candidate, spare).artists;
        if (artists.empty()) artists.emplace_back();
        return artists;
    }
    case RuleFieldCode::FilterField: return {std::to_string(candidate.id)};
    default: return {rule_field_value(*candidate.row, constraint.field_code, constraint.string_number)};
    }
}

std::optional<std::int64_t> bits_of(const catalog::RowMap& row, std::string_view column) {
    const auto cell = row.find(column);
    if (cell == row.end() || domain::trim_white_space(cell->second).empty()) return std::nullopt;
    return catalog::vb_clng(cell->second);
}

bool bit_set(std::int64_t bits, std::int64_t bit) { return ((static_cast<std::uint64_t>(bits) >> bit) & 1U) != 0; }

bool share_a_name(const std::vector<std::string>& left, const std::vector<std::string>& right) {
    return std::any_of(left.begin(), left.end(), [&](const std::string& name) {
        return std::find(right.begin(), right.end(), name) != right.end();
    });
}

}  // namespace

bool table_in_scope(std::string_view table, std::string_view from) {
    if (!from.empty()) return domain::equals_ascii_ci(table, from);
    return std::any_of(kDefaultTables.begin(), kDefaultTables.end(),
                       [&](std::string_view name) { return domain::equals_ascii_ci(table, name); });
}

bool constraint_member(const RuleContext& context, const RuleConstraint& constraint, std::string_view from,
                       const Candidate& candidate) {
    if (!table_in_scope(candidate.table, from)) return false;
    if (rule_type_of(constraint.rule_type) == RuleType::Step) return true;
    const std::vector<std::string> values = selection_values(context, constraint, candidate);
    if (field_class(constraint.field_code) == FieldClass::Numeric)
        return std::any_of(values.begin(), values.end(),
                           [&](const std::string& value) { return within(selection_number(value), constraint); });
    switch (constraint.field_code) {
    case RuleFieldCode::National:
        return constraint.undefined || std::find(values.begin(), values.end(), constraint.value) != values.end();
    case RuleFieldCode::FilterField: {
        const auto ids = context.filter_set_ids.find({constraint.value_min, domain::ascii_lower(candidate.table)});
        if (ids == context.filter_set_ids.end()) return false;
        return std::any_of(values.begin(), values.end(),
                           [&](const std::string& value) { return ids->second.contains(selection_number(value)); });
    }
    default:
        return constraint.undefined || std::any_of(values.begin(), values.end(), [&](const std::string& value) {
                   return domain::equals_ascii_ci(value, constraint.value);
               });
    }
}

bool same_by_id(const RuleConstraint& constraint) {
    return constraint.selection_mode == 0 || constraint.field_code == RuleFieldCode::Id;
}

bool same_for_constraint(RuleContext& context, const RuleConstraint& constraint, const Candidate& other,
                         const Candidate& candidate) {
    if (same_by_id(constraint)) return other.id == candidate.id;
    const RuleFieldCode code = constraint.field_code;
    if (code == RuleFieldCode::Title) {
        ElementTexts other_spare;
        const std::vector<std::string>& titles = texts_of(context, other, other_spare).titles;
        if (!constraint.undefined)
            return std::any_of(titles.begin(), titles.end(), [&](const std::string& title) {
                return domain::equals_ascii_ci(title, constraint.value);
            });
        ElementTexts candidate_spare;
        return share_a_name(titles, texts_of(context, candidate, candidate_spare).titles);
    }
    if (code == RuleFieldCode::Artist) {
        const std::vector<std::string>& others = expanded_artists(context, other);
        if (constraint.undefined) return share_a_name(others, expanded_artists(context, candidate));
        return share_a_name(others, artist_packet(context.history, constraint.value));
    }
    if (field_class(code) == FieldClass::Numeric)
        return within(catalog::vb_clng(rule_field_value(*other.row, code, constraint.string_number)), constraint);
    if (code == RuleFieldCode::National) {
        const std::string expected =
            constraint.undefined ? rule_field_value(*candidate.row, code, 0) : constraint.value;
        return expected == (catalog::row_int(*other.row, "national") != 0 ? "1" : "0");
    }
    if (code == RuleFieldCode::FilterField) return false;
    const std::string expected = constraint.undefined
                                     ? rule_field_value(*candidate.row, code, constraint.string_number)
                                     : constraint.value;
    return domain::equals_ascii_ci(expected, rule_field_value(*other.row, code, constraint.string_number));
}

std::vector<ConstraintRef> matching_constraints(const RuleContext& context, const Candidate& candidate) {
    std::vector<ConstraintRef> found;
    for (const auto& [id, rule] : context.plan->rules)
        for (std::size_t k = 0; k < rule.constraints.size(); ++k)
            if (constraint_member(context, rule.constraints[k], rule.from, candidate)) found.emplace_back(id, k);
    return found;
}

Validity read_validity(const catalog::RowMap& row) {
    Validity validity;
    validity.months = bits_of(row, "validmonths");
    for (std::size_t day = 0; day < kWeekHourColumns.size(); ++day)
        validity.week_hours[day] = bits_of(row, kWeekHourColumns[day]);
    validity.from = params::validity_date(row, "validityfrom");
    validity.to = params::validity_date(row, "validityto");
    return validity;
}

bool valid_at(const Validity& validity, const domain::Date& date, std::int64_t time_ms) {
    if (validity.months && !bit_set(*validity.months, date.month)) return false;
    if (const auto& hours = validity.week_hours[static_cast<std::size_t>(domain::iso_weekday(date) - 1)]) {
        const std::int64_t hour = std::clamp<std::int64_t>(time_ms / 3'600'000, 0, 23);
        if (!bit_set(*hours, hour)) return false;
    }
    if (validity.from && date < *validity.from) return false;
    if (validity.to && date > *validity.to) return false;
    return true;
}

bool valid_at(const catalog::RowMap& row, const domain::Date& date, std::int64_t time_ms) {
    return valid_at(read_validity(row), date, time_ms);
}

}  // namespace nuv::generate::rules

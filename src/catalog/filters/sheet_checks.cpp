/*
 * Checks and normalises what a filter sheet or a rule sheet holds. Each validator fills a new
 * record and leaves its input as it was, so a refusal yields no half-changed record. Filter
 * conditions are looked up in the element table and rewritten by their kind, while rule details go
 * through the rule field checks. A separate helper finds elements whose conditions are not side by
 * side.
 */
#include "catalog/filters/sheet_checks.hpp"

#include "catalog/filters/detail_values.hpp"
#include "catalog/filters/filter_elements.hpp"
#include "catalog/filters/rule_fields.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace nuv::catalog::filters {

namespace {

constexpr std::size_t kDescriptionCharacters = 200;

// Both the empty test and the limit apply to the trimmed text, which is also what gets stored; 200
// characters still pass.
Result<std::string, FilterError> checked_description(std::string_view description) {
    const std::string_view trimmed = domain::trim_white_space(description);
    if (trimmed.empty()) return fail(FilterError("Inserire la descrizione"));
    if (domain::character_count(trimmed) > kDescriptionCharacters)
        return fail(FilterError(fmt::format("Descrizione: al massimo {} caratteri", kDescriptionCharacters)));
    return std::string(trimmed);
}

// Drops ids of 0 or below and repeats, keeping the first place of each: 3, 0, 3, 1 becomes 3, 1.
// Nothing is refused.
std::vector<std::int64_t> cleaned_rules(std::span<const std::int64_t> rules) {
    std::vector<std::int64_t> kept;
    std::unordered_set<std::int64_t> seen;
    for (std::int64_t id : rules)
        if (id > 0 && seen.insert(id).second) kept.push_back(id);
    return kept;
}

// The detail as its element's kind stores it.
Result<FilterDetail, FilterError> normalised_detail(const ElementDef& element, const FilterDetail& detail) {
    // Starts empty, so value_to is filled for ranges only and is dropped for the other kinds.
    FilterDetail out;
    out.element = domain::ascii_upper(element.code);
    out.exclude = detail.exclude;
    switch (element.kind) {
    case ElementKind::List: out.value_from = detail.value_from; break;
    case ElementKind::Range:
        // Out of range numbers are pulled to the nearest bound, not refused: a texturein of 150 is
        // stored as 99. The two values are clamped separately.
        out.value_from = std::to_string(std::clamp(number_value(detail.value_from), element.min, element.max));
        out.value_to = std::to_string(std::clamp(number_value(detail.value_to), element.min, element.max));
        break;
    case ElementKind::YesNo:
        // One character assigned: GCC 12 takes a two-way literal assignment here for an
        // overlapping copy (-Wrestrict) once the unit is inlined further.
        out.value_from.assign(1, number_value(detail.value_from) != 0 ? '1' : '0');
        // A yes/no condition, like a sub-filter below, is stored without its exclude flag.
        out.exclude = false;
        break;
    case ElementKind::Filter: {
        const std::int64_t id = number_value(detail.value_from);
        if (id <= 0) return fail(FilterError("Scegliere il filtro"));
        out.value_from = std::to_string(id);
        out.exclude = false;
        break;
    }
    case ElementKind::Properties: {
        std::vector<std::int64_t> ids;
        std::unordered_set<std::int64_t> seen;
        // A refusal from property_ids goes straight back to the caller. Repeated ids keep their
        // first place: 7, 2, 7 becomes 7, 2.
        for (std::int64_t id : NUV_TRY(property_ids(detail.value_from)))
            if (seen.insert(id).second) ids.push_back(id);
        out.value_from = db::join_ids(ids);
        break;
    }
    }
    return out;
}

}  // namespace

Result<Filter, FilterError> validate_filter(const Filter& filter, std::span<const std::string> archives) {
    Filter out;
    out.channel = filter.channel;
    out.description = NUV_TRY(checked_description(filter.description));
    const auto offered = [&](const std::string& archive) {
        return domain::equals_ascii_ci(archive, filter.table_element);
    };
    // With no archives every filter is refused, since there is nothing to match.
    if (std::none_of(archives.begin(), archives.end(), offered))
        return fail(FilterError(fmt::format("archivio {} non valido", filter.table_element)));
    out.table_element = domain::ascii_lower(filter.table_element);
    out.position = std::clamp<std::int64_t>(filter.position, 0, 10'000);
    out.shuffle_perc = std::clamp<std::int64_t>(filter.shuffle_perc, 0, 100);
    out.rules = cleaned_rules(filter.rules);
    // These record which sorts of condition were seen. They are compared after the loop, so a
    // faulty row is reported before a forbidden mix, and a filter without conditions passes.
    bool filters = false;
    bool selections = false;
    for (const auto& detail : filter.details) {
        // A row with a blank element is left out without a refusal and counts as neither sort.
        if (domain::trim_white_space(detail.element).empty()) continue;
        const ElementDef* element = find_element(detail.element);
        if (!element) return fail(FilterError(fmt::format("campo {} sconosciuto", detail.element)));
        out.details.push_back(NUV_TRY(normalised_detail(*element, detail)));
        (element->kind == ElementKind::Filter ? filters : selections) = true;
    }
    // A filter either selects elements itself or combines other filters.
    if (filters && selections) return fail(FilterError("Filtri e selezioni non si possono usare insieme"));
    return out;
}

Result<Rule, FilterError> validate_filter_head(const Rule& rule) {
    Rule out;
    out.channel = rule.channel;
    out.important = rule.important;
    out.description = NUV_TRY(checked_description(rule.description));
    out.from = domain::ascii_lower(domain::trim_white_space(rule.from));
    // An empty table is accepted and means every archive.
    if (!out.from.empty() && out.from != "songs" && out.from != "clips")
        return fail(FilterError(fmt::format("archivio {} non valido", rule.from)));
    out.details = NUV_TRY(collect_numbered_rows(rule.details));
    return out;
}

std::vector<std::string> split_elements(std::span<const FilterDetail> details) {
    // Views into the details' own strings, which outlive this call, so nothing is copied until an
    // element is found split.
    std::vector<std::string_view> seen;
    std::vector<std::string> split;
    for (std::size_t i = 0; i < details.size(); ++i) {
        const std::string& element = details[i].element;
        // Neighbours with the same element form one run, so only a return after another element
        // counts. With A, A, B, A, B, A the result is A, B. Names are compared exactly, case
        // included.
        if (i > 0 && element == details[i - 1].element) continue;
        if (std::find(seen.begin(), seen.end(), element) == seen.end()) seen.push_back(element);
        else if (std::find(split.begin(), split.end(), element) == split.end()) split.push_back(element);
    }
    return split;
}

}  // namespace nuv::catalog::filters

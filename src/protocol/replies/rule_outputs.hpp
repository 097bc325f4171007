#pragma once
// The rule and filter editors' sheets, the count of a filter being edited, the filter tree
// of a list, and the filters and saved filter selections of a partial generation.

#include "catalog/filters/filter_records.hpp"
#include "catalog/filters/rule_fields.hpp"
#include "domain/value.hpp"
#include "protocol/json/json_value.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nuv::protocol {

template <>
struct ChoiceInfo<catalog::filters::RuleFieldKind> {
    static constexpr std::array<std::string_view, 5> names = {"list", "yes_no", "range", "filter", "length"};
};

template <>
struct RecordInfo<catalog::filters::RuleField> {
    using F = catalog::filters::RuleField;
    static constexpr auto descriptor = describe_record("RuleField",
        member("code", &F::code),
        member("caption", &F::caption),
        member("kind", &F::kind),
        omitted_when_absent("min", &F::min),
        omitted_when_absent("max", &F::max),
        member("types", &F::types));
};

// A rule opened in the rule editor.
struct RuleSheet {
    std::uint64_t sheet = 0;
    std::optional<domain::Value> id;  // none for a rule not saved yet
    catalog::Rule rule;
    std::vector<OptionItem> types;  // the six rule types, code 0 to 5
    std::vector<catalog::filters::RuleField> fields;  // what a detail may test
    std::vector<catalog::RuleDetail> templates;      // a new detail of each type, in type order
    std::vector<SheetProperty> filters;              // the channel's filters
    bool read_only = false;
    std::optional<std::string> locked_by;  // who else holds the record's lock
    std::vector<std::string> notes;
};

template <>
struct RecordInfo<RuleSheet> {
    static constexpr auto descriptor = describe_record("RuleSheet",
        member("sheet", &RuleSheet::sheet),
        member("id", &RuleSheet::id),
        member("rule", &RuleSheet::rule),
        member("types", &RuleSheet::types),
        member("fields", &RuleSheet::fields),
        member("templates", &RuleSheet::templates),
        member("filters", &RuleSheet::filters),
        member("read_only", &RuleSheet::read_only),
        omitted_when_absent("locked_by", &RuleSheet::locked_by),
        omitted_when_empty("notes", &RuleSheet::notes));
};

// How a filter condition on an element gives its values.
#define NUV_ELEMENT_KINDS(X) \
    X(List, "list") X(Range, "range") X(YesNo, "yes_no") X(Properties, "properties") X(Filter, "filter")

struct ElementKind {
    struct List {};
    struct Range {
        std::int64_t min = 0;
        std::int64_t max = 0;
    };
    struct YesNo {};
    struct Properties {};
    struct Filter {};

    NUV_UNION_FORMS(NUV_ELEMENT_KINDS) form;
};

NUV_DEFINE_UNION(ElementKind, "kind", NUV_ELEMENT_KINDS)
NUV_DESCRIBE_FORM(ElementKind, Range, member("min", &Form::min), member("max", &Form::max))

// An element a filter condition may test; its kind's members stand in the same object.
struct ElementDef {
    std::string code;  // as a condition's "element" carries it
    std::string caption;
    ElementKind kind;
};

template <>
struct RecordInfo<ElementDef> {
    static constexpr auto descriptor = describe_record("ElementDef",
        member("code", &ElementDef::code),
        member("caption", &ElementDef::caption),
        flattened(&ElementDef::kind));
};

// A filter opened in the filter editor.
struct FilterSheet {
    std::uint64_t sheet = 0;
    std::optional<domain::Value> id;  // none for a new filter
    catalog::Filter filter;
    std::vector<OptionItem> archives;    // the tables a filter may select from
    std::vector<SheetProperty> rules;    // the channel's rules
    std::vector<ElementDef> elements;    // what a condition may test
    std::vector<SheetProperty> properties;  // of the filter's archive
    std::vector<SheetProperty> filters;     // the other filters on the same archive
    bool read_only = false;
    std::optional<std::string> locked_by;
    std::vector<std::string> notes;
};

template <>
struct RecordInfo<FilterSheet> {
    static constexpr auto descriptor = describe_record("FilterSheet",
        member("sheet", &FilterSheet::sheet),
        member("id", &FilterSheet::id),
        member("filter", &FilterSheet::filter),
        member("archives", &FilterSheet::archives),
        member("rules", &FilterSheet::rules),
        member("elements", &FilterSheet::elements),
        member("properties", &FilterSheet::properties),
        member("filters", &FilterSheet::filters),
        member("read_only", &FilterSheet::read_only),
        omitted_when_absent("locked_by", &FilterSheet::locked_by),
        omitted_when_empty("notes", &FilterSheet::notes));
};

// How many elements the conditions being edited select, with a preview.
struct FilterCountOut {
    std::int64_t count = 0;
    std::vector<std::string> columns;           // the preview's captions
    std::vector<std::vector<JsonValue>> rows;   // at most 200, one value per column
    std::vector<std::string> split;  // element codes whose conditions are not next to each other
};

template <>
struct RecordInfo<FilterCountOut> {
    static constexpr auto descriptor = describe_record("FilterCountOut",
        member("count", &FilterCountOut::count),
        member("columns", &FilterCountOut::columns),
        member("rows", &FilterCountOut::rows),
        omitted_when_empty("split", &FilterCountOut::split));
};

struct TreeNode {
    std::string key;  // what a pick of this node carries
    std::string text;
    std::vector<TreeNode> children;
};

template <>
struct RecordInfo<TreeNode> {
    static constexpr auto descriptor = describe_record("TreeNode",
        member("key", &TreeNode::key),
        member("text", &TreeNode::text),
        omitted_when_empty("children", &TreeNode::children));
};

struct TreeBranch {
    TreePickKind kind = TreePickKind::Filter;
    std::string caption;
    std::vector<TreeNode> nodes;
};

template <>
struct RecordInfo<TreeBranch> {
    static constexpr auto descriptor = describe_record("TreeBranch",
        member("kind", &TreeBranch::kind),
        member("caption", &TreeBranch::caption),
        member("nodes", &TreeBranch::nodes));
};

// The filter tree of the table behind a grid, and the picks the grid applies.
struct FilterTreeOut {
    std::vector<TreeBranch> branches;
    std::vector<TreePick> picks;
};

template <>
struct RecordInfo<FilterTreeOut> {
    static constexpr auto descriptor = describe_record("FilterTreeOut",
        member("branches", &FilterTreeOut::branches),
        member("picks", &FilterTreeOut::picks));
};

// A filter of the clocks a partial generation would fill.
struct GenerateFilter {
    std::int64_t id = 0;
    std::string name;
    std::string archive;  // the table it selects from
    std::int64_t to_make = 0;
    std::uint64_t made = 0;
    std::uint64_t errors = 0;  // rows for which no element was found
    bool checked = false;      // chosen, as last saved
};

template <>
struct RecordInfo<GenerateFilter> {
    static constexpr auto descriptor = describe_record("GenerateFilter",
        member("id", &GenerateFilter::id),
        member("name", &GenerateFilter::name),
        member("archive", &GenerateFilter::archive),
        member("to_make", &GenerateFilter::to_make),
        member("made", &GenerateFilter::made),
        member("errors", &GenerateFilter::errors),
        member("checked", &GenerateFilter::checked));
};

// A selection of filters saved by name.
struct FilterSelection {
    std::string name;
    std::vector<std::string> filters;  // the filters' names
};

template <>
struct RecordInfo<FilterSelection> {
    static constexpr auto descriptor = describe_record("FilterSelection",
        member("name", &FilterSelection::name),
        member("filters", &FilterSelection::filters));
};

struct GenerateFiltersOut {
    std::vector<GenerateFilter> filters;
    std::vector<FilterSelection> selections;
};

template <>
struct RecordInfo<GenerateFiltersOut> {
    static constexpr auto descriptor = describe_record("GenerateFiltersOut",
        member("filters", &GenerateFiltersOut::filters),
        member("selections", &GenerateFiltersOut::selections));
};

}  // namespace nuv::protocol

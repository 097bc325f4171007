#pragma once
// The rule and filter editors' sheets, the count of a filter being edited, the filter tree
// of a list, and the filters and saved filter selections of a partial generation.

#include "catalog/filters/filter_records.hpp"
#include "catalog/filters/rule_fields.hpp"
#include "domain/value.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/replies/shared_outputs.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nuv::protocol {

NUV_CHOICE_WORDS(catalog::filters::RuleFieldKind,
    {catalog::filters::RuleFieldKind::List, "list"},
    {catalog::filters::RuleFieldKind::YesNo, "yes_no"},
    {catalog::filters::RuleFieldKind::Range, "range"},
    {catalog::filters::RuleFieldKind::Filter, "filter"},
    {catalog::filters::RuleFieldKind::Length, "length"})

NUV_DESCRIBE_RECORD(catalog::filters::RuleField,
    member("code", &Record::code),
    member("caption", &Record::caption),
    member("kind", &Record::kind),
    omitted_when_absent("min", &Record::min),
    omitted_when_absent("max", &Record::max),
    member("types", &Record::types))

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

NUV_DESCRIBE_RECORD(RuleSheet,
    member("sheet", &Record::sheet),
    member("id", &Record::id),
    member("rule", &Record::rule),
    member("types", &Record::types),
    member("fields", &Record::fields),
    member("templates", &Record::templates),
    member("filters", &Record::filters),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    omitted_when_empty("notes", &Record::notes))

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

NUV_DESCRIBE_RECORD(ElementDef,
    member("code", &Record::code),
    member("caption", &Record::caption),
    flattened(&Record::kind))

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

NUV_DESCRIBE_RECORD(FilterSheet,
    member("sheet", &Record::sheet),
    member("id", &Record::id),
    member("filter", &Record::filter),
    member("archives", &Record::archives),
    member("rules", &Record::rules),
    member("elements", &Record::elements),
    member("properties", &Record::properties),
    member("filters", &Record::filters),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    omitted_when_empty("notes", &Record::notes))

// How many elements the conditions being edited select, with a preview.
struct FilterCountOut {
    std::int64_t count = 0;
    std::vector<std::string> columns;           // the preview's captions
    std::vector<std::vector<JsonValue>> rows;   // at most 200, one value per column
    std::vector<std::string> split;  // element codes whose conditions are not next to each other
};

NUV_DESCRIBE_RECORD(FilterCountOut,
    member("count", &Record::count),
    member("columns", &Record::columns),
    member("rows", &Record::rows),
    omitted_when_empty("split", &Record::split))

using catalog::TreeNode;
NUV_DESCRIBE_RECORD(TreeNode,
    member("key", &Record::key),
    member("text", &Record::text),
    omitted_when_empty("children", &Record::children))

using catalog::TreeBranch;
NUV_DESCRIBE_RECORD(TreeBranch,
    member("kind", &Record::kind),
    member("caption", &Record::caption),
    member("nodes", &Record::nodes))

// The filter tree of the table behind a grid, and the picks the grid applies.
struct FilterTreeOut {
    std::vector<TreeBranch> branches;
    std::vector<TreePick> picks;
};

NUV_DESCRIBE_RECORD(FilterTreeOut,
    member("branches", &Record::branches),
    member("picks", &Record::picks))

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

NUV_DESCRIBE_RECORD(GenerateFilter,
    member("id", &Record::id),
    member("name", &Record::name),
    member("archive", &Record::archive),
    member("to_make", &Record::to_make),
    member("made", &Record::made),
    member("errors", &Record::errors),
    member("checked", &Record::checked))

// A selection of filters saved by name.
struct FilterSelection {
    std::string name;
    std::vector<std::string> filters;  // the filters' names
};

NUV_DESCRIBE_RECORD(FilterSelection,
    member("name", &Record::name),
    member("filters", &Record::filters))

struct GenerateFiltersOut {
    std::vector<GenerateFilter> filters;
    std::vector<FilterSelection> selections;
};

NUV_DESCRIBE_RECORD(GenerateFiltersOut,
    member("filters", &Record::filters),
    member("selections", &Record::selections))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct FilterSelections {
    std::vector<FilterSelection> selections;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::FilterSelections,
    member("selections", &Record::selections))

}  // namespace nuv::protocol

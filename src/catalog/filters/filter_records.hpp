#pragma once
// Filters and rules, the criteria of playlist generation, as their four tables store them:
// a filter names an element table and holds conditions on its elements; a rule holds
// constraints the generator checks on candidate elements.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace nuv::catalog {

struct FilterDetail {
    std::string element;
    std::string value_from;
    std::string value_to;
    bool exclude = false;

    friend bool operator==(const FilterDetail&, const FilterDetail&) = default;
};

struct Filter {
    std::string channel;  // the owning channel's acronym; empty for the common channel
    std::string description;
    std::int64_t position = 0;
    std::int64_t shuffle_perc = 0;
    std::string table_element;        // the plain element table, lower case ("songs")
    std::vector<std::int64_t> rules;  // ids of rules
    std::vector<FilterDetail> details;

    friend bool operator==(const Filter&, const Filter&) = default;
};

struct RuleDetail {
    std::int64_t rule_type = 0;
    std::string fieldname;
    std::string value;
    bool undefined = false;
    std::int64_t value_min = 0;
    std::int64_t value_max = 0;
    std::int64_t distance = 0;
    std::int64_t max_number = 0;
    std::int64_t distance_type = 0;
    std::int64_t selection_mode = 0;
    std::int64_t max_days = 0;
    std::int64_t apply_to = 0;

    friend bool operator==(const RuleDetail&, const RuleDetail&) = default;
};

struct Rule {
    std::string channel;
    std::string description;
    std::string from;  // the table the rule applies to; empty for every archive
    bool important = true;
    std::vector<RuleDetail> details;

    friend bool operator==(const Rule&, const Rule&) = default;
};

// The branches of a filter tree a user picks nodes of.
enum class TreePickKind : std::uint8_t { Filter, Group, Category, Property, Hide };

// One node picked in the filter tree of a list: a filter by its id, a group or category by
// its text, a property by its id, the hidden state by "1" or "0".
struct TreePick {
    TreePickKind kind = TreePickKind::Filter;
    std::string key;

    friend bool operator==(const TreePick&, const TreePick&) = default;
};

// A node of a filter tree: what a pick of it carries, what the tree shows, and, for a filter
// that contains other filters, those filters (which have no children of their own).
struct TreeNode {
    std::string key;
    std::string text;
    std::vector<TreeNode> children;

    friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

// One branch of a list's filter tree, with the caption of its kind.
struct TreeBranch {
    TreePickKind kind = TreePickKind::Filter;
    std::string caption;
    std::vector<TreeNode> nodes;

    friend bool operator==(const TreeBranch&, const TreeBranch&) = default;
};

// A filter or a rule, as one save stores either.
using RuleOrFilter = std::variant<Rule, Filter>;

// The rule a new rule sheet opens with: for songs, important, without details.
inline Rule new_rule_record() {
    Rule rule;
    rule.from = "songs";
    return rule;
}

}  // namespace nuv::catalog

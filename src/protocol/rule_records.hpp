#pragma once
// What the rule editor, the filter editor, the artist-packet editor and the filter panel
// of a list send: rules with their constraints, filters with their conditions, artist
// packets and the nodes picked in a filter tree.

#include "domain/result.hpp"
#include "protocol/json_value.hpp"
#include "protocol/read_error.hpp"
#include "protocol/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

// One constraint of a rule. The numbers are kept as sent; the rule's save brings them into
// the ranges of its rule type.
struct RuleDetail {
    std::int64_t rule_type = 0;  // 0 to 5
    std::string fieldname;
    std::string value;
    bool undefined = false;
    std::int64_t value_min = 0;
    std::int64_t value_max = 0;
    std::int64_t distance = 0;
    std::int64_t max_number = 0;
    std::int64_t distance_type = 0;   // 0 time, 1 days, 2 number
    std::int64_t selection_mode = 0;  // 0 single, 1 all
    std::int64_t max_days = 0;
    std::int64_t apply_to = 0;  // 0 all, 1 filter

    friend bool operator==(const RuleDetail&, const RuleDetail&) = default;
};

template <>
struct RecordInfo<RuleDetail> {
    static constexpr auto descriptor = describe_record("RuleDetail",
        required("rule_type", &RuleDetail::rule_type),
        required("fieldname", &RuleDetail::fieldname),
        defaulted("value", &RuleDetail::value),
        defaulted("undefined", &RuleDetail::undefined),
        defaulted("value_min", &RuleDetail::value_min),
        defaulted("value_max", &RuleDetail::value_max),
        defaulted("distance", &RuleDetail::distance),
        defaulted("max_number", &RuleDetail::max_number),
        defaulted("distance_type", &RuleDetail::distance_type),
        defaulted("selection_mode", &RuleDetail::selection_mode),
        defaulted("max_days", &RuleDetail::max_days),
        defaulted("apply_to", &RuleDetail::apply_to));
};

// A named set of constraints that the playlist generation applies to the elements it picks.
struct Rule {
    std::string channel;
    std::string description;
    std::string from;  // "", "songs" or "clips"
    bool important = false;
    std::vector<RuleDetail> details;

    friend bool operator==(const Rule&, const Rule&) = default;
};

template <>
struct RecordInfo<Rule> {
    static constexpr auto descriptor = describe_record("Rule",
        defaulted("channel", &Rule::channel),
        required("description", &Rule::description),
        defaulted("from", &Rule::from),
        defaulted("important", &Rule::important),
        defaulted("details", &Rule::details));
};

// One condition of a filter.
struct FilterDetail {
    std::string element;  // the code of a filter element, "FILTER" for another filter
    std::string value_from;
    std::string value_to;
    bool exclude = false;

    friend bool operator==(const FilterDetail&, const FilterDetail&) = default;
};

template <>
struct RecordInfo<FilterDetail> {
    static constexpr auto descriptor = describe_record("FilterDetail",
        required("element", &FilterDetail::element),
        defaulted("value_from", &FilterDetail::value_from),
        defaulted("value_to", &FilterDetail::value_to),
        defaulted("exclude", &FilterDetail::exclude));
};

// A named selection of the elements of one table.
struct Filter {
    std::string channel;
    std::string description;
    std::int64_t position = 0;      // kept as sent; the save brings it to 0-10000
    std::int64_t shuffle_perc = 0;  // kept as sent; the save brings it to 0-100
    std::string table_element;
    std::vector<std::int64_t> rules;
    std::vector<FilterDetail> details;

    friend bool operator==(const Filter&, const Filter&) = default;
};

template <>
struct RecordInfo<Filter> {
    static constexpr auto descriptor = describe_record("Filter",
        defaulted("channel", &Filter::channel),
        required("description", &Filter::description),
        defaulted("position", &Filter::position),
        defaulted("shuffle_perc", &Filter::shuffle_perc),
        required("table_element", &Filter::table_element),
        defaulted("rules", &Filter::rules),
        defaulted("details", &Filter::details));
};

// The artists that go with a head artist.
struct ArtistPacket {
    std::optional<std::int64_t> id;  // the stored packet's id; none for a new packet
    std::string channel;             // empty: the common packet of every channel
    std::string artist;
    std::vector<std::string> values;

    friend bool operator==(const ArtistPacket&, const ArtistPacket&) = default;
};

template <>
struct RecordInfo<ArtistPacket> {
    static constexpr auto descriptor = describe_record("ArtistPacket",
        required("id", &ArtistPacket::id),
        defaulted("channel", &ArtistPacket::channel),
        required("artist", &ArtistPacket::artist),
        defaulted("values", &ArtistPacket::values));
};

// The branches of a filter tree.
#define NUV_TREE_PICK_KINDS(X) \
    X(Filter, "filter")        \
    X(Group, "group")          \
    X(Category, "category")    \
    X(Property, "property")    \
    X(Hide, "hide")
NUV_DEFINE_CHOICE(TreePickKind, NUV_TREE_PICK_KINDS)

// One node picked in the filter panel of a list.
struct TreePick {
    TreePickKind kind = TreePickKind::Filter;
    std::string key;

    friend bool operator==(const TreePick&, const TreePick&) = default;
};

template <>
struct RecordInfo<TreePick> {
    static constexpr auto descriptor = describe_record("TreePick",
        required("kind", &TreePick::kind),
        required("key", &TreePick::key));
};

Result<Rule, ReadError> read_rule(const JsonValue& value);
Result<Filter, ReadError> read_filter(const JsonValue& value);
Result<ArtistPacket, ReadError> read_artist_packet(const JsonValue& value);
// The lists carried by commands: a JSON array whose elements are records in either form.
Result<std::vector<FilterDetail>, ReadError> read_filter_details(const JsonValue& value);
Result<std::vector<TreePick>, ReadError> read_tree_picks(const JsonValue& value);

}  // namespace nuv::protocol

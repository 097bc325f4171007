#pragma once
// What the rule editor, the filter editor, the artist-packet editor and the filter panel
// of a list send: rules with their constraints and filters with their conditions (the
// catalog's records; the numbers are kept as sent, the saves bring them into range),
// artist packets and the nodes picked in a filter tree.

#include "catalog/filters/filter_records.hpp"
#include "domain/result.hpp"
#include "protocol/json/json_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

template <>
struct RecordInfo<catalog::RuleDetail> {
    using D = catalog::RuleDetail;
    static constexpr auto descriptor = describe_record("RuleDetail",
        required("rule_type", &D::rule_type),
        required("fieldname", &D::fieldname),
        defaulted("value", &D::value),
        defaulted("undefined", &D::undefined),
        defaulted("value_min", &D::value_min),
        defaulted("value_max", &D::value_max),
        defaulted("distance", &D::distance),
        defaulted("max_number", &D::max_number),
        defaulted("distance_type", &D::distance_type),
        defaulted("selection_mode", &D::selection_mode),
        defaulted("max_days", &D::max_days),
        defaulted("apply_to", &D::apply_to));
};

template <>
struct RecordInfo<catalog::Rule> {
    using R = catalog::Rule;
    static constexpr auto descriptor = describe_record("Rule",
        defaulted("channel", &R::channel),
        required("description", &R::description),
        defaulted("from", &R::from),
        defaulted("important", &R::important, false),  // stored rules read true when unset
        defaulted("details", &R::details));
};

template <>
struct RecordInfo<catalog::FilterDetail> {
    using D = catalog::FilterDetail;
    static constexpr auto descriptor = describe_record("FilterDetail",
        required("element", &D::element),
        defaulted("value_from", &D::value_from),
        defaulted("value_to", &D::value_to),
        defaulted("exclude", &D::exclude));
};

template <>
struct RecordInfo<catalog::Filter> {
    using F = catalog::Filter;
    static constexpr auto descriptor = describe_record("Filter",
        defaulted("channel", &F::channel),
        required("description", &F::description),
        defaulted("position", &F::position),
        defaulted("shuffle_perc", &F::shuffle_perc),
        required("table_element", &F::table_element),
        defaulted("rules", &F::rules),
        defaulted("details", &F::details));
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

Result<catalog::Rule, ReadError> read_rule(const JsonValue& value);
Result<catalog::Filter, ReadError> read_filter(const JsonValue& value);
Result<ArtistPacket, ReadError> read_artist_packet(const JsonValue& value);
// The lists carried by commands: a JSON array whose elements are records in either form.
Result<std::vector<catalog::FilterDetail>, ReadError> read_filter_details(const JsonValue& value);
Result<std::vector<TreePick>, ReadError> read_tree_picks(const JsonValue& value);

}  // namespace nuv::protocol

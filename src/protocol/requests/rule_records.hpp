#pragma once
// What the rule editor, the filter editor, the artist-packet editor and the filter panel
// of a list send: rules with their constraints and filters with their conditions (the
// catalog's records; the numbers are kept as sent, the saves bring them into range),
// artist packets and the nodes picked in a filter tree.

#include "catalog/filters/filter_records.hpp"
#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

NUV_DESCRIBE_RECORD(catalog::RuleDetail,
    required("rule_type", &Record::rule_type),
    required("fieldname", &Record::fieldname),
    defaulted("value", &Record::value),
    defaulted("undefined", &Record::undefined),
    defaulted("value_min", &Record::value_min),
    defaulted("value_max", &Record::value_max),
    defaulted("distance", &Record::distance),
    defaulted("max_number", &Record::max_number),
    defaulted("distance_type", &Record::distance_type),
    defaulted("selection_mode", &Record::selection_mode),
    defaulted("max_days", &Record::max_days),
    defaulted("apply_to", &Record::apply_to))

NUV_DESCRIBE_RECORD(catalog::Rule,
    defaulted("channel", &Record::channel),
    required("description", &Record::description),
    defaulted("from", &Record::from),
    defaulted("important", &Record::important, false),  // stored rules read true when unset
    defaulted("details", &Record::details))

NUV_DESCRIBE_RECORD(catalog::FilterDetail,
    required("element", &Record::element),
    defaulted("value_from", &Record::value_from),
    defaulted("value_to", &Record::value_to),
    defaulted("exclude", &Record::exclude))

NUV_DESCRIBE_RECORD(catalog::Filter,
    defaulted("channel", &Record::channel),
    required("description", &Record::description),
    defaulted("position", &Record::position),
    defaulted("shuffle_perc", &Record::shuffle_perc),
    required("table_element", &Record::table_element),
    defaulted("rules", &Record::rules),
    defaulted("details", &Record::details))

// The artists that go with a head artist.
struct ArtistPacket {
    std::optional<std::int64_t> id;  // the stored packet's id; none for a new packet
    std::string channel;             // empty: the common packet of every channel
    std::string artist;
    std::vector<std::string> values;

    friend bool operator==(const ArtistPacket&, const ArtistPacket&) = default;
};

NUV_DESCRIBE_RECORD(ArtistPacket,
    required("id", &Record::id),
    defaulted("channel", &Record::channel),
    required("artist", &Record::artist),
    defaulted("values", &Record::values))

using catalog::TreePickKind;
NUV_CHOICE_WORDS(TreePickKind,
    {TreePickKind::Filter, "filter"},
    {TreePickKind::Group, "group"},
    {TreePickKind::Category, "category"},
    {TreePickKind::Property, "property"},
    {TreePickKind::Hide, "hide"})

using catalog::TreePick;
NUV_DESCRIBE_RECORD(TreePick,
    required("kind", &Record::kind),
    required("key", &Record::key))

NUV_OUTLINE_CODEC(catalog::FilterDetail)
NUV_OUTLINE_CODEC(catalog::Rule)
NUV_OUTLINE_CODEC(catalog::Filter)
NUV_OUTLINE_CODEC(ArtistPacket)
NUV_OUTLINE_CODEC(TreePick)

ReadResult<catalog::Rule> read_rule(const JsonValue& value);
ReadResult<catalog::Filter> read_filter(const JsonValue& value);
ReadResult<ArtistPacket> read_artist_packet(const JsonValue& value);
// The lists carried by commands: a JSON array whose elements are records in either form.
ReadResult<std::vector<catalog::FilterDetail>> read_filter_details(const JsonValue& value);
ReadResult<std::vector<TreePick>> read_tree_picks(const JsonValue& value);

}  // namespace nuv::protocol

#pragma once
// Output records that many replies carry: the choices of a choice list, properties (an id
// and a text), channels and tables of the menus, and songs as packets show them.

#include "catalog/elements/element_records.hpp"
#include "catalog/tables_and_channels.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/replies/done_outcome.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::protocol {

// One choice of a choice list (users, channels, modes, archives, a sheet's options).
struct OptionItem {
    JsonValue code;  // what the choice stands for, written as it is
    std::string text;
    // A number the list's builder attaches where the list needs one (a live source is 1).
    std::optional<std::int64_t> source_type;
};

NUV_DESCRIBE_RECORD(OptionItem,
    member("code", &Record::code),
    member("text", &Record::text),
    omitted_when_absent("source_type", &Record::source_type))

// A property, rule or filter offered by its id.
struct SheetProperty {
    std::int64_t id = 0;
    std::string text;
};

NUV_DESCRIBE_RECORD(SheetProperty,
    member("id", &Record::id),
    member("text", &Record::text))

// One channel of a channel list.
struct ChannelInfo {
    std::string acronym;
    std::string name;
};

NUV_DESCRIBE_RECORD(ChannelInfo,
    member("acronym", &Record::acronym),
    member("name", &Record::name))

NUV_DESCRIBE_RECORD(catalog::TableInfo,
    member("name", &Record::name),
    member("caption", &Record::caption),
    member("group", &Record::group))

// One song as the packets show it: the catalog's record.
using PacketSong = catalog::PacketSong;

NUV_DESCRIBE_RECORD(catalog::PacketSong,
    member("id", &Record::id),
    member("title", &Record::title),
    member("artist", &Record::artist),
    member("album", &Record::album),
    member("year", &Record::year),
    member("code", &Record::code),
    member("channel", &Record::channel))

}  // namespace nuv::protocol

#pragma once
// Output records that many replies carry: the choices of a choice list, properties (an id
// and a text), channels and tables of the menus, and songs as packets show them.

#include "catalog/catalog.hpp"
#include "protocol/json/json_value.hpp"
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

template <>
struct RecordInfo<OptionItem> {
    static constexpr auto descriptor = describe_record("OptionItem",
        member("code", &OptionItem::code),
        member("text", &OptionItem::text),
        omitted_when_absent("source_type", &OptionItem::source_type));
};

// A property, rule or filter offered by its id.
struct SheetProperty {
    std::int64_t id = 0;
    std::string text;
};

template <>
struct RecordInfo<SheetProperty> {
    static constexpr auto descriptor = describe_record("SheetProperty",
        member("id", &SheetProperty::id),
        member("text", &SheetProperty::text));
};

// One channel of a channel list.
struct ChannelInfo {
    std::string acronym;
    std::string name;
};

template <>
struct RecordInfo<ChannelInfo> {
    static constexpr auto descriptor = describe_record("ChannelInfo",
        member("acronym", &ChannelInfo::acronym),
        member("name", &ChannelInfo::name));
};

template <>
struct RecordInfo<catalog::TableInfo> {
    static constexpr auto descriptor = describe_record("TableInfo",
        member("name", &catalog::TableInfo::name),
        member("caption", &catalog::TableInfo::caption),
        member("group", &catalog::TableInfo::group));
};

// One song as the packets show it.
struct PacketSong {
    std::int64_t id = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::int64_t year = 0;
    std::string code;
    std::string channel;
};

template <>
struct RecordInfo<PacketSong> {
    static constexpr auto descriptor = describe_record("PacketSong",
        member("id", &PacketSong::id),
        member("title", &PacketSong::title),
        member("artist", &PacketSong::artist),
        member("album", &PacketSong::album),
        member("year", &PacketSong::year),
        member("code", &PacketSong::code),
        member("channel", &PacketSong::channel));
};

}  // namespace nuv::protocol

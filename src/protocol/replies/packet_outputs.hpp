#pragma once
// The packet editors' records (a song's packet, an artist's packet, the outcome of saving
// one) and the candidate elements of a segment import.

#include "protocol/wire/record_descriptor.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

struct SongPacketOut {
    PacketSong song;                   // the song whose packet this is
    std::vector<PacketSong> packets;  // the songs in its packet
    bool read_only = false;           // this user may not change it
};

template <>
struct RecordInfo<SongPacketOut> {
    static constexpr auto descriptor = describe_record("SongPacketOut",
        member("song", &SongPacketOut::song),
        member("packets", &SongPacketOut::packets),
        member("read_only", &SongPacketOut::read_only));
};

struct ArtistPacketOut {
    ArtistPacket packet;               // "id" null for a packet not stored yet
    std::vector<std::string> choices;  // artist names offered for the packet's artist
    bool read_only = false;
};

template <>
struct RecordInfo<ArtistPacketOut> {
    static constexpr auto descriptor = describe_record("ArtistPacketOut",
        member("packet", &ArtistPacketOut::packet),
        member("choices", &ArtistPacketOut::choices),
        member("read_only", &ArtistPacketOut::read_only));
};

struct PacketSaved {
    std::int64_t id = 0;  // the song or the artist packet saved
    std::vector<std::string> notes;
};

template <>
struct RecordInfo<PacketSaved> {
    static constexpr auto descriptor = describe_record("PacketSaved",
        member("id", &PacketSaved::id),
        member("notes", &PacketSaved::notes));
};

// An element a segment import may take its segments from.
struct PickElement {
    std::int64_t id = 0;
    std::string code;
    std::string title;
    std::string artist;
    std::int64_t duration = 0;  // milliseconds
    std::string length;         // the duration as length text
    std::optional<std::int64_t> segments;  // none when the table has no segments
};

template <>
struct RecordInfo<PickElement> {
    static constexpr auto descriptor = describe_record("PickElement",
        member("id", &PickElement::id),
        member("code", &PickElement::code),
        member("title", &PickElement::title),
        member("artist", &PickElement::artist),
        member("duration", &PickElement::duration),
        member("length", &PickElement::length),
        omitted_when_absent("segments", &PickElement::segments));
};

}  // namespace nuv::protocol

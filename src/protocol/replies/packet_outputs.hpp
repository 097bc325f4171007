#pragma once
// The packet editors' records (a song's packet, an artist's packet, the outcome of saving
// one) and the candidate elements of a segment import.

#include "catalog/elements/element_lists.hpp"
#include "protocol/replies/shared_outputs.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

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

NUV_DESCRIBE_RECORD(SongPacketOut,
    member("song", &Record::song),
    member("packets", &Record::packets),
    member("read_only", &Record::read_only))

struct ArtistPacketOut {
    ArtistPacket packet;               // "id" null for a packet not stored yet
    std::vector<std::string> choices;  // artist names offered for the packet's artist
    bool read_only = false;
};

NUV_DESCRIBE_RECORD(ArtistPacketOut,
    member("packet", &Record::packet),
    member("choices", &Record::choices),
    member("read_only", &Record::read_only))

struct PacketSaved {
    std::int64_t id = 0;  // the song or the artist packet saved
    std::vector<std::string> notes;
};

NUV_DESCRIBE_RECORD(PacketSaved,
    member("id", &Record::id),
    member("notes", &Record::notes))

// An element a picker or a segment import offers: the catalog's record.
using PickElement = catalog::PickElement;

NUV_DESCRIBE_RECORD(catalog::PickElement,
    member("id", &Record::id),
    member("code", &Record::code),
    member("title", &Record::title),
    member("artist", &Record::artist),
    member("duration", &Record::duration),
    member("length", &Record::length),
    omitted_when_absent("segments", &Record::segments))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct Songs {
    std::vector<PacketSong> songs;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::Songs, member("songs", &Record::songs))

}  // namespace nuv::protocol

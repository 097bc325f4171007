#pragma once
// The commands of song and artist packets, of the play history of a row and of the
// missing-files check.

#include "domain/value.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/requests/rule_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct SongPacket {
    std::int64_t song = 0;
};

struct FindSongs {
    std::string text;
};

struct SaveSongPacket {
    std::int64_t song = 0;
    std::vector<std::int64_t> similar;  // the songs kept with it, in the client's order
};

struct ArtistPacket {
    std::optional<std::int64_t> id;  // none: a new, empty packet
};

struct SaveArtistPacket {
    protocol::ArtistPacket packet;
};

struct PacketSongs {
    std::uint64_t sheet = 0;
    std::string text;
};

// The history of a row of an open schedule ("sheet" and "key") or of a library table
// ("table" and "id"); the engine refuses a request that names neither.
struct History {
    std::optional<std::uint64_t> sheet;
    std::optional<std::int64_t> key;
    std::optional<std::string> table;
    std::optional<domain::Value> id;
    std::string mode;  // "artist", "both", anything else: the title
    bool show_hours = false;
    std::optional<std::string> only;  // "transmitted", "scheduled", anything else: both
};

struct CheckFiles {
    bool unlisted = false;  // the files no element names, instead of the missing ones
};

}  // namespace command

NUV_DESCRIBE_FORM(command, SongPacket, required("song", &Form::song))
NUV_DESCRIBE_FORM(command, FindSongs, required("text", &Form::text))
NUV_DESCRIBE_FORM(command, SaveSongPacket, required("song", &Form::song), required("similar", &Form::similar))
NUV_DESCRIBE_FORM(command, ArtistPacket, defaulted("id", &Form::id))
NUV_DESCRIBE_FORM(command, SaveArtistPacket, required("packet", &Form::packet))
NUV_DESCRIBE_FORM(command, PacketSongs, required("sheet", &Form::sheet), defaulted("text", &Form::text))
NUV_DESCRIBE_FORM(command, History,
    defaulted("sheet", &Form::sheet),
    defaulted("key", &Form::key),
    defaulted("table", &Form::table),
    defaulted("id", &Form::id),
    defaulted("mode", &Form::mode),
    defaulted("show_hours", &Form::show_hours),
    defaulted("only", &Form::only))
NUV_DESCRIBE_FORM(command, CheckFiles, defaulted("unlisted", &Form::unlisted))

}  // namespace nuv::protocol

// Reading packets: the song searches of the packet editor ("find_songs") and of an element
// sheet's packets page ("packet_songs"), a song's packet ("song_packet") and an artist packet
// with the artist names to choose from ("artist_packet"). Reading needs rights on the
// packet table, full or read-only; the sheet's search needs only the open sheet.

#include "catalog/elements_and_sheets.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/packets/commands.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace nuv::engine {

namespace {

// The most songs one search answers with.
constexpr std::uint32_t kSongSearchLimit = 200;

// The caller's access to a packet table for reading: refused without any rights.
EngineResult<Access> readable(const Engine& engine, const SessionContext& context, catalog::TableRef table) {
    const Access access = has_right(engine, context, table);
    if (access == Access::None) return fail(CommandError::invalid(fmt::format("tabella {} non permessa", table)));
    return access;
}

EngineResult<protocol::outcome::Songs> search_songs(Engine& engine, const SessionContext& context,
                                                    std::string_view text) {
    protocol::outcome::Songs songs;
    songs.songs = NUV_TRY(elements(engine).search_songs(context.channel, text, kSongSearchLimit));
    return songs;
}

}  // namespace

EngineResult<protocol::outcome::Songs> handle(Engine& engine, const SessionContext& context,
                                              const protocol::command::PacketSongs& command) {
    const OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    if (!sheet->layout.packets) return fail(CommandError::invalid("la scheda non ha pacchetti"));
    return search_songs(engine, context, command.text);
}

EngineResult<protocol::outcome::Songs> handle(Engine& engine, const SessionContext& context,
                                              const protocol::command::FindSongs& command) {
    NUV_TRY(readable(engine, context, catalog::TableRef("song_packet")));
    return search_songs(engine, context, command.text);
}

EngineResult<protocol::SongPacketOut> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SongPacket& command) {
    const Access access = NUV_TRY(readable(engine, context, catalog::TableRef("song_packet")));
    std::optional<catalog::SongPacketRecord> record =
        NUV_TRY(elements(engine).song_packet(command.song, context.channel));
    if (!record) return fail(CommandError::invalid("la canzone non c'è più"));
    return protocol::SongPacketOut{std::move(record->song), std::move(record->packets), access == Access::ReadOnly};
}

EngineResult<protocol::ArtistPacketOut> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::ArtistPacket& command) {
    const Access access = NUV_TRY(readable(engine, context, catalog::TableRef("artist_packet")));
    protocol::ArtistPacketOut out;
    out.read_only = access == Access::ReadOnly;
    if (command.id) {
        std::optional<catalog::ArtistPacket> packet =
            NUV_TRY(elements(engine).read_artist_packet(*command.id, context.channel));
        if (!packet) return fail(CommandError::invalid("il pacchetto non c'è più"));
        out.packet = protocol::ArtistPacket{packet->id, std::move(packet->channel), std::move(packet->artist),
                                            std::move(packet->values)};
    }
    out.choices = NUV_TRY(elements(engine).artist_names(context.channel));
    return out;
}

}  // namespace nuv::engine

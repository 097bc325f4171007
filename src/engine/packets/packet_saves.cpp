// Saving packets: a song's packet as the list of its similar songs ("save_song_packet") and
// an artist packet ("save_artist_packet"), each after the write check, in one transaction of
// the catalog, then one line of the engine log and the table announced. A save that fails
// leaves the packet as it was and writes and announces nothing.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/packets/commands.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

namespace {

// The kinds of the engine log's lines of packet saves.
constexpr std::uint8_t kInsertedKind = 2;
constexpr std::uint8_t kModifiedKind = 4;

// One line of the engine log for a saved packet, on the given channel, stamped now with the
// caller's user; dropped without a site.
void log_packet_save(const Engine& engine, const SessionContext& context, std::string channel, std::uint8_t kind,
                     std::string text) {
    if (!engine.start.site) return;
    append_log_entry(*engine.start.site, domain::local_now(), context.user,
                     catalog::LogEntry{std::move(channel), std::move(text), kind});
}

}  // namespace

EngineResult<protocol::PacketSaved> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SaveSongPacket& command) {
    NUV_TRY(check_table_write(engine, context, catalog::TableRef("song_packet")));
    // The pairs of other channels that the channel sees are not its own to drop: they stay.
    const std::vector<std::string> kept = NUV_TRY(
        elements(engine).save_song_packet(command.song, context.channel, command.similar, updater_name(engine)));
    log_packet_save(engine, context, context.channel, kModifiedKind,
                    fmt::format("Record modified : {} IdSongOrigin={}", tables(engine).table_name("song_packet"),
                                command.song));
    protocol::PacketSaved saved{command.song, {}};
    if (!kept.empty()) saved.notes.push_back("Restano i pacchetti di altri canali: " + domain::join_all(kept, ", "));
    for (std::string& note : after_write(engine, context, "song_packet", WriteKind::document))
        saved.notes.push_back(std::move(note));
    return saved;
}

EngineResult<protocol::PacketSaved> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SaveArtistPacket& command) {
    NUV_TRY(check_table_write(engine, context, catalog::TableRef("artist_packet")));
    const protocol::ArtistPacket& sent = command.packet;
    const catalog::ArtistPacket packet{sent.id, sent.channel, sent.artist, sent.values};
    const std::int64_t id =
        NUV_TRY(elements(engine).save_artist_packet(packet, context.channel, updater_name(engine)));
    // A stored packet keeps its channel, which the editor sends back as it read it; a new
    // one is written for the caller's channel.
    const bool stored = sent.id.has_value();
    log_packet_save(engine, context, stored ? sent.channel : context.channel, stored ? kModifiedKind : kInsertedKind,
                    fmt::format("Record {} : {} Artist={}", stored ? "modified" : "inserted",
                                tables(engine).table_name("artist_packet"), domain::trim_white_space(sent.artist)));
    return protocol::PacketSaved{id, after_write(engine, context, "artist_packet", WriteKind::document)};
}

}  // namespace nuv::engine

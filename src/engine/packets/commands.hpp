#pragma once
// The song and artist packets: the song searches of the packet editor and of an element
// sheet's packets page, reading a song's packet and an artist packet ("packet_songs",
// "find_songs", "song_packet", "artist_packet": packet_reads.cpp), saving them with their
// engine-log line ("save_song_packet", "save_artist_packet": packet_saves.cpp), and the grid
// deletion of packets with the write check every change of packets passes first
// (packet_deletion.cpp). No record lock guards a packet: the catalog's transactions do.

#include "catalog/tables/table_ref.hpp"
#include "domain/value.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/commands/packet_commands.hpp"
#include "protocol/replies/grid_outputs.hpp"
#include "protocol/replies/packet_outputs.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nuv::engine {

struct Engine;
struct OpenGrid;
struct SessionContext;

// The name the catalog writes into the change stamps it creates: the site's computer name as
// it is stored (not upper-cased, unlike the lock name); empty without a site.
std::string updater_name(const Engine& engine);

// Whether the caller may change the table's rows: Invalid "tabella {} non permessa" without
// rights on it, "{}: sola lettura" with read-only rights, then "scegli un canale singolo"
// for a session on every channel at once ("all" in any letter case), whose changes would
// belong to no channel.
EngineResult<void> check_table_write(const Engine& engine, const SessionContext& context, catalog::TableRef table);

// Deletes the packets (song packets by head song, artist packets by any of their rows) of
// the table, song_packet or artist_packet. Each packet goes in a
// transaction of its own, so a failure part-way leaves the ones before it deleted: the
// reply then lists them, with their log lines written and their table announced, and the
// failure's text as a note; a failure before anything was deleted is the reply.
EngineResult<protocol::Deleted> delete_packets(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                               std::span<const std::int64_t> ids);

// Whether the table holds packets (song_packet or artist_packet).
bool is_packet_table(catalog::TableRef table);

// The grid command "delete" on a grid of packets: the rows whose id cell is an integer among
// the chosen ids, in the grid's row order, go to delete_packets.
EngineResult<protocol::Deleted> delete_packet_rows(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                                   std::span<const domain::Value> chosen);

EngineResult<protocol::outcome::Songs> handle(Engine& engine, const SessionContext& context,
                                              const protocol::command::PacketSongs& command);
EngineResult<protocol::outcome::Songs> handle(Engine& engine, const SessionContext& context,
                                              const protocol::command::FindSongs& command);
EngineResult<protocol::SongPacketOut> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SongPacket& command);
EngineResult<protocol::ArtistPacketOut> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::ArtistPacket& command);
EngineResult<protocol::PacketSaved> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SaveSongPacket& command);
EngineResult<protocol::PacketSaved> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SaveArtistPacket& command);

}  // namespace nuv::engine

#pragma once
// The save of a manual playlist or a channel's Filler: its head and all its rows in one
// transaction, the deletion of a Filler saved without rows, the change stamps, one notice per
// channel that plays a playlist that already existed for the desktop program's marker
// updater, and the lines for the engine's log.

#include "catalog/catalog_error.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_reading.hpp"
#include "catalog/playlists/manual_playlist_records.hpp"
#include "db/channels.hpp"

#include <span>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::manualpl_db {

// Refuses, before any statement, the Filler's description on a playlist that is not the
// Filler ("Descrizione riservata al Filler"), then a description that another playlist of
// the same channel has, letter case ignored ("Descrizione già inserita"); then runs
// save_playlist_body in one transaction. "tabella manual_playlist sconosciuta" when the
// database lacks either table.
CatalogResult<ManualPlaylistSaveOutcome> save_manual_playlist(Backend& backend, const ManualPlaylistSave& save);

// On the caller's transaction: the head updated ("elemento non trovato (forse cancellato)"
// when it is gone) or inserted; the rows stored over the playlist's stored rows in Position
// order (the first ones rewritten in place, the rest added, the surplus deleted in one
// statement), each with its IntermissionType as the row holds it; a Filler without rows
// deleted with its head; both tables stamped for the channel and as a whole; for a playlist
// that existed and is still there, with a marker command, a notice for each channel of the
// list that plays it (every channel for a common one; a database without table_commands
// gets none).
CatalogResult<ManualPlaylistSaveOutcome> save_playlist_body(db::Connection& conn, const ManualPlaylistTables& tables,
                                                            std::span<const db::Channel> channels,
                                                            const ManualPlaylistSave& save);

}  // namespace nuv::catalog::mysql::manualpl_db

#pragma once
// The save of a composition: its head and all its rows in one transaction, with the change
// stamps, one notice per channel that plays the composition for the desktop program's marker
// updater, and the line for the engine's log.

#include "catalog/catalog_error.hpp"
#include "catalog/composition/composition_records.hpp"
#include "catalog/mysql/composition_db/composition_reading.hpp"
#include "db/channels.hpp"

#include <span>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::composition_db {

// Refuses a description that another composition of the channel or of the common channel
// has, letter case ignored ("Descrizione già inserita"; a common composition is compared
// with the common ones only), before the transaction; then runs save_composition_body in
// one transaction. "tabella compositions sconosciuta" when the database lacks either table.
CatalogResult<CompositionSaveOutcome> save_composition(Backend& backend, const CompositionSave& save);

// On the caller's transaction: the head updated ("elemento non trovato (forse cancellato)"
// when it is gone) or inserted; the rows stored over the composition's stored rows in
// Position order (the first ones rewritten in place, the rest added, the surplus deleted in
// one statement); both tables stamped for the channel and as a whole; with a marker command
// and at least one row, a notice for each channel of the list that plays the composition
// (every channel for a common one; a database without table_commands gets none).
CatalogResult<CompositionSaveOutcome> save_composition_body(db::Connection& conn, const CompositionTables& tables,
                                                            std::span<const db::Channel> channels,
                                                            const CompositionSave& save);

}  // namespace nuv::catalog::mysql::composition_db

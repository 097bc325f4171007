#pragma once
// The errors the engine answers commands with: a catalog failure turned into the text the
// user reads, and the fixed reasons that several commands share, so that one situation
// gives the same words everywhere. "chiusa o scaduta": closed by the client or by the tick
// after its session expired; the gender follows the noun.

#include "catalog/catalog_error.hpp"
#include "protocol/replies/command_error.hpp"

namespace nuv::engine {

using protocol::CommandError;

template <class T>
using EngineResult = Result<T, CommandError>;

// Invalid with the catalog error's own text: "tabella {} sconosciuta", "database: {}" or
// the operation's message.
CommandError invalid_from_catalog_error(const catalog::CatalogError& error);

CommandError row_not_found_error();          // "riga non trovata"
CommandError login_refused_error();          // "utente o password errati"
CommandError playlist_not_open_error();      // "playlist non aperta (chiusa o scaduta)"
CommandError composition_not_open_error();   // "composizione non aperta (chiusa o scaduta)"
CommandError clock_not_open_error();         // "Clock non aperto (chiuso o scaduto)"
CommandError schedule_not_open_error();      // "palinsesto non aperto (chiuso o scaduto)"
CommandError template_not_open_error();      // "template non aperto (chiuso o scaduto)"
CommandError sheet_not_open_error();         // "scheda non aperta (chiusa o scaduta)"

}  // namespace nuv::engine

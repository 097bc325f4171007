#pragma once
// The errors the engine answers commands with: the fixed reasons that several commands
// share, so that one situation gives the same words everywhere. A catalog failure needs no
// mapping here: CommandError is built from it (Invalid with its own text), so a handler
// passes it on with NUV_TRY. "chiusa o scaduta": closed by the client or by the tick after
// its session expired; the gender follows the noun.

#include "protocol/replies/command_error.hpp"

namespace nuv::engine {

using protocol::CommandError;

template <class T>
using EngineResult = Result<T, CommandError>;

CommandError row_not_found_error();          // "riga non trovata"
CommandError login_refused_error();          // "utente o password errati"
CommandError playlist_not_open_error();      // "playlist non aperta (chiusa o scaduta)"
CommandError composition_not_open_error();   // "composizione non aperta (chiusa o scaduta)"
CommandError clock_not_open_error();         // "Clock non aperto (chiuso o scaduto)"
CommandError schedule_not_open_error();      // "palinsesto non aperto (chiuso o scaduto)"
CommandError template_not_open_error();      // "template non aperto (chiuso o scaduto)"
CommandError sheet_not_open_error();         // "scheda non aperta (chiusa o scaduta)"

}  // namespace nuv::engine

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

}  // namespace nuv::engine

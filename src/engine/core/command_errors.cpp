/*
 * Gives each shared refusal its one fixed Italian text, as an Invalid error.
 */
#include "engine/core/command_errors.hpp"

namespace nuv::engine {

CommandError row_not_found_error() { return CommandError::invalid("riga non trovata"); }
CommandError login_refused_error() { return CommandError::invalid("utente o password errati"); }
}  // namespace nuv::engine

#include "engine/core/command_errors.hpp"

namespace nuv::engine {

CommandError row_not_found_error() { return CommandError::invalid("riga non trovata"); }
CommandError login_refused_error() { return CommandError::invalid("utente o password errati"); }
CommandError playlist_not_open_error() { return CommandError::invalid("playlist non aperta (chiusa o scaduta)"); }
CommandError composition_not_open_error() {
    return CommandError::invalid("composizione non aperta (chiusa o scaduta)");
}
CommandError clock_not_open_error() { return CommandError::invalid("Clock non aperto (chiuso o scaduto)"); }
CommandError schedule_not_open_error() { return CommandError::invalid("palinsesto non aperto (chiuso o scaduto)"); }
CommandError template_not_open_error() { return CommandError::invalid("template non aperto (chiuso o scaduto)"); }
CommandError sheet_not_open_error() { return CommandError::invalid("scheda non aperta (chiusa o scaduta)"); }

}  // namespace nuv::engine

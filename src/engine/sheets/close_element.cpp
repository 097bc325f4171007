#include "engine/sheets/commands.hpp"

namespace nuv::engine {

EngineResult<protocol::outcome::Done> handle(Engine&, const SessionContext&, const protocol::command::CloseElement&) {
    // The editors' tabs and the element sheets come with their modules; until then no tab
    // of any kind is open, and a tab id is answered as a sheet that is not open.
    return fail(sheet_not_open_error());
}

}  // namespace nuv::engine

// The replies of the commands that answer later (core/answer_later.hpp): their records
// become outcomes here, in one of the files that compile the set of every outcome, so that
// their handler files do not. One line per record that such a command gives.

#include "engine/core/answer_later.hpp"
#include "protocol/replies/import_outputs.hpp"
#include "protocol/replies/reply_writer.hpp"
#include "protocol/replies/print_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/replies/tool_outputs.hpp"

namespace nuv::engine {

template <class Out>
protocol::ResultHandle later_reply(EngineResult<Out> result) {
    protocol::CommandResult reply = result ? protocol::CommandResult(protocol::CommandOutcome(std::move(*result)))
                                           : protocol::CommandResult(fail(std::move(result).error()));
    return protocol::ResultHandle(new protocol::HeldResult{std::move(reply)});
}

template protocol::ResultHandle later_reply(EngineResult<protocol::CheckFilesOut> result);
template protocol::ResultHandle later_reply(EngineResult<protocol::outcome::MediaEdit> result);
template protocol::ResultHandle later_reply(EngineResult<protocol::ImportStatus> result);
template protocol::ResultHandle later_reply(EngineResult<protocol::outcome::DatabaseExported> result);
template protocol::ResultHandle later_reply(EngineResult<protocol::outcome::DbConnectionTested> result);

}  // namespace nuv::engine

#pragma once
// What a channel may take from another channel, and where a grid's elements may be sent:
// the checks shared by the options the dialogs ask for and by the commands that start the
// jobs ("channel_copy_options", "send_options", "send_check").

#include "catalog/chcopy/copy_tables.hpp"
#include "domain/result.hpp"
#include "domain/value.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/transfer_commands.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::engine {

// The channel copies the session's channel may take: the other channels of its kind and the
// tables it keeps itself, in the catalog's order; or why none, for the user: a user of type
// I, a catalog failure, a session on no single channel ("scegli un canale singolo"), no
// other channel of the kind, every table taken from other channels.
Result<catalog::PeerChannels, std::string> channel_copy_check(Engine& engine, const SessionContext& context);

// Whether the caller may replace the session's channel's rows of the table: a copy deletes
// them and writes the source's, so it takes the full right on the table (and on its details,
// which go by it). The options offer only these tables.
bool may_replace_table(const Engine& engine, const SessionContext& context, std::string_view table);

// The copy's options: the channel copy's check, and the tables the caller may replace; when
// there is none, the sources without a table to copy and the reason "le tabelle del canale
// sono in sola lettura".
EngineResult<protocol::ChannelCopyOptions> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::ChannelCopyOptions& command);

// The table of the caller's grid (owned_grid) when its elements may be sent and the caller
// may change them; else why not ("griglia non aperta", "{}: gli elementi non si inviano ad
// altri canali", "{}: sola lettura").
Result<catalog::TableRef, std::string> send_grid_table(Engine& engine, const SessionContext& context, std::uint64_t grid);

// (acronym, name) of the channels that may receive elements of the table, in order: for
// compositions, the channel that supplies the session's channel with them (when it keeps
// its own); else the common channel ("CMN", "<Comune>") and then each channel that keeps its
// own table, less those the user may not choose (MENU-CHANNELS not fully allowed).
std::vector<std::pair<std::string, std::string>> send_target_channels(Engine& engine, const SessionContext& context,
                                                                      catalog::TableRef table);

// A send's request checked: the tables, the integer ids in order, the target
// channels as the target list writes them ("" for the common channel), each once.
struct PreparedSend {
    catalog::TableRef source_table;
    catalog::TableRef target_table;
    std::vector<std::int64_t> ids;
    std::vector<std::string> channels;
};

EngineResult<PreparedSend> prepare_send(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                        const std::vector<domain::Value>& ids, std::string_view table,
                                        const std::vector<std::string>& channels);

// The acronym a send shows for a stored target channel: "CMN" for the common channel.
std::string shown_channel(std::string_view stored);

EngineResult<protocol::SendOptions> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SendOptions& command);
EngineResult<protocol::outcome::SentCopies> handle(Engine& engine, const SessionContext& context,
                                                   const protocol::command::SendCheck& command);

}  // namespace nuv::engine

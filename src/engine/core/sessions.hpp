#pragma once
// Sessions, channels and rights as the engine answers them: finding and creating sessions,
// resolving a channel, the rights code of a table for a caller, the saved-view folders of a
// channel, and applying a newly read list of users to the open sessions.

#include "catalog/tables_and_channels.hpp"
#include "config/view_store.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::engine {

// The session of that identifier, compared in constant time; null when there is none.
Session* find_session(Engine& engine, std::string_view id);

// Stores a new session and gives its identifier.
std::string new_session(Engine& engine, std::string channel, std::optional<catalog::UserAccount> user,
                        Clock::time_point now);

// The channel as the catalog knows it; Invalid "canale {} non trovato". On a catalog that
// lists no channels (the in-memory one) every acronym resolves to itself.
EngineResult<catalog::ResolvedChannel> resolve_channel(const Engine& engine, std::string_view acronym);

// The channel code to keep for a login or a change of channel: the resolve error, or
// Invalid "canale {} non permesso" when the user's rights hide the channel.
EngineResult<std::string> check_channel(const Engine& engine, const std::optional<std::string>& user,
                                        std::string_view acronym);

// Whether the user may hold the channel in the channel selector ("MENU-CHANNELS").
bool channel_allowed(const Engine& engine, std::string_view user, std::string_view channel);

// The device manager's lists ("tag", "tag_routing", "tag_schedule"): they belong to no
// channel, and their grids' rows are read from the device manager's files.
bool is_device_manager_list(catalog::TableRef table);

// What the rights let a caller do with a table or a menu entry.
enum class Access : std::uint8_t { Full, None, ReadOnly };

// The user's access to a menu key on a channel, by the engine's users and rights.
Access user_access(const Engine& engine, std::string_view user, std::string_view channel, std::string_view key);

// The caller's access to a table, by the key that guards it (a detail table's is its
// parent's: catalog::guarding_key). A caller without a user has full access; the
// device-manager lists are judged on the common channel.
Access has_right(const Engine& engine, const SessionContext& context, catalog::TableRef table);

// The same for a name resolved where it came in (catalog::TableRef::named): a name that is no
// table gets no right (Access::None) for a caller with a user.
Access has_right(const Engine& engine, const SessionContext& context, std::optional<catalog::TableRef> table);

// The saved-view folders of a channel, for the user when one is given; none without a
// view-store source or a default view store.
std::optional<config::ViewStore> view_store(const Engine& engine, const catalog::ResolvedChannel& channel,
                                            const std::optional<std::string>& user);

// The views folder of a channel; none when the channel does not resolve.
std::optional<std::filesystem::path> channel_folder(const Engine& engine, std::string_view acronym);

// Reads users and rights again. A snapshot that differs from the engine's is applied to
// the sessions (apply_users_to_sessions); a failure keeps the engine's snapshot.
catalog::CatalogResult<void> reload_rights(Engine& engine);

// Applies a newly read users list: removes the sessions whose user vanished or whose stored
// password changed (and the sessions without a user once users exist), updates the user
// type of the others, keeps the snapshot and queues "userrights".
void apply_users_to_sessions(Engine& engine, catalog::RightsSnapshot rights);

// The context of a session, as the gate builds it.
SessionContext context_of(const std::string& id, const Session& session);

// A request of the session came through that WebSocket connection (0: none, nothing
// changes): the session's tabs stay while such a connection is open, and a request through
// a new one within the grace after the last ended keeps them.
void note_connection(Session& session, std::uint64_t connection);

// The WebSocket connection of that number has ended, after every request it sent: the grids
// opened through it close, and each session it carried that has no other open connection
// left starts its grace at engine.now (core/tabs.hpp, close_tabs_of_disconnected_sessions).
void connection_ended(Engine& engine, std::uint64_t connection);

}  // namespace nuv::engine

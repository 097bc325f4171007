#pragma once
// Sessions, channels and rights as the engine answers them: finding and creating sessions,
// resolving a channel, the rights code of a table for a caller, the saved-view folders of a
// channel, and applying a newly read list of users to the open sessions.

#include "catalog/tables_and_channels.hpp"
#include "config/view_store.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::engine {

// A user keeps at most kMaxSessionsPerUser sessions and the server kMaxSessions in all; a
// login that would pass either bound first ends the session used least recently (of that
// user, then of anyone). A browser tab keeps its session across reloads and a new tab logs
// in anew, so a person gathers a few sessions a day, which expire after 12 idle hours: 64
// leave a name that a whole station shares (a guest account on every studio computer) room
// for each of its tabs, while someone who logs in as it over and over only ends that name's
// oldest sessions. 4,096 in all are 64 such names at their bound: a few users cannot end
// the sessions of the others, and the sessions, with what each may hold open (open_grids.hpp,
// tabs.hpp), stay bounded whoever logs in. Sessions without a user (a catalog without users,
// where anyone is anyone) count against the total alone.
inline constexpr std::size_t kMaxSessionsPerUser = 64;
inline constexpr std::size_t kMaxSessions = 4096;

// The session of that identifier; null when there is none. Its cost does not depend on the
// number of sessions, nor its time on the identifiers that exist (SessionMap, engine.hpp).
Session* find_session(Engine& engine, std::string_view id);

// Stores a new session and gives its identifier, after making room for it under the bounds.
std::string new_session(Engine& engine, std::string channel, std::optional<catalog::UserAccount> user,
                        Clock::time_point now);

// Ends a session, however it ends (logout, 12 idle hours, a bound, a users list that no
// longer lets it in): takes it out of the map, removes its grids, closes every tab it owns,
// each giving back its record locks, and drops the rows it copied. Nothing when there is no
// such session.
void end_session(Engine& engine, std::string id);

// The channel as the catalog knows it; Invalid "canale {} non trovato". On a catalog that
// lists no channels (the in-memory one) every acronym resolves to itself.
EngineResult<catalog::ResolvedChannel> resolve_channel(const Engine& engine, std::string_view acronym);

// The channel code to keep for a login or a change of channel: the resolve error, or
// Invalid "canale {} non permesso" when the user's rights hide the channel.
EngineResult<std::string> check_channel(const Engine& engine, const std::optional<std::string>& user,
                                        std::string_view acronym);

// Whether the user may hold the channel in the channel selector ("MENU-CHANNELS").
bool channel_allowed(const Engine& engine, std::string_view user, std::string_view channel);

// The device manager's lists (TableTrait::DeviceList: "tag", "tag_routing", "tag_schedule"):
// they belong to no channel, and their grids' rows are read from the device manager's files.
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

// The saved-view folders of a channel, whoever the user (the folders are the computer's); none
// without a view-store source or a default view store.
std::optional<config::ViewStore> view_store(const Engine& engine, const catalog::ResolvedChannel& channel);

// The views folder of a channel and the administrator's folder it lies beneath (the view
// store's base), below which it is reached with links refused.
struct ChannelViews {
    std::filesystem::path base;
    std::filesystem::path folder;
};

// The views folder of a channel; none when the channel does not resolve.
std::optional<ChannelViews> channel_folder(const Engine& engine, std::string_view acronym);

// Reads users and rights again and applies them (apply_users_to_sessions): the one way a new
// list comes in, whatever brought it (the engine's start, the tick, a login, a save of
// users or rights, a restore). A failed read keeps the engine's list, and the error is
// returned.
catalog::CatalogResult<void> reload_rights(Engine& engine);

// Applies a list of users and rights read from the catalog. One equal to the engine's
// (member by member, in order) changes nothing and says nothing. Otherwise the sessions it
// no longer lets in end (end_session): those whose user vanished or whose stored password
// changed, and those without a user once users exist; the others take their user's type
// from it; the engine keeps it and queues "userrights".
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

/*
 * Keeps the engine's sessions and answers what each caller may reach. A login makes room under the
 * session bounds and then stores the session; every ending, whether forced by a bound or by a new
 * users list, goes through end_session, which also clears what the session held open. Channel and
 * table checks resolve the name first and then ask user_access, which reads engine.rights. That
 * snapshot is replaced in apply_users_to_sessions, after the sessions it no longer admits have
 * ended.
 */
#include "engine/core/sessions.hpp"

#include "catalog/setup/user_rights.hpp"
#include "catalog/users_and_rights.hpp"
#include "config/devmgr_lists.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/tabs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace nuv::engine {

namespace {

constexpr std::string_view kChannelsKey = "MENU-CHANNELS";

// Only these fields are compared, so a change in another member of an account or right does not
// count as a new list. The same rows in another order do count as one.
bool same_users_and_rights(const catalog::RightsSnapshot& a, const catalog::RightsSnapshot& b) {
    const auto same_user = [](const catalog::UserAccount& x, const catalog::UserAccount& y) {
        return x.user == y.user && x.password == y.password && x.user_type == y.user_type;
    };
    const auto same_right = [](const catalog::UserRight& x, const catalog::UserRight& y) {
        return x.user == y.user && x.channel == y.channel && x.operation == y.operation && x.level == y.level;
    };
    return std::equal(a.users.begin(), a.users.end(), b.users.begin(), b.users.end(), same_user) &&
           std::equal(a.rights.begin(), a.rights.end(), b.rights.begin(), b.rights.end(), same_right);
}

// The session used least recently among those the predicate picks; none when it picks none.
template <class Picks>
std::optional<std::string> least_recently_used(const Engine& engine, Picks picks) {
    // Points at the map's own entry, so no session is copied during the walk. On equal access
    // times the first one met stays the oldest. The identifier is returned as a copy because the
    // caller erases the entry.
    const std::pair<const std::string, Session>* oldest = nullptr;
    for (const auto& entry : engine.sessions)
        if (picks(entry.second) && (!oldest || entry.second.last_access < oldest->second.last_access)) oldest = &entry;
    if (!oldest) return std::nullopt;
    return oldest->first;
}

// Before a new session of that user (none: one without a user), ends the session the user
// used least recently when the user holds kMaxSessionsPerUser, then anyone's used least
// recently when the server holds kMaxSessions. A login costs a walk over the sessions; the
// commands after it do not.
void make_room_for_session(Engine& engine, const std::optional<catalog::UserAccount>& user) {
    // The user's own bound comes first, since ending one of their sessions may already free the
    // place needed in all. With 64 held by the user and 4,096 in total, one ends, 4,095 remain,
    // and the second check takes nobody else's session.
    if (user) {
        const auto of_user = [&](const Session& session) {
            return session.user && domain::equals_ascii_ci(session.user->user, user->user);
        };
        const auto held = static_cast<std::size_t>(std::count_if(
            engine.sessions.begin(), engine.sessions.end(), [&](const auto& entry) { return of_user(entry.second); }));
        // The new session is not stored yet, hence "at least": 64 held become 63, and the new one
        // makes 64 again.
        if (held >= kMaxSessionsPerUser)
            if (std::optional<std::string> oldest = least_recently_used(engine, of_user))
                end_session(engine, std::move(*oldest));
    }
    if (engine.sessions.size() >= kMaxSessions)
        if (std::optional<std::string> oldest = least_recently_used(engine, [](const Session&) { return true; }))
            end_session(engine, std::move(*oldest));
}

}  // namespace

bool is_device_manager_list(catalog::TableRef table) { return table->has(catalog::TableTrait::DeviceList); }

bool owned_by(const std::optional<std::string>& owner, const SessionContext& context) {
    // Two absent sessions match, so a caller without a session owns what was opened without one.
    // When only one side is absent they never match.
    if (!owner || !context.session) return !owner && !context.session;
    return *owner == *context.session;
}

Session* find_session(Engine& engine, std::string_view id) {
    const auto found = engine.sessions.find(id);
    return found == engine.sessions.end() ? nullptr : &found->second;
}

// The identifier is taken by value because it is still needed after the map entry, and the key
// inside it, are gone.
void end_session(Engine& engine, std::string id) {
    if (engine.sessions.erase(id) == 0) return;
    std::erase_if(engine.open_grids, [&](const auto& entry) { return entry.second.session == id; });
    close_tabs_of_session(engine, id);
    engine.clipboards.drop_gone([&](const std::string& session) { return session != id; });
}

std::string new_session(Engine& engine, std::string channel, std::optional<catalog::UserAccount> user,
                        Clock::time_point now) {
    // Must run before the session is stored, or the new one could itself be picked to end, and
    // before the user is moved from below.
    make_room_for_session(engine, user);
    std::string id = new_session_id();
    Session& session = engine.sessions[id] = Session{};
    session.channel = std::move(channel);
    session.user = std::move(user);
    session.last_access = now;
    return id;
}

SessionContext context_of(const std::string& id, const Session& session) {
    SessionContext context{session.channel, id, std::nullopt};
    if (session.user) context.user = session.user->user;
    return context;
}

void note_connection(Session& session, std::uint64_t connection) {
    if (connection == 0) return;
    session.connections.insert(connection);
    session.disconnected_since.reset();
}

// Only a session that really carried this connection and has none left gets a start time. One that
// was already disconnected keeps its earlier time, so its grace is not prolonged by other
// connections ending.
void connection_ended(Engine& engine, std::uint64_t connection) {
    if (connection == 0) return;
    close_connection_grids(engine, connection);
    for (auto& [id, session] : engine.sessions)
        if (session.connections.erase(connection) != 0 && session.connections.empty())
            session.disconnected_since = engine.now;
}

EngineResult<catalog::ResolvedChannel> resolve_channel(const Engine& engine, std::string_view acronym) {
    const catalog::TablesAndChannels& catalog = tables(engine);
    if (catalog.channel_choices().empty()) {
        // With no channels listed, the acronym is taken as the code without any check, and the
        // format and kind come from the start configuration.
        catalog::ResolvedChannel resolved;
        resolved.code = std::string(acronym);
        resolved.length_format = engine.start.length_format;
        resolved.kind = engine.start.default_view_store ? engine.start.default_view_store->kind
                                                        : config::ChannelKind::Radio;
        return resolved;
    }
    std::optional<catalog::ResolvedChannel> resolved = catalog.resolve_channel(acronym);
    if (!resolved) return fail(CommandError::invalid(fmt::format("canale {} non trovato", acronym)));
    return std::move(*resolved);
}

bool channel_allowed(const Engine& engine, std::string_view user, std::string_view channel) {
    // Read-only access is enough to hold a channel.
    return user_access(engine, user, channel, kChannelsKey) != Access::None;
}

EngineResult<std::string> check_channel(const Engine& engine, const std::optional<std::string>& user,
                                        std::string_view acronym) {
    catalog::ResolvedChannel resolved = NUV_TRY(resolve_channel(engine, acronym));
    // Rights are checked on the resolved code, not on the acronym as typed.
    if (user && !channel_allowed(engine, *user, resolved.code))
        return fail(CommandError::invalid(fmt::format("canale {} non permesso", resolved.code)));
    return std::move(resolved.code);
}

Access user_access(const Engine& engine, std::string_view user, std::string_view channel, std::string_view key) {
    // The catalog's rights codes: 0 full, 1 none, 2 read only.
    switch (catalog::setup::has_right(engine.rights, user, channel, key)) {
    case 0: return Access::Full;
    case 1: return Access::None;
    // Any code other than 0 and 1 ends up here, not just 2.
    default: return Access::ReadOnly;
    }
}

Access has_right(const Engine& engine, const SessionContext& context, catalog::TableRef table) {
    if (!context.user) return Access::Full;
    const std::string_view channel = is_device_manager_list(table) ? std::string_view{} : context.channel;
    return user_access(engine, *context.user, channel, catalog::guarding_key(table));
}

// The missing user is tested before the missing table, so a caller without a user gets full access
// even for a name that is no table.
Access has_right(const Engine& engine, const SessionContext& context, std::optional<catalog::TableRef> table) {
    if (!context.user) return Access::Full;
    return table ? has_right(engine, context, *table) : Access::None;
}

std::optional<config::ViewStore> view_store(const Engine& engine, const catalog::ResolvedChannel& channel) {
    std::optional<config::ViewStore> store;
    // When a source is set its answer is final: if it gives none, the default store is not tried.
    if (engine.start.view_store_source) store = engine.start.view_store_source(channel.code, channel.kind);
    else if (engine.start.default_view_store) store = engine.start.default_view_store;
    return store;
}

std::optional<ChannelViews> channel_folder(const Engine& engine, std::string_view acronym) {
    auto resolved = resolve_channel(engine, acronym);
    if (!resolved) return std::nullopt;
    std::optional<config::ViewStore> store = view_store(engine, *resolved);
    // A store without a views folder gives none as well.
    if (!store || !store->views) return std::nullopt;
    return ChannelViews{store->base, *store->views};
}

catalog::CatalogResult<void> reload_rights(Engine& engine) {
    catalog::RightsSnapshot rights = NUV_TRY(users(engine).users_and_rights());
    apply_users_to_sessions(engine, std::move(rights));
    return {};
}

void apply_users_to_sessions(Engine& engine, catalog::RightsSnapshot rights) {
    // Set before the comparison, so that a list equal to the engine's, such as an empty one on an
    // empty engine, still marks the rights as known.
    engine.rights_known = true;
    if (same_users_and_rights(rights, engine.rights)) return;
    const bool has_users = !rights.users.empty();
    std::vector<std::string> ended;
    for (auto& [id, session] : engine.sessions) {
        // The starting answer for a session without a user: it stays only while the list is empty.
        // A session with a user must find its account, so an empty list ends it.
        bool keep = !has_users;
        if (session.user) {
            keep = false;
            for (const catalog::UserAccount& account : rights.users) {
                // The first account whose name matches, ignoring ASCII case, decides; a later
                // duplicate is not looked at.
                if (!domain::equals_ascii_ci(account.user, session.user->user)) continue;
                // A changed password ends the sessions opened with the old one: whoever
                // changed it wants them gone.
                if (account.password != session.user->password) break;
                const std::string_view type = domain::trim_white_space(account.user_type);
                // A blank type is stored as "M", so the session never carries an empty one.
                session.user->user_type = type.empty() ? std::string("M") : std::string(type);
                keep = true;
                break;
            }
        }
        // Identifiers are gathered first because end_session erases from the map this loop is
        // walking.
        if (!keep) ended.push_back(id);
    }
    for (std::string& id : ended) end_session(engine, std::move(id));
    // Replaced before the change is announced, so the announced list is already in place.
    engine.rights = std::move(rights);
    notify_table_changed(engine, "userrights");
}

}  // namespace nuv::engine

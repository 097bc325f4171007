/*
 * Builds the list of tables a client may open and the session record around it. menu_tree starts
 * from the catalog's list and adds the engine's own entries; session_info walks that list and the
 * channel choices and drops what the user has no right to. No result is kept here: each call
 * builds the list and asks the rights anew.
 */
#include "engine/session/menu.hpp"

#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/sessions.hpp"

#include <algorithm>

namespace nuv::engine {

namespace {

// Inserts `entry` (in the group of the entry before it) after each entry named `after`.
void insert_after_each(std::vector<catalog::TableInfo>& tables, std::string_view after, std::string_view name,
                       std::string_view caption) {
    // The loop goes by index, since insert may reallocate the vector. With [playlist, filler] the
    // new entry lands at 1 and i moves on to 2, so an inserted entry is not compared itself.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].name != after) continue;
        tables.insert(tables.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      catalog::TableInfo{std::string(name), std::string(caption), tables[i].group});
        ++i;
    }
}

}  // namespace

std::vector<catalog::TableInfo> menu_tree(const Engine& engine) {
    std::vector<catalog::TableInfo> menu = shown_tables(engine);
    insert_after_each(menu, "playlist", "playlist_clock", "Palinsesto per Clock");
    insert_after_each(menu, "manual_playlist", "filler", "Filler");
    if (!engine.start.site) return menu;
    const catalog::TablesAndChannels& catalog = tables(engine);
    const std::string devices = catalog.translate("Device Manager");
    menu.push_back({"tag", "Comandi", devices});
    menu.push_back({"tag_routing", "Routing", devices});
    menu.push_back({"tag_schedule", "Schedulazione", devices});
    const std::string settings_group = catalog.translate("Impostazioni");
    // Searched after the push_backs, which could invalidate the iterator. When no table has that
    // group the search gives end() and the new entry goes last.
    const auto settings = std::find_if(menu.begin(), menu.end(), [&](const catalog::TableInfo& table) {
        return table.group == settings_group;
    });
    menu.insert(settings, {"general_settings", "Impostazioni generali", settings_group});
    return menu;
}

EngineResult<protocol::SessionInfo> session_info(Engine& engine, const std::string& session_id) {
    const auto found = engine.sessions.find(session_id);
    if (found == engine.sessions.end()) return fail(CommandError::login_required());
    const Session& session = found->second;
    const SessionContext context = context_of(session_id, session);

    protocol::SessionInfo info;
    info.session = session_id;
    info.user = context.user;
    info.user_type = session.user ? session.user->user_type : "M";
    info.channel = session.channel;
    for (catalog::TableInfo& table : menu_tree(engine)) {
        const Access access = has_right(engine, context, catalog::TableRef::named(table.name));
        if (access == Access::None) continue;
        // A read-only table stands in both lists; its name is copied before the entry is moved
        // away below.
        if (access == Access::ReadOnly) info.read_only.push_back(table.name);
        info.tables.push_back(std::move(table));
    }
    for (catalog::ChannelChoice& choice : tables(engine).channel_choices()) {
        // A session without a user gets every channel choice.
        if (context.user && !channel_allowed(engine, *context.user, choice.code)) continue;
        info.channels.push_back({std::move(choice.code), std::move(choice.label)});
    }
    return info;
}

}  // namespace nuv::engine

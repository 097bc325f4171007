/*
 * Builds the picture from the engine's menu tree, rights and catalog tables. A login is also
 * required while the rights are not known, so an unread user list does not pass for an empty one.
 */
#include "engine/host/snapshot.hpp"

#include "catalog/tables_and_channels.hpp"
#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/session/menu.hpp"

namespace nuv::engine {

Snapshot snapshot(const Engine& engine) {
    Snapshot out;
    out.tables = menu_tree(engine);
    out.login_required = !engine.rights.users.empty() || !engine.rights_known;
    for (catalog::ChannelChoice& choice : tables(engine).channel_choices())
        out.channels.push_back({std::move(choice.code), std::move(choice.label)});
    out.default_channel = tables(engine).current_channel();
    return out;
}

}  // namespace nuv::engine

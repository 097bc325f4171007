#include "engine/host/snapshot.hpp"

#include "catalog/catalog.hpp"
#include "engine/core/engine.hpp"
#include "engine/session/menu.hpp"

namespace nuv::engine {

Snapshot snapshot(const Engine& engine) {
    Snapshot out;
    out.tables = menu_tree(engine);
    out.login_required = !engine.rights.users.empty() || !engine.rights_known;
    for (catalog::ChannelChoice& choice : engine.start.catalog->channel_choices())
        out.channels.push_back({std::move(choice.code), std::move(choice.label)});
    out.default_channel = engine.start.catalog->current_channel();
    return out;
}

}  // namespace nuv::engine

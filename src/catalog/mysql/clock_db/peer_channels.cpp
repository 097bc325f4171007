/*
 * Resolves the acronym first, so a failure there ends the call, then derives the copy options from
 * the backend's channel list, asking the backend through a callback which tables exist.
 */
#include "catalog/mysql/clock_db/peer_channels.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"

namespace nuv::catalog::mysql::clock_db {

CatalogResult<PeerChannels> peer_channels(const Backend& backend, std::string_view channel) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    if (!selection.channel) return PeerChannels{};
    return chcopy::peer_channels_of(backend.channels(), *selection.channel, [&](TableRef table) {
        return backend.has_table(table);
    });
}

}  // namespace nuv::catalog::mysql::clock_db

#pragma once
// The channel-copy options of a channel, from the channel list and the tables present.

#include "catalog/catalog_error.hpp"
#include "catalog/chcopy/copy_tables.hpp"

#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// Empty lists for "ALL" and the common channel; "canale {} non trovato" for an acronym no
// channel has.
CatalogResult<PeerChannels> peer_channels(const Backend& backend, std::string_view channel);

}  // namespace nuv::catalog::mysql::clock_db

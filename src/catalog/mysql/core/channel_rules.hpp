#pragma once
// Channels in statements: resolving a channel argument against the channel list and the SQL
// condition that selects a channel's rows of a table (through the channel's RefChannel
// setting for the table, catalog/channels/channel_refs).

#include "catalog/catalog_error.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/channels.hpp"
#include "db/sql_text.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace nuv::catalog::mysql {

// A channel argument resolved: one channel of the list, the common channel only, or every
// channel (no channel and no common flag).
struct ChannelSelection {
    const db::Channel* channel = nullptr;
    bool common_only = false;
};

// Database "canale {} non trovato" for an acronym that no channel has (ASCII case folded).
CatalogResult<ChannelSelection> resolve_channel(std::span<const db::Channel> channels, std::string_view argument);

// "channel=?" bound to the channel's code (its reference for the table where it has one),
// wrapped as "(... OR channel='')" when the channel also uses the common rows; "channel=''"
// for the common channel only; none for every channel. The code is bound, never spliced:
// an acronym is whatever the channel table holds. `column` names the channel column, so
// that a joined table's rows can be chosen ("b.channel").
std::optional<db::BoundSql> channel_condition(const ChannelSelection& selection, TableRef table,
                                              std::string_view column = "channel");

}  // namespace nuv::catalog::mysql

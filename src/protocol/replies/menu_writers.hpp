#pragma once
// The channel and table lists of a menu, as the snapshot (event and HTTP endpoint) and the
// session replies write them. Light on purpose: the web server writes the snapshot without
// the set of every outcome.

#include "catalog/tables_and_channels.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <span>
#include <string_view>

namespace nuv::protocol {

// The member `key` holding the channels, or the tables, of a menu.
void write_channel_infos(JsonWriter& writer, std::string_view key, std::span<const ChannelInfo> channels);
void write_table_infos(JsonWriter& writer, std::string_view key, std::span<const catalog::TableInfo> tables);

}  // namespace nuv::protocol

#pragma once
// The settings the daily schedule reads from a channel's row of the channel table, on the
// MySQL backend: how its playlist is saved, shared and exported, how commercial lists and
// automation playlist files are imported into its days, and the default source of new
// media. Every column is optional: one the table lacks reads as its record's default. The
// answer is none for a channel argument that names no one channel and whenever reading
// fails; the failure itself is not kept.

#include "catalog/daily_playlists.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

std::optional<ChannelPlaylistSettings> playlist_settings(Backend& backend, std::string_view channel);
std::optional<ChannelAdvSettings> adv_import_settings(Backend& backend, std::string_view channel);
std::optional<PlaylistImportSettings> playlist_import_settings(Backend& backend, std::string_view channel);

// The source the channel's settings give new media of the table (Source_Songs for
// "songs"...); none for a table without such a setting, for 0, an unknown channel, a scope
// and a failed read.
std::optional<std::int64_t> default_source(Backend& backend, TableRef table, std::string_view channel);

// The order of the channels that share a playlist: by the number written from an acronym's
// third byte on (an optional sign and decimal digits, nothing else), acronyms without such
// a number after every numbered one; equal numbers by the acronyms' bytes. CH2, CH10, RADIO.
void sort_sharing_channels(std::vector<std::string>& acronyms);

}  // namespace nuv::catalog::mysql::daily_db

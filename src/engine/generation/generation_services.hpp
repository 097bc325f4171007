#pragma once
// The small services of the daily playlists' generation and export that the daily schedule
// asks before those land whole: whether a session may export days, a channel's commercial
// import settings (empty without a row), the prefix of the catalog's table names, and the
// mark the generator leaves on the rows it placed by a filter.

#include "catalog/daily/schedule_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog {
class PlaylistsAndGeneration;
class TablesAndChannels;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The session may export daily playlists: it has no user, or the user's rights do not deny
// "MENU-SCHEDULE-DAILY-EXPORT" on its channel.
bool can_export_schedule(const Engine& engine, const SessionContext& context);
// The same for the days of another channel than the session's.
bool can_export_schedule(const Engine& engine, const SessionContext& context, std::string_view channel);

// The channel's commercial import settings; an empty record of the channel when it has none.
catalog::ChannelAdvSettings adv_settings_or_default(catalog::PlaylistsAndGeneration& catalog, std::string_view channel);

// The prefix of the catalog's table names: the songs table's name less its "_songs" ending,
// else "zn".
std::string catalog_table_prefix(const catalog::TablesAndChannels& catalog);

// A generation mark: three numbers of ASCII digits joined by "_" (template, clock and template
// row); none for any other text, or a number past the 64-bit range.
std::optional<std::array<std::int64_t, 3>> parse_generation_mark(std::string_view text);

}  // namespace nuv::engine

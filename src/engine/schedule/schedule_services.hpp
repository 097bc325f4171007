#pragma once
// The small services the open day and the generation of days share: whether a session may
// export days, a channel's commercial import settings (empty without a row), the prefix of
// the catalog's table names, the mark the generator leaves on the rows it placed by a
// filter, and the generation window's saved options.

#include "catalog/daily/schedule_records.hpp"
#include "protocol/requests/generate_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog {
class DailyPlaylists;
class TablesAndChannels;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The session may export daily playlists: it has no user, or the user has the full right of
// "MENU-SCHEDULE-DAILY-EXPORT" on its channel. An export rewrites the playout system's files:
// a right made read-only (through the schedule's or the channel's) is no right to export.
bool can_export_schedule(const Engine& engine, const SessionContext& context);
// The same for the days of another channel than the session's.
bool can_export_schedule(const Engine& engine, const SessionContext& context, std::string_view channel);

// The channel's commercial import settings; an empty record of the channel when it has none.
catalog::ChannelAdvSettings adv_settings_or_default(catalog::DailyPlaylists& catalog, std::string_view channel);

// The prefix of the catalog's table names: the songs table's name less its "_songs" ending,
// else "zn".
std::string catalog_table_prefix(const catalog::TablesAndChannels& catalog);

// A generation mark: three numbers of ASCII digits joined by "_" (template, clock and template
// row); none for any other text, or a number past the 64-bit range.
std::optional<std::array<std::int64_t, 3>> parse_generation_mark(std::string_view text);

// The generation window's file of options ("ScheduleCreation_View.csv").
inline constexpr std::string_view kGenerateViewFile = "ScheduleCreation_View.csv";

// A flag field of the window's options: the field at `position`, trimmed, is "true" or
// "false" in any ASCII case; none for anything else or a position past the last field.
std::optional<bool> saved_view_flag(std::span<const std::string_view> fields, std::size_t position);

// The window's options from the text of its file (leading byte-order marks skipped, fields
// split at ";"): overwrite, no_confirm, partial, template_index, auto_close, hour_from and
// hour_to in this order, read up to the first field missing or not readable, the others left
// at their defaults (no flag set, template_index -1, the hours empty).
protocol::GenerateOptions generate_view_options(std::string_view text);

}  // namespace nuv::engine

// "export_playlists": the days a user picks, each exported to the playout system's files.

#include "catalog/daily_playlists.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/generation/commands.hpp"
#include "engine/schedule/day_export.hpp"
#include "engine/schedule/schedule_services.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace nuv::engine {

EngineResult<protocol::outcome::PlaylistsExported> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::ExportPlaylists& command) {
    // The request's bounds, before anything is read: every day costs the reading and the
    // writing of a whole day while every other client waits.
    if (command.days.size() > kMaxExportDays)
        return fail(CommandError::invalid(fmt::format("si esportano al massimo {} giorni per volta", kMaxExportDays)));
    if (std::ranges::any_of(command.days, [](const auto& day) { return day.channel.size() > kMaxExportChannelBytes; }))
        return fail(CommandError::invalid(fmt::format("canale troppo lungo: al massimo {} byte", kMaxExportChannelBytes)));
    if (!can_export_schedule(engine, context)) return fail(CommandError::invalid("esportazione non permessa"));
    // The days name their own channels: the right is asked of each of them, as the client
    // wrote it and as the channel list holds it, before any day is written; each channel is
    // read and asked once, however many days name it.
    std::unordered_map<std::string, std::optional<catalog::ChannelPlaylistSettings>> channels;
    for (const protocol::PlaylistDayOut& day : command.days) {
        const auto [entry, added] = channels.try_emplace(day.channel);
        if (!added) continue;
        entry->second = daily_playlists(engine).playlist_settings(day.channel);
        if (!can_export_schedule(engine, context, day.channel) ||
            (entry->second && !can_export_schedule(engine, context, entry->second->channel)))
            return fail(CommandError::invalid("esportazione non permessa"));
    }
    protocol::outcome::PlaylistsExported outcome;
    // A day named again (in any letter case of its channel) is exported once: a second export
    // writes the same files.
    std::set<std::pair<std::string, domain::Date>> exported_days;
    for (const protocol::PlaylistDayOut& day : command.days) {
        const std::optional<catalog::ChannelPlaylistSettings>& settings = channels.at(day.channel);
        if (!exported_days.emplace(settings ? settings->channel : day.channel, day.date).second) continue;
        if (!settings) {
            outcome.notes.push_back(fmt::format("[{}] canale sconosciuto", day.channel));
            continue;
        }
        const catalog::CatalogResult<std::vector<catalog::DailyRow>> rows =
            daily_playlists(engine).read_playlist(day.channel, day.date);
        if (!rows) {
            outcome.notes.push_back(fmt::format("[{}] {}", day.channel, rows.error().message()));
            continue;
        }
        protocol::ScheduleExportOut exported = export_day_playlist(engine, context, *settings, day.date, *rows, true);
        if (!exported.message.empty()) outcome.notes.push_back(std::move(exported.message));
        if (exported.ok) ++outcome.exported;
    }
    return outcome;
}

}  // namespace nuv::engine

// "export_playlists": the days a user picks, each exported to the playout system's files.

#include "catalog/playlists_and_generation.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/generation/commands.hpp"
#include "engine/generation/day_export.hpp"
#include "engine/generation/generation_services.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::engine {

EngineResult<protocol::outcome::PlaylistsExported> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::ExportPlaylists& command) {
    // The days name their own channels: the right is asked of each of them, not only of the
    // session's.
    const bool allowed = can_export_schedule(engine, context) &&
                         std::all_of(command.days.begin(), command.days.end(), [&](const protocol::PlaylistDayOut& day) {
                             return can_export_schedule(engine, context, day.channel);
                         });
    if (!allowed) return fail(CommandError::invalid("esportazione non permessa"));
    protocol::outcome::PlaylistsExported outcome;
    for (const protocol::PlaylistDayOut& day : command.days) {
        const std::optional<catalog::ChannelPlaylistSettings> settings = playlists(engine).playlist_settings(day.channel);
        if (!settings) {
            outcome.notes.push_back(fmt::format("[{}] canale sconosciuto", day.channel));
            continue;
        }
        const catalog::CatalogResult<std::vector<catalog::DailyRow>> rows =
            playlists(engine).read_playlist(day.channel, day.date);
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

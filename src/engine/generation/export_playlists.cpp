// "export_playlists": the days a user picks, each exported to the playout system's files.

#include "catalog/playlists_and_generation.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/generation/commands.hpp"
#include "engine/generation/day_export.hpp"
#include "engine/generation/generation_services.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace nuv::engine {

EngineResult<protocol::outcome::PlaylistsExported> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::ExportPlaylists& command) {
    if (!can_export_schedule(engine, context)) return fail(CommandError::invalid("esportazione non permessa"));
    // The days name their own channels: the right is asked of each of them, as the client
    // wrote it and as the channel list holds it, before any day is written.
    std::vector<std::optional<catalog::ChannelPlaylistSettings>> settings;
    settings.reserve(command.days.size());
    for (const protocol::PlaylistDayOut& day : command.days) {
        settings.push_back(playlists(engine).playlist_settings(day.channel));
        if (!can_export_schedule(engine, context, day.channel) ||
            (settings.back() && !can_export_schedule(engine, context, settings.back()->channel)))
            return fail(CommandError::invalid("esportazione non permessa"));
    }
    protocol::outcome::PlaylistsExported outcome;
    for (std::size_t index = 0; index < command.days.size(); ++index) {
        const protocol::PlaylistDayOut& day = command.days[index];
        if (!settings[index]) {
            outcome.notes.push_back(fmt::format("[{}] canale sconosciuto", day.channel));
            continue;
        }
        const catalog::CatalogResult<std::vector<catalog::DailyRow>> rows =
            playlists(engine).read_playlist(day.channel, day.date);
        if (!rows) {
            outcome.notes.push_back(fmt::format("[{}] {}", day.channel, rows.error().message()));
            continue;
        }
        protocol::ScheduleExportOut exported =
            export_day_playlist(engine, context, *settings[index], day.date, *rows, true);
        if (!exported.message.empty()) outcome.notes.push_back(std::move(exported.message));
        if (exported.ok) ++outcome.exported;
    }
    return outcome;
}

}  // namespace nuv::engine

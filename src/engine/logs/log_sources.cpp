/*
 * Decides which logs a session may read and where their files lie below the shared folder.
 * allowed_log_sources is the gate: log_source_folder builds that list again on each call and
 * refuses a source that is not in it, so what is offered and what is accepted follow the same
 * rule. The path is made in two steps, first log_source_folder for the part above the machines,
 * then day_log_folder for the part from the machine down. The year belongs to one step or the
 * other depending on the source, so both must be given the same source and year.
 */
#include "engine/logs/log_sources.hpp"

#include "config/files.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::engine {

std::optional<catalog::ResolvedChannel> playout_channel(const Engine& engine, std::string_view channel) {
    if (channel.empty() || domain::equals_ascii_ci(channel, "CMN") || domain::equals_ascii_ci(channel, "ALL"))
        return std::nullopt;
    auto resolved = resolve_channel(engine, channel);
    if (!resolved) return std::nullopt;
    return std::move(*resolved);
}

std::string log_source_caption(const Engine& engine, protocol::LogSource source) {
    const catalog::TablesAndChannels& catalog = tables(engine);
    const auto playout = [&](std::string_view suffix) {
        return fmt::format("{} ({})", catalog.translate("Ras-T Playout"), catalog.translate(suffix));
    };
    switch (source) {
    case protocol::LogSource::Velmo: return catalog.translate("Velmo Zentaro");
    case protocol::LogSource::Rasto: return catalog.translate("Ras-T Playout");
    case protocol::LogSource::RastoDetails: return playout("Details");
    case protocol::LogSource::RastoMemory: return playout("Memory");
    case protocol::LogSource::RastoTransmitted: return playout("Transmitted");
    }
    // Reached only by a value outside the enumerators; without a default the compiler can warn
    // when a source is added and not handled.
    return {};
}

std::vector<protocol::LogSourceOut> allowed_log_sources(const Engine& engine, const SessionContext& context) {
    if (!engine.start.site) return {};
    // The right is looked up only when the context carries a user, and for the session's own
    // channel, so the answer can change with the channel.
    if (context.user &&
        user_access(engine, *context.user, context.channel, "MENU-TOOLS-LOG") == Access::None)
        return {};
    std::vector<protocol::LogSourceOut> sources;
    const auto add = [&](protocol::LogSource source) { sources.push_back({source, log_source_caption(engine, source)}); };
    add(protocol::LogSource::Velmo);
    if (playout_channel(engine, context.channel)) {
        add(protocol::LogSource::Rasto);
        add(protocol::LogSource::RastoDetails);
        add(protocol::LogSource::RastoMemory);
        add(protocol::LogSource::RastoTransmitted);
    }
    return sources;
}

EngineResult<LogFolder> log_source_folder(const Engine& engine, const SessionContext& context,
                                          protocol::LogSource source, std::int32_t year) {
    const std::vector<protocol::LogSourceOut> allowed = allowed_log_sources(engine, context);
    // A playout source is listed only when the channel resolves: with CMN the list holds just
    // Velmo, and asking for Rasto is refused here.
    if (std::none_of(allowed.begin(), allowed.end(), [&](const auto& entry) { return entry.source == source; }))
        return fail(CommandError::invalid("log non permesso"));
    const Site& site = *engine.start.site;  // present: the list is empty without it
    const std::string year_text = fmt::format("{}", year);
    if (source == protocol::LogSource::Velmo)
        return LogFolder{site.shared_folder / "Log" / "Application" / "Zentaro" / year_text, site.computer_name};
    const std::optional<catalog::ResolvedChannel> channel = playout_channel(engine, context.channel);
    if (!channel) return fail(CommandError::invalid("scegliere un canale"));
    // The transmitted log has its year below the machine, the others above it. For a TV channel
    // with code A in 2024 this gives Log/A/Playout for the transmitted log and
    // Log/Application/PlayoutTv/A/2024 for the rest. The code comes from the catalog and not from
    // a literal, hence join_under, whose empty result becomes the error below.
    const std::optional<std::filesystem::path> folder =
        source == protocol::LogSource::RastoTransmitted
            ? config::join_under(site.shared_folder, {"Log", channel->code, "Playout"})
            : config::join_under(site.shared_folder,
                                 {"Log", "Application",
                                  channel->kind == catalog::ChannelKind::Radio ? "PlayoutRadio" : "PlayoutTv",
                                  channel->code, year_text});
    if (!folder) return fail(CommandError::invalid(fmt::format("canale {} non valido come nome di cartella", channel->code)));
    return LogFolder{*folder, site.computer_name};
}

std::optional<std::filesystem::path> day_log_folder(const std::filesystem::path& source_folder,
                                                    std::string_view machine, protocol::LogSource source,
                                                    std::int32_t year) {
    switch (source) {
    // Details and memory share Rasto's source folder and differ only here, by one more level below
    // the machine.
    case protocol::LogSource::RastoDetails: return config::join_under(source_folder, {machine, "Detail"});
    case protocol::LogSource::RastoMemory: return config::join_under(source_folder, {machine, "Memory"});
    case protocol::LogSource::RastoTransmitted:
        return config::join_under(source_folder, {machine, fmt::format("{}", year)});
    case protocol::LogSource::Velmo:
    case protocol::LogSource::Rasto: break;
    }
    // For these two the year is already in the source folder, so the day files lie directly in the
    // machine's folder.
    return config::join_under(source_folder, {machine});
}

}  // namespace nuv::engine

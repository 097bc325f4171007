#include "engine/logs/log_sources.hpp"

#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"

#include <fmt/format.h>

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
    return {};
}

std::vector<protocol::LogSourceOut> allowed_log_sources(const Engine& engine, const SessionContext& context) {
    if (!engine.start.site) return {};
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

}  // namespace nuv::engine

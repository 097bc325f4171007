/*
 * Answers what the tools menu may offer a session: the log sources it may read, the file check and
 * the database tools. Both yes-or-no answers rest on one helper that looks up a user's right on
 * the session's channel, and a session without a user is not refused by it.
 */
#include "engine/tools/commands.hpp"

#include "engine/core/sessions.hpp"
#include "domain/text.hpp"
#include "engine/logs/log_sources.hpp"

namespace nuv::engine {

namespace {

// The user is tested first because the lookup dereferences it. Only an access of None refuses;
// read-only passes.
bool refused(const Engine& engine, const SessionContext& context, std::string_view key) {
    return context.user && user_access(engine, *context.user, context.channel, key) == Access::None;
}

}  // namespace

bool can_check_files(const Engine& engine, const SessionContext& context) {
    return !refused(engine, context, "MENU-TOOLS-CHECKFILE");
}

bool can_use_database_tools(const Engine& engine, const SessionContext& context) {
    if (!engine.start.site) return false;
    // The first right is enough on its own, whatever the channel; the rest is reached only by a
    // user who lacks it.
    if (!context.user || !refused(engine, context, "MENU-TOOLS-DATABASE")) return true;
    const std::string_view channel = context.channel;
    // With an empty channel, "CMN" or "ALL" in whatever letter case, the schedule right is not
    // even looked up.
    const bool real_channel = !channel.empty() && !domain::equals_ascii_ci(channel, "CMN") &&
                              !domain::equals_ascii_ci(channel, "ALL");
    return real_channel && !refused(engine, context, "MENU-SCHEDULE-DATABASE");
}

EngineResult<protocol::ToolsOptions> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ToolsOptions&) {
    return protocol::ToolsOptions{allowed_log_sources(engine, context), can_check_files(engine, context),
                                  can_use_database_tools(engine, context)};
}

}  // namespace nuv::engine

/*
 * Turns a channel argument into a selection and the selection into a WHERE condition. The two
 * steps are separate so that one selection can serve several tables, whose references for the same
 * channel may differ.
 */
#include "catalog/mysql/core/channel_rules.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/channels/channel_scope.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql {

CatalogResult<ChannelSelection> resolve_channel(std::span<const db::Channel> channels, std::string_view argument) {
    const ChannelScope scope = ChannelScope::parse(argument);
    switch (scope.kind()) {
    case ChannelScope::Kind::All: return ChannelSelection{};
    case ChannelScope::Kind::Common: return ChannelSelection{nullptr, true};
    case ChannelScope::Kind::Channel: break;
    }
    // The selection points into the caller's list, so it must not outlive that list or a
    // replacement of its contents.
    for (const auto& channel : channels)
        if (domain::equals_ascii_ci(channel.acronym, scope.acronym())) return ChannelSelection{&channel, false};
    return fail(CatalogError::database(fmt::format("canale {} non trovato", scope.acronym())));
}

std::optional<db::BoundSql> channel_condition(const ChannelSelection& selection, TableRef table,
                                              std::string_view column) {
    const std::string name(column);
    if (!selection.channel) {
        if (selection.common_only) return db::BoundSql{name + "=''", {}};
        return std::nullopt;
    }
    const db::Channel& channel = *selection.channel;
    std::string code = channel.acronym;
    if (const auto setting = ref_channel_setting(table)) {
        if (auto ref = ref_setting(channel, *setting)) code = std::move(*ref);
    }
    // The brackets keep the OR together when the caller joins further conditions with AND. A
    // channel "AAA" with reference "BBB" that uses the common rows gives "(channel=? OR
    // channel='')" bound to "BBB".
    return db::BoundSql{channel.use_common_channel ? "(" + name + "=? OR " + name + "='')" : name + "=?",
                        {domain::Value::text(std::move(code))}};
}

}  // namespace nuv::catalog::mysql

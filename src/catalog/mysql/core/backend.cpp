/*
 * Answers what other modules ask about the connected database's channels and tables, from state
 * taken over once from Parts. Both channel lookups go through the free resolve_channel of
 * channel_rules and drop its error, so an unknown acronym reaches the caller as an empty optional.
 */
#include "catalog/mysql/core/backend.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/text.hpp"

namespace nuv::catalog::mysql {

// Members are initialised in the order the class declares them, and two steps rest on that:
// settings_ is filled before its prefix is read, and tables_ reads the present table names before
// found_ moves them away.
Backend::Backend(Parts parts)
    : settings_(std::move(parts.settings)),
      channels_(std::move(parts.channels)),
      tables_(catalog_tables(settings_.prefix, parts.present_tables)),
      found_(settings_.prefix, std::move(parts.present_tables)),
      translator_(std::move(parts.options.translator)),
      length_zeroes_(parts.options.length_zeroes),
      literal_escapes_(parts.literal_escapes),
      pool_(std::move(parts.pool)) {}

std::string Backend::translate(std::string_view text) const {
    return translator_ ? translator_(text) : std::string(text);
}

void Backend::add_present_table(std::string sql_name) { found_.add(std::move(sql_name)); }

std::optional<ResolvedChannel> Backend::resolve_channel(std::string_view channel) const {
    auto selection = mysql::resolve_channel(channels_, channel);
    if (!selection) return std::nullopt;
    ResolvedChannel resolved;
    const db::Channel* flags = selection->channel;
    if (flags) resolved.code = flags->acronym;
    else resolved.code = selection->common_only ? "CMN" : "ALL";
    // Without a single channel the first of the list lends its type and length format: "ALL" over
    // a list whose first channel has type 1 gives TvMusic.
    if (!flags && !channels_.empty()) flags = &channels_.front();
    if (!flags) return resolved;
    resolved.kind = flags->type == 0 ? ChannelKind::Radio : flags->type == 1 ? ChannelKind::TvMusic : ChannelKind::Tv;
    if (flags->type != 0 && flags->length_format == 1) resolved.length_format = domain::LengthFormat::FramePal;
    if (flags->type != 0 && flags->length_format == 2) resolved.length_format = domain::LengthFormat::FrameNtsc;
    return resolved;
}

std::optional<std::string> Backend::ref_channel(std::string_view channel, TableRef table) const {
    auto selection = mysql::resolve_channel(channels_, channel);
    if (!selection || !selection->channel) return std::nullopt;
    if (const auto setting = ref_channel_setting(table)) {
        if (auto ref = ref_setting(*selection->channel, *setting)) return ref;
    }
    return selection->channel->acronym;
}

}  // namespace nuv::catalog::mysql

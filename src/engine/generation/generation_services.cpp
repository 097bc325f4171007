/*
 * Answers from the engine's rights, the catalog and plain text, with no state kept between calls.
 * Missing settings and an unexpected table name are met with a default, while a malformed mark
 * yields no value.
 */
#include "engine/generation/generation_services.hpp"

#include "catalog/playlists_and_generation.hpp"
#include "catalog/tables_and_channels.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"

#include <charconv>

namespace nuv::engine {

bool can_export_schedule(const Engine& engine, const SessionContext& context) {
    return can_export_schedule(engine, context, context.channel);
}

bool can_export_schedule(const Engine& engine, const SessionContext& context, std::string_view channel) {
    // Must come before the rights lookup, which dereferences the user.
    if (!context.user) return true;
    return user_access(engine, *context.user, channel, "MENU-SCHEDULE-DAILY-EXPORT") != Access::None;
}

catalog::ChannelAdvSettings adv_settings_or_default(catalog::PlaylistsAndGeneration& catalog, std::string_view channel) {
    if (std::optional<catalog::ChannelAdvSettings> settings = catalog.adv_import_settings(channel)) return *settings;
    catalog::ChannelAdvSettings empty;
    empty.channel = std::string(channel);
    return empty;
}

std::string catalog_table_prefix(const catalog::TablesAndChannels& catalog) {
    constexpr std::string_view ending = "_songs";
    const std::string songs = catalog.table_name("songs");
    // A name of exactly "_songs" passes and gives an empty prefix, not "zn".
    if (songs.size() >= ending.size() && std::string_view(songs).ends_with(ending))
        return songs.substr(0, songs.size() - ending.size());
    return "zn";
}

std::optional<std::array<std::int64_t, 3>> parse_generation_mark(std::string_view text) {
    std::array<std::int64_t, 3> numbers{};
    for (std::size_t part = 0; part < numbers.size(); ++part) {
        // The last part takes all that is left, so "1_2_3_4" ends with "3_4" and fails the digit
        // test, while "1_2" fails for want of a second "_".
        const std::size_t end = part + 1 < numbers.size() ? text.find('_') : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view digits = text.substr(0, end);
        // Needed because from_chars would accept a leading minus.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), numbers[part]);
        if (error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
        // Skips the "_" too, except after the last part, where end + 1 would pass the end of the
        // text.
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return numbers;
}

}  // namespace nuv::engine

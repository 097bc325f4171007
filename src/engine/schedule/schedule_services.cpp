/*
 * Small lookups and parsers that keep no state of their own and answer from the catalog, the
 * user's rights or a piece of text. A flag or mark that cannot be read comes back as an empty
 * optional, while the options reader returns what it had gathered so far. That reader takes its
 * flags through saved_view_flag, so a missing field and a misspelt one stop it alike.
 */
#include "engine/schedule/schedule_services.hpp"

#include "catalog/daily_playlists.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "schedule/daily/generation_mark.hpp"

#include <utility>
#include <vector>

namespace nuv::engine {

bool can_export_schedule(const Engine& engine, const SessionContext& context) {
    return can_export_schedule(engine, context, context.channel);
}

bool can_export_schedule(const Engine& engine, const SessionContext& context, std::string_view channel) {
    // Must come before the access check, which dereferences the user.
    if (!context.user) return true;
    return user_access(engine, *context.user, channel, "MENU-SCHEDULE-DAILY-EXPORT") == Access::Full;
}

catalog::ChannelAdvSettings adv_settings_or_default(catalog::DailyPlaylists& catalog, std::string_view channel) {
    if (std::optional<catalog::ChannelAdvSettings> settings = catalog.adv_import_settings(channel)) return *settings;
    catalog::ChannelAdvSettings empty;
    empty.channel = std::string(channel);
    return empty;
}

std::string catalog_table_prefix(const catalog::TablesAndChannels& catalog) {
    constexpr std::string_view ending = "_songs";
    const std::string songs = catalog.table_name("songs");
    // "ab_songs" has 8 characters, less the 6 of the ending, which leaves "ab". The match is case
    // sensitive, and a name that is only the ending gives an empty prefix, not the fallback.
    if (songs.size() >= ending.size() && std::string_view(songs).ends_with(ending))
        return songs.substr(0, songs.size() - ending.size());
    return "zn";
}

std::optional<std::array<std::int64_t, 3>> parse_generation_mark(std::string_view text) {
    // Only the digits of a filter slot's own mark: a block's row is not the filter's to redo.
    if (text.find_first_not_of("0123456789_") != std::string_view::npos) return std::nullopt;
    // The character test above also passes empty text or "1__2", so whether three numbers are
    // really there is decided here.
    const std::optional<schedule::GenerationMark> mark = schedule::read_generation_mark(text);
    if (!mark) return std::nullopt;
    return mark->numbers;
}

std::optional<bool> saved_view_flag(std::span<const std::string_view> fields, std::size_t position) {
    if (position >= fields.size()) return std::nullopt;
    const std::string_view field = domain::trim_white_space(fields[position]);
    if (domain::equals_ascii_ci(field, "true")) return true;
    if (domain::equals_ascii_ci(field, "false")) return false;
    return std::nullopt;
}

protocol::GenerateOptions generate_view_options(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.starts_with(bom)) text.remove_prefix(bom.size());
    const std::vector<std::string_view> fields = domain::split_all(text, ';');
    protocol::GenerateOptions options;
    // Set before any field is read, so that each early return below carries it.
    options.template_index = -1;
    // Pairs are in file order. With "true;false;x;5" overwrite is set, then the third field ends
    // the reading and template_index stays -1 although 5 is readable.
    for (const auto& [flag, position] : {std::pair{&protocol::GenerateOptions::overwrite, 0U},
                                        std::pair{&protocol::GenerateOptions::no_confirm, 1U},
                                        std::pair{&protocol::GenerateOptions::partial, 2U}}) {
        const std::optional<bool> read = saved_view_flag(fields, position);
        if (!read) return options;
        options.*flag = *read;
    }
    // The next line indexes fields[3] directly, whereas saved_view_flag checks its own position.
    if (fields.size() < 4) return options;
    const std::optional<std::int64_t> index = domain::parse_i64_exact(domain::trim_white_space(fields[3]));
    if (!index) return options;
    options.template_index = *index;
    const std::optional<bool> auto_close = saved_view_flag(fields, 4);
    if (!auto_close) return options;
    options.auto_close = *auto_close;
    // The hours are trimmed but not checked, so malformed text reaches the caller; six fields give
    // hour_from alone.
    if (fields.size() >= 6) options.hour_from = domain::trim_white_space(fields[5]);
    if (fields.size() >= 7) options.hour_to = domain::trim_white_space(fields[6]);
    return options;
}

}  // namespace nuv::engine

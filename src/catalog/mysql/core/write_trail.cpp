#include "catalog/mysql/core/write_trail.hpp"

#include "db/last_update.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>

namespace nuv::catalog::mysql {

namespace {

constexpr std::array<std::string_view, 25> kChannelStampTables = {
    "dcp",
    "songs",
    "clips",
    "shows",
    "filters",
    "programs",
    "template",
    "voiceover",
    "announces",
    "automation",
    "clock_list",
    "commercials",
    "song_packet",
    "artist_packet",
    "template_week",
    "clock_element",
    "shows_episodes",
    "calendar_events",
    "manual_playlist",
    "programs_segment",
    "shows_clock_element",
    "shows_episodes_segment",
    "manual_playlist_detail",
    "shows_episodes_schedule_list",
    "shows_episodes_schedule_element",
};

}  // namespace

bool has_channel_stamps(std::string_view table) {
    return std::any_of(kChannelStampTables.begin(), kChannelStampTables.end(),
                       [&](std::string_view name) { return domain::equals_ascii_ci(name, table); });
}

void WriteTrail::stamp(std::string_view sql_table) { stamps_.emplace(sql_table); }

void WriteTrail::stamp_channel(std::string_view sql_table, std::string_view channel) {
    stamps_.insert(db::last_update::channel_key(sql_table, channel));
}

void WriteTrail::log(std::string channel, std::string text, std::uint8_t kind) {
    log_.push_back({std::move(channel), std::move(text), kind});
}

db::DbResult<void> WriteTrail::touch_stamps(db::Connection& conn, std::string_view update_name) const {
    for (const std::string& key : stamps_) NUV_TRY(db::last_update::touch(conn, key, update_name));
    return {};
}

}  // namespace nuv::catalog::mysql

#pragma once
// OpenSchedule: one channel's day (or the part of it one clock covers) open in a schedule tab,
// kept by the tabs registry (its owner, its last use, its closing) with the day being edited.
// Edits change only the day here; loads, saves and exports reach the catalog. The tab holds the
// day's record lock (`lock_key`) while it shows the day writable and gives it back however it
// closes; its grid is a document tab's (core/document_tab.hpp). Rows copied in one day paste
// into another of the session's, with the channel they came from.

#include "catalog/daily/schedule_records.hpp"
#include "domain/length.hpp"
#include "engine/core/document_tab.hpp"
#include "schedule/colours/row_colors.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/editing/row_clipboard.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

struct OpenSchedule final : DocumentTab {
    using Clipboard = schedule::editing::RowClipboard<catalog::DailyRow>;

    std::string channel;                 // the channel's acronym, as the channel lookup gives it
    std::optional<std::int64_t> clock;   // a one-clock tab: the ClockBeginHour of its rows; fixed
    schedule::DailyPlaylist day;         // replaced by every load
    std::optional<std::string> lock_key;   // the day's record lock this tab holds
    std::optional<std::string> locked_by;  // the other holder of the day's lock, when one holds it
    bool read_only = false;                // the user's right on the daily playlists
    // The last load could not ask for the day's lock (a database failure): the tab, which no
    // longer holds it, stays read-only until a load takes the lock again.
    bool lock_lost = false;
    bool created = false;                  // the day has a status row in the catalog
    std::optional<std::int64_t> previous_overrun;  // how far the day before runs past midnight
    std::int64_t time_correction_mode = 0;
    bool truncate_intro = false;
    catalog::ChannelPlaylistSettings settings;
    std::string aux_path;  // settings.export_aux_path
    // The keys (Id_Id) of the rows replaced or substituted since the last save, carried to the
    // sharing channels by the next save (only when the channel broadcasts its edits).
    std::vector<std::string> edited_keys;
    schedule::colors::ColorTable row_colors;
    std::map<std::int64_t, std::string> filter_names;  // the channel's simple filters by id
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
    bool voice_over = false;       // voice-over notes are offered (not on TV channels)
    bool radio = false;            // settings.radio
    bool can_export = false;       // the session may export daily playlists
    bool import_adv = false;       // the channel imports commercial lists (never for one clock)
    bool adv_pending = false;      // a commercial import waits for this day
    bool import_playlist = false;  // the channel imports playlist files (never for one clock)
    bool import_ready = false;     // this day's playlist file is in the import folder

    // Read-only for every change: opened so, another holder has the day, or its lock was lost.
    bool writable() const { return !read_only && !locked_by && !lock_lost; }

    grid::GridData grid_data(Engine& engine) const override;  // schedule_grid.cpp
    catalog::TableRef rights_table() const override {
        return clock ? catalog::TableRef("playlist_clock") : catalog::TableRef("playlist");
    }

private:
    void release_lock(Engine& engine) override;
};

// A day's tab outside the registry (the generation's loader of days to update): created,
// writable, without a lock, an owner, colours or filters.
std::unique_ptr<OpenSchedule> new_open_schedule(std::string channel, std::int64_t time_correction_mode,
                                                bool truncate_intro, schedule::DailyPlaylist day,
                                                domain::LengthFormat length_format,
                                                catalog::ChannelPlaylistSettings settings);

}  // namespace nuv::engine

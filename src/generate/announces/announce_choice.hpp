#pragma once
// Announces matched to their songs. A clock places ANNOUNCE notes ("ANNOUNCE /S:1 /F:artist
// /D:%"); once the whole day is filled, each one is given the announce element whose category,
// group and title fit the song it introduces (the n-th song after or before it), or, with
// /F:song-refrain, that song itself playing its refrain. Among equal announces the one heard
// least recently wins, so that a day does not repeat one while another waits. An ANNOUNCE that
// finds nothing becomes a placeholder note whose title still carries its text, so that the
// next run recognises it again.

#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::generate::announces {

struct AnnounceContext {
    // Announce ids, most recent first, each once: the run's plays of announces, newest first;
    // choose_announces puts every announce it picks in front.
    std::vector<std::int64_t> recent_announces;
    std::string table;  // the announces table text with the catalog's prefix, e.g. "zn_announces"
    // Every announce row of the channel that serves announces (and of the common channel when
    // the plan's channel uses it), by ID.
    std::vector<catalog::RowMap> announces;
    std::string label = "_UNSCHEDULED";  // the first word of the placeholder of a failed ANNOUNCE
};

// Resolves every ANNOUNCE row of the day in place, in day order; nothing fails.
void choose_announces(AnnounceContext& context, std::span<catalog::DailyRow> rows);

// Whether the row is an ANNOUNCE that choose_announces gave its song's refrain: such a row keeps
// the on-air window set there (the refrain, or ten seconds from the middle) when the day's rows
// later get their on-air windows from their marks.
bool keeps_on_air_window(const catalog::DailyRow& row);

// The indexes into `context.announces` of the announces that an ANNOUNCE's switch text
// ("/C:Jingle /F:artist /D:%") matches for the song, never-played ones first, then the one
// played longest ago (their "lastplay" texts in byte order; equal ones keep their list order).
std::vector<std::size_t> announce_switches(const AnnounceContext& context, const catalog::DailyRow& song,
                                           std::string_view switches);

// The same matches in list order (what announce_switches orders).
std::vector<std::size_t> announces_by_field(const AnnounceContext& context, const catalog::DailyRow& song,
                                            std::string_view switches);

}  // namespace nuv::generate::announces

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

// The indexes into `context.announces` of the announces that an ANNOUNCE's switch text
// ("/C:Jingle /F:artist /D:%") matches for the song, never-played ones first, then the one
// played longest ago (their "lastplay" texts in byte order; equal ones keep their list order).
std::vector<std::size_t> announce_switches(const AnnounceContext& context, const catalog::DailyRow& song,
                                           std::string_view switches);

// The same match in list order, one index at a time: `next` gives the next matching index
// after `from` (start with 0), or the list's size when none is left.
class AnnouncesByField {
public:
    AnnouncesByField(const AnnounceContext& context, const catalog::DailyRow& song, std::string_view switches);

    std::size_t next(std::size_t from) const;

private:
    bool matches(const catalog::RowMap& announce) const;

    const AnnounceContext& context_;
    std::string category_;  // empty: any
    std::string group_;     // empty: any
    std::string pattern_;   // the title pattern with the song's value in place of every "%"
    bool wildcard_ = false;  // the pattern held a "*"
    bool any_ = false;       // false: every announce of the category and group matches
};

}  // namespace nuv::generate::announces

#pragma once
// What a generation run knows of the past and the planned future of the elements its filters
// can choose from: their plays around the generated day, a stand-in play for every candidate
// never played, the songs' artists and the channel's artist and song packets. load_candidates
// builds it once per run; the rule checks take it over and append the plays of the day.

#include "catalog/daily/generation_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "generate/params/stored_row.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::generate {

// A play's element row (StoredRow) is never null: an element that is gone has the row
// without columns (empty_row()).

// The one empty row, for plays whose element no longer exists.
const SharedRow& empty_row();

enum class PlaySource : std::uint8_t {
    Transmitted = 0,  // a row of the transmitted table
    Scheduled = 1,    // a row of a daily playlist (another day's, or placed by this run)
    LastPlay = 2,     // the latest recorded start or LastPlay of a candidate without plays
    Assumed = 3,      // invented about five years back for a candidate never played
};

// One play of one element.
struct HistoryEntry {
    std::string table;  // lower case, without prefix: songs, clips, programs, voiceover, announces, dcp
    SharedRow row = empty_row();
    std::int64_t id = 0;           // for planned plays of programs, the episode
    std::int64_t time_ms = 0;      // time of day of the play
    std::int64_t day_offset = 0;   // the play's date minus the generated date, in days
    std::int64_t segment = 0;
    std::int64_t duration_ms = 0;
    domain::Date date;
    std::optional<domain::DateTime> start_at;
    PlaySource source = PlaySource::Transmitted;

    // Plays are equal when their rows are, shared or not.
    friend bool operator==(const HistoryEntry& a, const HistoryEntry& b) {
        return a.table == b.table && *a.row == *b.row && a.id == b.id && a.time_ms == b.time_ms &&
               a.day_offset == b.day_offset && a.segment == b.segment && a.duration_ms == b.duration_ms &&
               a.date == b.date && a.start_at == b.start_at && a.source == b.source;
    }
};

// An artist text that identifies a song: with song 0 one of the song's own artists, with the
// song's own id its artist text (listed when none of its artists has that name). Lower case.
struct ArtistLink {
    std::string name;
    std::int64_t song = 0;

    friend bool operator==(const ArtistLink&, const ArtistLink&) = default;
};

// A song named in a song packet, with its companions.
struct SongPacketNode {
    std::string name;  // the packet's title for a head song, else the packet row's value; lower case
    std::vector<std::pair<std::int64_t, std::string>> related;  // (song id, name), the other songs of its packets
    std::int64_t song = 0;
    bool is_head = false;  // last met as the head song of a packet

    friend bool operator==(const SongPacketNode&, const SongPacketNode&) = default;
};

struct CandidateHistory {
    // Every known play, ascending by (date, time_ms); equal keys keep the order collected.
    std::vector<HistoryEntry> plays;
    // By song, for the songs with artists of their own: their links, own artists first.
    std::map<std::int64_t, std::vector<ArtistLink>> song_artist_links;
    // For every artist of an artist packet, the artists of all its packets, itself included.
    std::map<std::string, std::vector<std::string>, std::less<>> artist_packets;
    std::map<std::int64_t, SongPacketNode> song_packets;
    // The channel's newest transmitted row; no day when there is none.
    catalog::AiredPoint last_transmitted;
    // Days looked at on both sides of the generated day: at least 90, more when a rule's
    // separation or offset in days asks for it.
    std::int64_t look_back_days = 90;

    friend bool operator==(const CandidateHistory&, const CandidateHistory&) = default;
};

}  // namespace nuv::generate

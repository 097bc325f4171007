#pragma once
// The records of what the playlist generator reads from the catalog before it builds a day
// and of the log it stores after (DailyPlaylists): a channel's references, the
// condition of a filter's candidates, past and planned plays, artists and packets, and the
// entries of a generation log.

#include "catalog/filters/filter_conditions.hpp"
#include "catalog/tables/flat_element_rows.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nuv::catalog {

// A shared table and the channel that supplies its rows (the channel's RefChannel setting
// for it, trimmed, never empty, not checked against the channel list).
struct TableChannel {
    std::string table;  // lower case, without prefix: songs, clips, dcp, ...
    std::string channel;

    friend bool operator==(const TableChannel&, const TableChannel&) = default;
};

// One channel as the generator sees it.
struct ChannelRefs {
    std::string acronym;
    std::string playlist_channel;  // RefChannel_Playlist, trimmed; empty without one
    // In the order songs, clips, dcp, commercials, voiceover, announces, programs,
    // programs_segment, shows, compositions; only the tables the channel has a setting for.
    std::vector<TableChannel> table_channels;
    bool use_common_channel = false;
    bool is_tv = false;  // Type 2

    friend bool operator==(const ChannelRefs&, const ChannelRefs&) = default;
};

// The condition a filter's candidates are chosen by, as the filter-to-SQL builder writes it
// from the filter's details: every value in it a literal the builder quoted. visible_rows
// takes its condition only in this form, so that no other text (a client's least of all)
// reaches its WHERE. Two conditions are equal when their texts are.
class FilterCondition {
public:
    // The builder's condition of the filter (filters::filter_condition), or its refusal.
    static Result<FilterCondition, filters::FilterError> of_filter(std::span<const FilterDetail> details,
                                                                   const filters::LoadDetails& load_details,
                                                                   db::LiteralEscapes escapes);

    const std::string& sql() const { return sql_; }
    // Whether the text holds nothing but white space: such a condition selects nothing.
    bool blank() const;

    friend bool operator==(const FilterCondition&, const FilterCondition&) = default;

private:
    explicit FilterCondition(std::string sql) : sql_(std::move(sql)) {}
    std::string sql_;
};

// A row read for several conditions at once: the row (the rows of one read share one flat
// table) and the positions of the conditions it meets, ascending.
struct ConditionRow {
    ElementRow row;
    std::vector<std::uint32_t> conditions;

    friend bool operator==(const ConditionRow&, const ConditionRow&) = default;
};

// A template of a channel, as the generation window lists it.
struct TemplateName {
    std::int64_t id = 0;
    std::string name;

    friend bool operator==(const TemplateName&, const TemplateName&) = default;
};

// A point of a channel's days: the day and the start within it, in milliseconds. The last
// aired row of a channel, and the point after which planned plays count; without a day,
// no point (every planned play counts).
struct AiredPoint {
    std::optional<domain::Date> day;
    std::int64_t run_time = 0;

    friend bool operator==(const AiredPoint&, const AiredPoint&) = default;
};

// The stored rows of a day that a run is about to replace: every planned row of the day
// except the kept ones (by ID). Without a day, none. A regenerated day's old rows are no
// plays of its elements: they are deleted when the new day is saved.
struct ReplacedDay {
    std::optional<domain::Date> day;
    std::vector<std::int64_t> kept_ids;

    friend bool operator==(const ReplacedDay&, const ReplacedDay&) = default;
};

// Whether a history read joins each play with its element's row, or returns the plays
// alone: a caller that already holds most of the rows (the generator holds its candidates')
// reads the few others itself, and a year of plays then no longer carries a row of fifty
// columns each.
enum class PlayElements : std::uint8_t { Joined, Omitted };

// One past (transmitted) or planned (playlist) play of an element.
struct HistoryRecord {
    // The element's row without the "h_" keys, shared by the plays of the element that one
    // read returns; none when the element is gone or the read omitted the rows. Equal plays
    // have equal element rows, shared or not.
    ElementRow element;
    std::int64_t h_id = 0;                       // the element's id
    domain::Date h_date{1970, 1, 1};             // the day; 1970-01-01 when unreadable
    std::int64_t h_runtime = 0;                  // start within the day, ms
    std::int64_t h_segment = 0;
    std::optional<domain::DateTime> h_startat;
    std::int64_t h_duration = 0;                 // ms

    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

// What last_plays knows of one element: its latest start in the playlists (after the
// point) and the transmitted rows, and its own LastPlay.
struct LastPlayInfo {
    std::optional<domain::DateTime> latest;
    std::optional<domain::DateTime> last_play;

    friend bool operator==(const LastPlayInfo&, const LastPlayInfo&) = default;
};

// An artist of a song (songs_artist).
struct SongArtist {
    std::int64_t song = 0;  // IDSong
    std::string artist;     // Artist

    friend bool operator==(const SongArtist&, const SongArtist&) = default;
};

// A song that has one of the artists asked for.
struct ArtistSongRow {
    std::string sub;     // the artist that matched
    std::string artist;  // the song's own Artist text
    std::int64_t id = 0;

    friend bool operator==(const ArtistSongRow&, const ArtistSongRow&) = default;
};

struct ArtistPacketRow {
    std::string artist;
    std::string value;

    friend bool operator==(const ArtistPacketRow&, const ArtistPacketRow&) = default;
};

// A song packet row: the packet's head song paired with a similar song.
struct SongPacketRow {
    std::string title;
    std::string value;
    std::int64_t id_song_origin = 0;
    std::int64_t id_song_similar = 0;  // 0 when NULL

    friend bool operator==(const SongPacketRow&, const SongPacketRow&) = default;
};

// One entry of the log of a generated day: its id (unique over every channel and day) and
// its text.
struct GenerationLogEntry {
    std::string id;
    std::string text;

    friend bool operator==(const GenerationLogEntry&, const GenerationLogEntry&) = default;
};

}  // namespace nuv::catalog

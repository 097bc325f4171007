#pragma once
// What the demonstration station holds, made up from the options' seed: its channels, users,
// media sources, songs (the --demo catalog's songs, given artists, categories and validity
// of the station's own), jingles, commercials, programs, the week of plays before the
// current one, and the plans of its filters, rules, clocks and weekly templates. Nothing
// here touches the database or the disk; the same options give the same content.

#include "station_options.hpp"

#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::tools::station {

// A draw of the station's own: splitmix64 over the seed.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // A number from 0 to n - 1 (0 for n of 0).
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
    // True about `percent` times in a hundred.
    bool chance(std::uint64_t percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

struct ChannelPlan {
    std::int64_t id = 0;
    std::string acronym;
    std::string name;
    std::int64_t type = 0;           // 0 radio, 1 TV with music
    std::int64_t length_format = 0;  // 0 milliseconds, 1 PAL frames
    std::int64_t music_source = 0;   // the sources the imports of each table default to
    std::int64_t clip_source = 0;
    std::int64_t commercial_source = 0;
    std::int64_t program_source = 0;
    bool video = false;  // its media are videos
};

struct SourcePlan {
    std::int64_t id = 0;
    std::string name;
    std::string folder;  // below the shared folder's Media
};

// A rights row; an empty channel is a right on every channel.
struct RightPlan {
    std::string channel;
    std::string operation;
    std::int64_t level = 0;  // 1 not permitted, 2 read only
};

struct UserPlan {
    std::int64_t id = 0;
    std::string name;
    std::string password;
    std::string role;  // what the summary says the user may do
    std::vector<RightPlan> rights;
    // The clocks (by name) whose hours of a day the user may edit; the others are read-only.
    std::vector<std::string> editable_clocks;
};

// One media file to make: a tone of `seconds` (a video of the same length when `video`), at
// `path` below the shared folder's Media, or a hard link to another file made here.
struct MediaPlan {
    std::string path;
    double seconds = 0;
    bool video = false;
    int voice = 0;                 // chooses the tone's pitch and rhythm
    std::optional<std::string> same_as;  // made once, linked here
    std::string title;             // tags of the file (the import samples)
    std::string artist;
};

struct SongPlan {
    std::int64_t id = 0;
    std::string channel;
    std::string code;
    std::string title;
    std::string artist;
    std::vector<std::string> artists;  // the song's artists: the main one and a guest
    std::string album;
    std::string category;
    std::string group;
    std::int64_t year = 0;
    std::int64_t duration = 0;  // ms, the length of its file
    std::int64_t mark_in = 0;
    std::int64_t mark_out = 0;
    std::int64_t intro = 0;
    std::optional<domain::Date> valid_from;
    std::optional<domain::Date> valid_to;
    std::optional<domain::DateTime> last_play;
    std::optional<domain::DateTime> created;
    std::int64_t source = 0;
    std::string file;  // below its source's folder
};

// A clip, a commercial or a program of the station (programs with their segments).
struct ElementPlan {
    std::int64_t id = 0;
    std::string channel;
    std::string code;
    std::string title;
    std::string artist;  // the customer of a commercial
    std::string category;
    std::string group;
    std::int64_t duration = 0;
    std::int64_t source = 0;
    std::string file;
    std::optional<domain::Date> valid_from;
    std::optional<domain::Date> valid_to;
    struct Segment {
        std::int64_t id = 0;
        std::string title;
        std::int64_t duration = 0;
        std::string file;
    };
    std::vector<Segment> segments;
};

// One aired row of the transmitted table.
struct PlayPlan {
    std::string channel;
    domain::Date day;
    std::int64_t run_time = 0;  // ms from the day's start
    std::int64_t duration = 0;
    std::int64_t song = 0;
};

struct FilterPlan {
    std::string channel;
    std::string name;
    std::string table;  // songs, commercials
    struct Condition {
        std::string element;
        std::string from;
        std::string to;
    };
    std::vector<Condition> conditions;
    std::vector<std::string> filters;  // the filters it adds up (a filter of filters)
    std::vector<std::string> rules;
    std::int64_t shuffle = 0;
};

struct RulePlan {
    std::string channel;
    std::string name;
    std::string table;  // empty: every archive
    bool important = true;
    std::string field;  // ARTIST, TITLE, ID
    std::int64_t minutes = 0;  // the minimum separation in time
};

// One row of a clock, in order: an element of a table by its title, a slot of a filter, or a
// note.
struct ClockRowPlan {
    enum class Kind { Clip, Program, Filter, TimeSet, StopSet, Note };
    Kind kind = Kind::Note;
    std::string name;            // the clip's or program's title, the filter's name, the note's text
    std::int64_t start = 0;      // a time set's time, a stop set's window: ms from the clock's start
    std::int64_t end = 0;
    std::int64_t length = 0;     // a note's length, ms
};

struct ClockPlan {
    std::string channel;
    std::string name;
    std::string note;
    std::vector<ClockRowPlan> rows;
};

// A weekly template: for each day of the week (1 Monday ... 7 Sunday), the clock of each hour.
struct TemplatePlan {
    std::string channel;
    std::string name;
    std::string note;
    std::vector<std::vector<std::string>> week;  // 7 days of 24 clock names
};

struct StationContent {
    std::vector<ChannelPlan> channels;
    std::vector<SourcePlan> sources;
    std::vector<UserPlan> users;
    std::vector<SongPlan> songs;
    std::vector<ElementPlan> clips;
    std::vector<ElementPlan> commercials;
    std::vector<ElementPlan> programs;
    std::vector<PlayPlan> plays;
    std::vector<RulePlan> rules;
    std::vector<FilterPlan> filters;
    std::vector<ClockPlan> clocks;
    std::vector<TemplatePlan> templates;
    std::vector<MediaPlan> media;    // every file of the sources' folders
    std::vector<MediaPlan> samples;  // the files to import, below the samples folder
    std::string last_code;           // the highest element code handed out
};

// The name of every channel's weekly template.
inline constexpr std::string_view kTemplateName = "Settimana tipo";

std::vector<ChannelPlan> station_channels();
// The users with their first passwords and rights.
std::vector<UserPlan> station_users();

// The Monday of the week the day is in.
domain::Date week_start(const domain::Date& day);

StationContent plan_station(const StationOptions& options);

}  // namespace nuv::tools::station

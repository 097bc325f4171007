#pragma once
// The records of the play history in the catalog: what a history request asks for, one play
// it answers with, and the artists a song shares with others (DailyPlaylists).

#include "catalog/tables/table_ref.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// What the rows of a history must match.
enum class HistorySubject : std::uint8_t {
    Element,           // the plays of `element_id`
    Artists,           // plays whose element's artist is one of `artists`, or of one of `song_ids`
    ArtistsOrElement,  // Artists when the first artist name is not empty, else Element
};

// The two sources of a history: what went on air, and what the stored days plan.
enum class HistorySource : std::uint8_t { Transmitted, Scheduled };

struct PlayHistoryQuery {
    std::string channel;  // the channel's acronym, as its rows hold it
    TableRef table = "songs";  // the element's catalog table
    std::vector<std::string> artists;
    std::vector<std::int64_t> song_ids;  // songs whose plays count too
    std::int64_t element_id = 0;
    HistorySubject subject = HistorySubject::Element;
    std::optional<HistorySource> only;        // none: both sources
    std::optional<domain::Date> exclude_date;  // a day whose rows are left out
};

// One play: a row that went on air ('T') or a row of a stored day ('S').
struct PlayHistoryRecord {
    domain::DateTime at;
    std::optional<char> kind;
    std::int64_t id = 0;
    std::string title;   // empty when the element is gone
    std::string artist;
    std::int64_t filter = 0;  // 1 for plays on air, the row's filter for planned ones (0: by hand)

    friend bool operator==(const PlayHistoryRecord&, const PlayHistoryRecord&) = default;
};

// A song's own artists, each once in their stored order, and the songs of the channel (or of
// the common channel) that have one of them.
struct ArtistSongs {
    std::vector<std::string> artists;
    std::vector<std::int64_t> song_ids;

    friend bool operator==(const ArtistSongs&, const ArtistSongs&) = default;
};

}  // namespace nuv::catalog

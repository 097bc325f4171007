#pragma once
// The records of the daily schedule's lookups in the catalog: the keys of an element lookup,
// the media files of chosen elements, the media sources and the clock elements a template
// plans at an hour, the colour rules of rows, the filter and commercial lookups, the media
// file list and the stored days that element changes rewrite (DailyPlaylists).

#include "catalog/tables/table_ref.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// The keys of one element lookup, each list compared with a column in upper case: callers
// give the keys in upper case. Any list may be empty.
struct ElementKeys {
    std::vector<std::string> codes;        // Code
    std::vector<std::string> code_tracks;  // Code, "-" and Track
    std::vector<std::string> titles;       // Title
};

// One request of element_files: a catalog table and ids of its records.
struct TableIds {
    TableRef table;
    std::vector<std::int64_t> ids;
};

// The media file fields of one element and the source they are found under.
struct ElementFile {
    TableRef table;  // the request's table
    std::string filename;
    std::string fileaudio;
    std::string radiofileaudio;
    std::int64_t id = 0;
    // Source; for the segments of programmes and show episodes, their parent's Source.
    std::int64_t source = 0;

    friend bool operator==(const ElementFile&, const ElementFile&) = default;
};

// A media source: the folder its elements' files are found under, and the others its
// files may lie in.
struct SourceRecord {
    std::int64_t id = 0;    // ID
    std::int64_t kind = 0;  // Type
    std::string name;       // Name
    std::string path;       // Path
    std::string path1;      // Path1
    std::string path2;      // Path2
    std::string path3;      // Path3
    // Path1, Path2 and Path3 in that order, those blank after trimming white space left
    // out; the others as stored, untrimmed.
    std::vector<std::string> alternate_paths;
    std::string command_in;  // CommandIN

    friend bool operator==(const SourceRecord&, const SourceRecord&) = default;
};

// One element of the clock a template plans at an hour.
struct TemplateHourElement {
    std::string note;           // Note
    std::string title;          // Title
    std::string filename;       // Filename
    std::int64_t duration = 0;  // Duration, ms
    std::int64_t mark_in = 0;   // MarkIn, ms
    std::int64_t mark_out = 0;  // MarkOut, ms

    friend bool operator==(const TemplateHourElement&, const TemplateHourElement&) = default;
};

// One colour rule of the colors table: which rows it colours (a table or note key, a group
// or note-text pattern, a category, a channel; empty for any) and its colours, of which the
// low 24 bits count.
struct ColorRecord {
    std::string channel;          // Channel
    std::string table_name;       // TableName, without the table prefix
    std::string group_name;       // GroupName
    std::string category;         // Category
    std::int64_t fore_color = 0;  // ForeColor
    std::int64_t back_color = 0;  // BackColor

    friend bool operator==(const ColorRecord&, const ColorRecord&) = default;
};

// The rows of a channel's stored days that one filter produced, with or without errors.
struct FilterErrorCount {
    std::int64_t filter_id = 0;  // ID_Filter
    bool errors = false;         // Errors not 0
    std::uint64_t count = 0;     // rows of the group

    friend bool operator==(const FilterErrorCount&, const FilterErrorCount&) = default;
};

// Descriptions of filters by id.
using FilterNames = std::map<std::int64_t, std::string>;

// A commercial found by its code, the channel's own or the common channel's.
struct CommercialCodeRecord {
    std::int64_t id = 0;        // ID
    std::string code;           // Code
    std::int64_t mark_in = 0;   // MarkIn, ms
    std::int64_t mark_out = 0;  // MarkOut, ms
    std::int64_t ignore_mark = 0;
    std::int64_t source = 0;  // Source: id of a media source
    std::string fileaudio;    // Fileaudio
    std::string channel;      // Channel: empty for the common channel's

    friend bool operator==(const CommercialCodeRecord&, const CommercialCodeRecord&) = default;
};

// One record of the catalog that can carry media files, for the check of the media folders.
struct MediaFileRow {
    TableRef table;  // songs, ..., programs_segment, shows_episodes_segment
    std::int64_t id = 0;
    std::string title;
    std::int64_t source = 0;  // the record's Source, or its programme's or episode's
    std::string f1;           // Filename
    std::string f2;           // Fileaudio
    std::string f3;           // RadioFileaudio
    // Segments only, 0 or empty for the other records: the segment number and its parent
    // (programme or episode) with its title; for episodes also the show and the episode's
    // number.
    std::int64_t segment = 0;
    std::int64_t element = 0;
    std::int64_t show_id = 0;
    std::int64_t episode_number = 0;
    std::string parent_title;
    std::string show_title;

    friend bool operator==(const MediaFileRow&, const MediaFileRow&) = default;
};

// Where a page of the media file list starts (DailyPlaylists::media_file_page): the
// table being read, by its place in the list's order, and the last record read of it, by its
// file name (none when it has none, NULL) and ID. The default value is the list's start;
// otherwise it is the cursor a page gave, passed back unchanged.
struct MediaFileCursor {
    std::size_t table = 0;
    bool started = false;  // a record of the table has been read
    std::optional<std::string> name;
    std::int64_t id = 0;

    friend bool operator==(const MediaFileCursor&, const MediaFileCursor&) = default;
};

// One page of the media file list, and where the next one starts: none once the list is
// complete.
struct MediaFilePage {
    std::vector<MediaFileRow> rows;
    std::optional<MediaFileCursor> next;
};

// One stored day of one channel. Lists of them are ordered by channel (bytes), then day,
// without repeats.
struct ChannelDay {
    std::string channel;  // as the rows' Channel holds it
    domain::Date day;

    friend bool operator==(const ChannelDay&, const ChannelDay&) = default;
};

// A segment whose copies in the stored days are refreshed from its row.
struct SegmentRef {
    TableRef table = "programs_segment";  // programs_segment or shows_episodes_segment
    std::int64_t parent_id = 0;  // the programme or show episode owning it
    std::int64_t segment = 0;    // its number
    domain::Date first_day;      // days before it are history and stay as they were
};

// The stored days a rewrite changed and the playlist rows it updated or deleted.
struct ChangedDays {
    std::vector<ChannelDay> days;
    std::uint64_t rows = 0;

    friend bool operator==(const ChangedDays&, const ChangedDays&) = default;
};

}  // namespace nuv::catalog

#pragma once
// The catalog's playlists and generation data: what the daily schedule, its imports and
// exports and the playlist generator read beside the library's tables. For now the element
// lookups of the playlist-file import (by code, code and track, title, or category) and the
// reference tables of the commercial schedules (the media sources, the clock elements that
// a template plans at an hour).
//
// Table arguments here are SQL names ("zn_songs"), as the import settings hold them; a
// name with upper-case letters is found too. A table that the database does not have gives
// no rows and is no error.

#include "catalog/catalog_error.hpp"
#include "catalog/row_map.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// The keys of one element lookup, each list compared with a column in upper case: callers
// give the keys in upper case. Any list may be empty.
struct ElementKeys {
    std::vector<std::string> codes;        // Code
    std::vector<std::string> code_tracks;  // Code, "-" and Track
    std::vector<std::string> titles;       // Title
};

// One request of element_files: a table (SQL name) and ids of its records.
struct TableIds {
    std::string table;
    std::vector<std::int64_t> ids;
};

// The media file fields of one element and the source they are found under.
struct ElementFile {
    std::string table;  // the request's table, lower case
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

class PlaylistsAndGeneration {
public:
    // The table's rows whose column holds one of the values, ordered by that column (and
    // the segments of a parent by their segment number). No values give no rows.
    virtual CatalogResult<std::vector<RowMap>> rows_by_column(std::string_view table, std::string_view column,
                                                              std::span<const std::int64_t> values) = 0;
    // The table's rows, by ID, whose Code, Code-Track (only when the table has a Track
    // column) or Title is among the keys, within the channel: the rows of the channel the
    // given one takes the table from (its RefChannel setting; the channel as written when
    // it names no channel), and with include_common those of the common channel too. No
    // keys give no rows.
    virtual CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view channel, std::string_view table,
                                                            const ElementKeys& keys, bool include_common) = 0;
    // The table's rows, by ID, whose upper-cased Category equals the category (given in
    // upper case), of the channel the given one takes the table from; never the common
    // channel's.
    virtual CatalogResult<std::vector<RowMap>> rows_in_category(std::string_view channel, std::string_view table,
                                                                std::string_view category) = 0;
    // The media file fields of the records, request after request (within one, in the
    // database's order); a request without ids is skipped, and so is a segment whose parent
    // record is gone.
    virtual CatalogResult<std::vector<ElementFile>> element_files(std::span<const TableIds> requests) = 0;
    // Every media source, by ID.
    virtual CatalogResult<std::vector<SourceRecord>> sources() = 0;
    // The elements, in Position order, of the clock that the channel's template of that
    // name plans on the date's day of the week at the hour beginning at the time of day
    // (ms since midnight; only the exact beginning of a planned hour finds it). Empty for
    // an empty name and when the template plans no clock there.
    virtual CatalogResult<std::vector<TemplateHourElement>> template_hour_elements(std::string_view template_name,
                                                                                   std::string_view channel,
                                                                                   const domain::Date& date,
                                                                                   std::int64_t time_of_day_ms) = 0;

protected:
    // Used through a reference, never owned through it (see TablesAndChannels).
    ~PlaylistsAndGeneration() = default;
};

}  // namespace nuv::catalog

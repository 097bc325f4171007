#pragma once
// The records of the daily schedule's lookups in the catalog: the keys of an element lookup,
// the media files of chosen elements, the media sources and the clock elements a template
// plans at an hour, and the colour rules of rows (PlaylistsAndGeneration).

#include <cstdint>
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

}  // namespace nuv::catalog

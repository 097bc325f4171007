#pragma once
// The media import's side of the catalog: what a probed media file, its name and the import
// settings put into the fields of an element, the naming of the files that the import
// writes into a media source, and the command line of a conversion profile.
//
// Everything here is a plain function of its arguments: no database, no disk. The one
// question about the disk (whether a candidate name is taken) is asked through a test the
// caller gives.
//
// Paths are the desktop program's: "\" and "/" both separate components, and the names
// built here keep backslashes; they become file-system paths only where a caller touches a
// file, through config::join_under.

#include "catalog/elements/element_records.hpp"
#include "domain/date_time.hpp"
#include "domain/value.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::import {

// How a chosen file reaches the media source: copied, moved, or used where it is.
enum class ImportOperation : std::uint8_t { Copy, Move, Link };

// How the title and the artist are taken from a file's name.
enum class NameFormat : std::uint8_t { Default, ArtistTitle, TitleArtist };

// The values of one element or one segment by ASCII lower-case field name.
using FieldValues = ColumnValues;

// What probing a media file tells of its video.
struct VideoInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string aspect;   // the display ratio's label ("16:9"); empty when unknown
    double fps = 0;       // truncated to three decimals; 0 when unknown
    std::optional<std::uint8_t> field_order;  // 1 top first, 2 bottom first, 3 progressive

    friend bool operator==(const VideoInfo&, const VideoInfo&) = default;
};

using Tags = std::vector<std::pair<std::string, std::string>>;

// What probing a media file tells: its length, sound, tags, cover picture and video. The
// probe runs in the engine (ffprobe or ffmpeg); the mapping below only reads its result.
struct MediaProbe {
    std::int64_t duration_ms = 0;
    bool has_audio = false;
    Tags tags;  // keys in lower case, each once (the first occurrence kept)
    std::optional<std::uint64_t> cover_stream;  // the first attached-picture stream
    bool has_cover = false;                     // exactly when cover_stream is set
    std::optional<VideoInfo> video;  // the first video stream that is no cover; none for stills
    // How many streams the program found, of any kind: a file with none is no media file.
    std::size_t streams = 0;

    friend bool operator==(const MediaProbe&, const MediaProbe&) = default;
};

// One row of the conversion profiles (table mediaconversion).
struct MediaConversionRecord {
    std::int64_t id = 0;
    std::string name;      // chosen by the import settings
    std::string ext_from;  // the source extensions, as stored
    std::string ext_to;    // the extension a converted file takes
    std::string cmd;       // the program
    std::string argument;  // its arguments: "%1" the input file, "%2" the output file
    bool enable = false;

    friend bool operator==(const MediaConversionRecord&, const MediaConversionRecord&) = default;
};

// What the per-file import knows of one file besides its probe and the element's values.
struct MediaFieldInput {
    explicit MediaFieldInput(TableRef table) : table(table) {}

    TableRef table;           // the element's table
    std::string file_path;    // the file as imported; only its last component counts
    std::string stored_name;  // the name the element stores (Filename)
    std::string source;       // the media source's id in decimal (Source)
    std::string text_case;    // "LOWER", "UPPER", "FL-UPPER"; anything else keeps texts
    std::string universal_id;          // used only when the element has none
    std::optional<std::string> image;  // the cover picture (Image)
    domain::DateTime now;              // the import time
    NameFormat name_format = NameFormat::Default;
};

// The element's values with the media columns set from the file, its name and its probe.
FieldValues map_media_fields(const FieldValues& current, const MediaFieldInput& input, const MediaProbe& probe);
// The media columns an imported file sets in an element sheet or a segment that is filled
// again from it (lower case); the sheet's other values stay.
inline constexpr std::array<std::string_view, 19> kImportedMediaColumns{
    "filename",   "fileaudio",  "radiofileaudio", "image",      "title",      "markin",      "markout",
    "duration",   "intro",      "outtro",         "volume",     "forcefield", "keepaspect",  "ignoremark",
    "mediaexist", "videowidth", "videoheight",    "videoaspectratio", "videofps"};

// The values that go into an element sheet open in a tab: the media columns of the mapping,
// the sheet's age target and EPG category, execution mode 0.
FieldValues apply_metadata_fields(const FieldValues& mapped, const FieldValues& sheet);
// The values of a program's segment: the base (the segment's own values) with the mapping's
// media columns; a new segment (no base) starts at mark-in 0.
FieldValues media_field_names(const FieldValues& mapped, const std::optional<FieldValues>& base);

// Stores under the ASCII-lower-cased name, replacing an old value.
void set_field(FieldValues& values, std::string_view name, domain::Value value);
// The entry as an integer: 0 when missing, Null, a date or a text that is no whole number;
// floats truncated toward zero and saturated, NaN 0.
std::int64_t field_i64(const FieldValues& values, std::string_view name);
// The entry's text form; empty when missing.
std::string field_text(const FieldValues& values, std::string_view name);

// (artist, title) from a file stem split at its first "-"; none with DEFAULT or without "-".
std::optional<std::pair<std::string, std::string>> split_artist_title(std::string_view stem, NameFormat format);
// At most n characters, without cutting a word: a word that would be cut is dropped with the
// character before it.
std::string truncate_at_word(std::string_view text, std::size_t n);
// The text in the configured case ("LOWER", "UPPER", "FL-UPPER"); any other case keeps it.
std::string apply_text_case(std::string_view text_case, std::string_view text);

// The extension of the last component with its dot; empty without one.
std::string file_extension(std::string_view path);
// The text after the last "\" or "/".
std::string last_path_component(std::string_view path);
// A subfolder as the desktop program stores it: empty, or the folders joined by "\" with a
// final "\".
std::string trim_separators(std::string_view subfolder);
// The path with its extension replaced by ext (blanks and leading dots of ext dropped).
std::string replace_extension(std::string_view path, std::string_view ext);
// The name under the media source: the subfolder, then the new name with the source's
// extension or the source's own name.
std::string target_file_name(std::string_view source, std::string_view subfolder,
                             const std::optional<std::string>& new_name);

// Whether a candidate name is taken.
using FileExists = std::function<bool(const std::string& name)>;
// How many numbered names free_file_name tries before it gives up.
inline constexpr std::uint32_t kFreeNameTries = 10'000;
// "name (2).ext", "name (3).ext"...: the first the test says is free; none after
// kFreeNameTries taken names (a folder holding them all is a fault, not a name to wait for).
std::optional<std::string> free_file_name(std::string_view path, const FileExists& exists);

// The command of a conversion profile.
struct ConversionCommand {
    std::string program;  // Cmd, trimmed, with its "ffmpeg.exe" made the known ffmpeg
    std::vector<std::string> arguments;

    friend bool operator==(const ConversionCommand&, const ConversionCommand&) = default;
};
// The command that converts input into output: the profile's Cmd, its "ffmpeg.exe" (in
// any ASCII case) replaced by the known ffmpeg unless Cmd names it by a full path; the
// Argument text split first (split_command_line), then "%1" replaced by the input and "%2"
// by the output inside each argument, so that a path with a blank or a quote stays one
// argument and a file name cannot add options.
ConversionCommand ffmpeg_program_name(const MediaConversionRecord& profile, std::string_view input,
                                      std::string_view output, const std::optional<std::string>& ffmpeg);
// The arguments of a command-line text: blanks split outside double quotes, quotes are
// dropped and make an argument present even when empty; no escape character.
std::vector<std::string> split_command_line(std::string_view text);

// A saved operation: "COPY", "MOVE" or "LINK" in any ASCII case, blanks around; none else.
std::optional<ImportOperation> parse_import_operation(std::string_view text);
// A saved name format; DEFAULT for anything but "ARTIST-TITLE" and "TITLE-ARTIST".
NameFormat parse_name_format(std::string_view text);

}  // namespace nuv::catalog::import

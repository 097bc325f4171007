#pragma once
// What the media import and the external-data exchange answer: the choices of the import
// dialog, the progress of the engine's single job (an import, an exchange, a channel copy
// or a send), and the external-data import and export offered.

#include "protocol/requests/import_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

// A media source that may receive the import.
struct ImportSource {
    std::int64_t id = 0;  // the value of ImportSettings::source
    std::string name;
    std::string path;  // the source's folder
};

NUV_DESCRIBE_RECORD(ImportSource,
    member("id", &Record::id),
    member("name", &Record::name),
    member("path", &Record::path))

// A file kind of the file browser.
struct FileFilter {
    std::string text;
    std::vector<std::string> extensions;  // lower case, without the dot; none shows every file
};

NUV_DESCRIBE_RECORD(FileFilter,
    member("text", &Record::text),
    member("extensions", &Record::extensions))

// What the import dialog offers for a grid, a sheet's segments or the commercial lists.
struct ImportOptions {
    std::string table;  // the table that receives the import
    std::vector<ImportSource> sources;
    std::vector<std::string> subfolders;  // of the folder of the source the settings name
    std::vector<std::string> profiles;    // the conversion profiles
    bool name_formats = false;  // the name format is offered (songs and clips)
    std::vector<FileFilter> filters;  // the first is preselected
    ImportSettings settings;  // those of the last import made on the engine's computer
    std::string folder;  // where the file browser starts; empty for none
    std::string reader;  // "ffprobe", "ffmpeg" or empty: what reads the files' media data
    std::vector<std::string> notes;
    bool segments = false;     // the import goes into a sheet's segments
    bool advertising = false;  // the commercial-list import
    std::string day_folder;    // where the day lists go; empty on the common channel
};

NUV_DESCRIBE_RECORD(ImportOptions,
    member("table", &Record::table),
    member("sources", &Record::sources),
    member("subfolders", &Record::subfolders),
    member("profiles", &Record::profiles),
    member("name_formats", &Record::name_formats),
    member("filters", &Record::filters),
    member("settings", &Record::settings),
    member("folder", &Record::folder),
    member("reader", &Record::reader),
    omitted_when_empty("notes", &Record::notes),
    member("segments", &Record::segments),
    member("advertising", &Record::advertising),
    member("day_folder", &Record::day_folder))

// What happened to the file, element or list of one line of a job's report.
#define NUV_IMPORT_OUTCOMES(X)     \
    X(Listed, "listed")            \
    X(Inserted, "inserted")        \
    X(Overwritten, "overwritten")  \
    X(Metadata, "metadata")        \
    X(Skipped, "skipped")          \
    X(Failed, "failed")
NUV_DEFINE_CHOICE(ImportOutcome, NUV_IMPORT_OUTCOMES)

struct ImportLine {
    std::string file;
    ImportOutcome outcome = ImportOutcome::Inserted;
    std::string text;
    std::optional<std::int64_t> id;  // the element written for the line
};

NUV_DESCRIBE_RECORD(ImportLine,
    member("file", &Record::file),
    member("outcome", &Record::outcome),
    member("text", &Record::text),
    omitted_when_absent("id", &Record::id))

// A segment an import into a sheet's segments produced: it takes the place of the segment
// at `replace`, or is added as a copy of the one at `copy_of`, or is added alone; the
// positions are those of the segment files the command "import" sent.
struct ImportedSegment {
    std::string file;
    std::optional<std::uint64_t> replace;
    std::optional<std::uint64_t> copy_of;
    FieldValueMap values;  // field name to value
};

NUV_DESCRIBE_RECORD(ImportedSegment,
    member("file", &Record::file),
    omitted_when_absent("replace", &Record::replace),
    omitted_when_absent("copy_of", &Record::copy_of),
    member("values", &Record::values))

// The state of the engine's single job; the client asks again while it runs.
struct ImportStatus {
    std::string table;
    bool running = false;
    std::uint64_t total = 0;  // items (files, elements, rows) the job handles
    std::uint64_t done = 0;
    std::string current;  // what the job works on now
    std::optional<float> percent;  // the progress of the current item, 0 to 100
    std::uint64_t imported = 0;  // done with success
    std::uint64_t skipped = 0;
    std::uint64_t failed = 0;
    std::vector<ImportLine> lines;  // every line since the job started, oldest first
    std::optional<std::int64_t> first_id;  // the first element the job inserted
    bool cancelled = false;
    std::vector<ImportedSegment> segments;
    std::optional<std::string> source;  // the source holding a segment import's files
};

NUV_DESCRIBE_RECORD(ImportStatus,
    member("table", &Record::table),
    member("running", &Record::running),
    member("total", &Record::total),
    member("done", &Record::done),
    member("current", &Record::current),
    omitted_when_absent("percent", &Record::percent),
    member("imported", &Record::imported),
    member("skipped", &Record::skipped),
    member("failed", &Record::failed),
    member("lines", &Record::lines),
    omitted_when_absent("first_id", &Record::first_id),
    member("cancelled", &Record::cancelled),
    omitted_when_empty("segments", &Record::segments),
    omitted_when_absent("source", &Record::source))

// The export of the songs and clips changed since the last export.
struct ExternalExportInfo {
    bool available = false;
    std::string config_file;  // the path of its field map
    bool config_found = false;
    std::string song_folder;
    std::string clip_folder;
    std::string since;  // the last export, "%d/%m/%Y %H:%M:%S"
};

NUV_DESCRIBE_RECORD(ExternalExportInfo,
    member("available", &Record::available),
    member("config_file", &Record::config_file),
    member("config_found", &Record::config_found),
    member("song_folder", &Record::song_folder),
    member("clip_folder", &Record::clip_folder),
    member("since", &Record::since))

// The external-data exchange of the session's channel.
struct ExternalOptions {
    bool available = false;  // the import may be started
    std::string config_file;  // the path of the import's field map
    bool config_found = false;
    std::string song_folder;
    std::string clip_folder;
    std::uint64_t song_files = 0;
    std::uint64_t clip_files = 0;
    std::string musicmaster_file;  // empty when there is no folder for it
    bool musicmaster_found = false;
    std::vector<std::string> notes;
    ExternalExportInfo export_info;  // wire name "export"
};

NUV_DESCRIBE_RECORD(ExternalOptions,
    member("available", &Record::available),
    member("config_file", &Record::config_file),
    member("config_found", &Record::config_found),
    member("song_folder", &Record::song_folder),
    member("clip_folder", &Record::clip_folder),
    member("song_files", &Record::song_files),
    member("clip_files", &Record::clip_files),
    member("musicmaster_file", &Record::musicmaster_file),
    member("musicmaster_found", &Record::musicmaster_found),
    member("notes", &Record::notes),
    member("export", &Record::export_info))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct ImportedSegments {
    std::vector<JsonValue> segments;
    std::vector<JsonValue> events;
    std::string source;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::ImportedSegments,
    member("segments", &Record::segments),
    member("events", &Record::events),
    member("source", &Record::source))

}  // namespace nuv::protocol

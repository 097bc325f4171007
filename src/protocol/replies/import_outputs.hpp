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

template <>
struct RecordInfo<ImportSource> {
    static constexpr auto descriptor = describe_record("ImportSource",
        member("id", &ImportSource::id),
        member("name", &ImportSource::name),
        member("path", &ImportSource::path));
};

// A file kind of the file browser.
struct FileFilter {
    std::string text;
    std::vector<std::string> extensions;  // lower case, without the dot; none shows every file
};

template <>
struct RecordInfo<FileFilter> {
    static constexpr auto descriptor = describe_record("FileFilter",
        member("text", &FileFilter::text),
        member("extensions", &FileFilter::extensions));
};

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

template <>
struct RecordInfo<ImportOptions> {
    static constexpr auto descriptor = describe_record("ImportOptions",
        member("table", &ImportOptions::table),
        member("sources", &ImportOptions::sources),
        member("subfolders", &ImportOptions::subfolders),
        member("profiles", &ImportOptions::profiles),
        member("name_formats", &ImportOptions::name_formats),
        member("filters", &ImportOptions::filters),
        member("settings", &ImportOptions::settings),
        member("folder", &ImportOptions::folder),
        member("reader", &ImportOptions::reader),
        omitted_when_empty("notes", &ImportOptions::notes),
        member("segments", &ImportOptions::segments),
        member("advertising", &ImportOptions::advertising),
        member("day_folder", &ImportOptions::day_folder));
};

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

template <>
struct RecordInfo<ImportLine> {
    static constexpr auto descriptor = describe_record("ImportLine",
        member("file", &ImportLine::file),
        member("outcome", &ImportLine::outcome),
        member("text", &ImportLine::text),
        omitted_when_absent("id", &ImportLine::id));
};

// A segment an import into a sheet's segments produced: it takes the place of the segment
// at `replace`, or is added as a copy of the one at `copy_of`, or is added alone; the
// positions are those of the segment files the command "import" sent.
struct ImportedSegment {
    std::string file;
    std::optional<std::uint64_t> replace;
    std::optional<std::uint64_t> copy_of;
    FieldValueMap values;  // field name to value
};

template <>
struct RecordInfo<ImportedSegment> {
    static constexpr auto descriptor = describe_record("ImportedSegment",
        member("file", &ImportedSegment::file),
        omitted_when_absent("replace", &ImportedSegment::replace),
        omitted_when_absent("copy_of", &ImportedSegment::copy_of),
        member("values", &ImportedSegment::values));
};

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

template <>
struct RecordInfo<ImportStatus> {
    static constexpr auto descriptor = describe_record("ImportStatus",
        member("table", &ImportStatus::table),
        member("running", &ImportStatus::running),
        member("total", &ImportStatus::total),
        member("done", &ImportStatus::done),
        member("current", &ImportStatus::current),
        omitted_when_absent("percent", &ImportStatus::percent),
        member("imported", &ImportStatus::imported),
        member("skipped", &ImportStatus::skipped),
        member("failed", &ImportStatus::failed),
        member("lines", &ImportStatus::lines),
        omitted_when_absent("first_id", &ImportStatus::first_id),
        member("cancelled", &ImportStatus::cancelled),
        omitted_when_empty("segments", &ImportStatus::segments),
        omitted_when_absent("source", &ImportStatus::source));
};

// The export of the songs and clips changed since the last export.
struct ExternalExportInfo {
    bool available = false;
    std::string config_file;  // the path of its field map
    bool config_found = false;
    std::string song_folder;
    std::string clip_folder;
    std::string since;  // the last export, "%d/%m/%Y %H:%M:%S"
};

template <>
struct RecordInfo<ExternalExportInfo> {
    static constexpr auto descriptor = describe_record("ExternalExportInfo",
        member("available", &ExternalExportInfo::available),
        member("config_file", &ExternalExportInfo::config_file),
        member("config_found", &ExternalExportInfo::config_found),
        member("song_folder", &ExternalExportInfo::song_folder),
        member("clip_folder", &ExternalExportInfo::clip_folder),
        member("since", &ExternalExportInfo::since));
};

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

template <>
struct RecordInfo<ExternalOptions> {
    static constexpr auto descriptor = describe_record("ExternalOptions",
        member("available", &ExternalOptions::available),
        member("config_file", &ExternalOptions::config_file),
        member("config_found", &ExternalOptions::config_found),
        member("song_folder", &ExternalOptions::song_folder),
        member("clip_folder", &ExternalOptions::clip_folder),
        member("song_files", &ExternalOptions::song_files),
        member("clip_files", &ExternalOptions::clip_files),
        member("musicmaster_file", &ExternalOptions::musicmaster_file),
        member("musicmaster_found", &ExternalOptions::musicmaster_found),
        member("notes", &ExternalOptions::notes),
        member("export", &ExternalOptions::export_info));
};

}  // namespace nuv::protocol

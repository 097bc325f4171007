#pragma once
// What the command "import" carries (what to import and where, and, side by side in the
// same object, how: ImportSettings), and the choices of the import, transfer and log
// commands.

#include "catalog/import/media_fields.hpp"
#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace wire {
class ObjectMembers;
}

// How a file reaches the media source, and how the title and the artist are taken from
// its name: the catalog's import module reads them from saved settings too.
using catalog::import::ImportOperation;
NUV_CHOICE_WORDS(ImportOperation, {ImportOperation::Copy, "COPY"}, {ImportOperation::Move, "MOVE"},
                 {ImportOperation::Link, "LINK"})
using catalog::import::NameFormat;
NUV_CHOICE_WORDS(NameFormat, {NameFormat::Default, "DEFAULT"}, {NameFormat::ArtistTitle, "ARTIST-TITLE"},
                 {NameFormat::TitleArtist, "TITLE-ARTIST"})

// What happens when a file of the same name is already in the destination folder.
#define NUV_EXISTING_FILE_MODES(X) \
    X(Overwrite, "overwrite")      \
    X(Copy, "copy")                \
    X(Original, "original")        \
    X(Skip, "skip")
NUV_DEFINE_CHOICE(ExistingFileMode, NUV_EXISTING_FILE_MODES)

// What happens when an element (or a segment of the sheet) already has the file.
#define NUV_DUPLICATE_MODES(X) \
    X(Overwrite, "overwrite")  \
    X(Copy, "copy")            \
    X(Skip, "skip")
NUV_DEFINE_CHOICE(DuplicateMode, NUV_DUPLICATE_MODES)

// What sending elements to other channels does with an element a channel already has.
#define NUV_DUPLICATE_FILE_MODES(X) \
    X(Insert, "insert")             \
    X(Overwrite, "overwrite")       \
    X(Skip, "skip")
NUV_DEFINE_CHOICE(DuplicateFileMode, NUV_DUPLICATE_FILE_MODES)

// Which log the log viewer reads: the suite's own, or one of the playout system's.
#define NUV_LOG_SOURCES(X)                   \
    X(Velmo, "velmo")                        \
    X(Rasto, "rasto")                        \
    X(RastoDetails, "rasto_details")         \
    X(RastoMemory, "rasto_memory")           \
    X(RastoTransmitted, "rasto_transmitted")
NUV_DEFINE_CHOICE(LogSource, NUV_LOG_SOURCES)

// How the chosen files are imported.
struct ImportSettings {
    std::int64_t source = 0;  // the destination media source
    std::string subfolder;  // under the source's folder: a path is built from it only through join_under
    ImportOperation operation = ImportOperation::Copy;
    std::string profile;  // the conversion profile; empty for none
    NameFormat name_format = NameFormat::Default;
    bool metadata = false;
    ExistingFileMode existing_file = ExistingFileMode::Copy;
    DuplicateMode duplicate = DuplicateMode::Skip;

    friend bool operator==(const ImportSettings&, const ImportSettings&) = default;
};

NUV_DESCRIBE_RECORD(ImportSettings,
    required("source", &Record::source),
    defaulted("subfolder", &Record::subfolder),
    defaulted("operation", &Record::operation),
    defaulted("profile", &Record::profile),
    defaulted("name_format", &Record::name_format),
    defaulted("metadata", &Record::metadata),
    defaulted("existing_file", &Record::existing_file),
    defaulted("duplicate", &Record::duplicate))

// The members of the command "import": its own, then the settings that stand beside them.
struct ImportRequest {
    std::optional<std::uint64_t> grid;   // the open grid whose table receives the files
    std::optional<std::uint64_t> sheet;  // the open sheet whose segments receive them
    // The files of the sheet's segments, in order: names joined only through join_under.
    std::vector<std::string> segment_files;
    bool advertising = false;  // the files are commercial lists
    // Full paths of the engine's computer, in import order, kept as sent: the engine confines
    // them to the folders it offers before it opens any of them.
    std::vector<std::string> files;
    ImportSettings settings;             // not a wire member: read from the same members

    friend bool operator==(const ImportRequest&, const ImportRequest&) = default;
};

NUV_DESCRIBE_RECORD(ImportRequest,
    required("grid", &Record::grid),
    required("sheet", &Record::sheet),
    defaulted("segment_files", &Record::segment_files),
    defaulted("advertising", &Record::advertising),
    required("files", &Record::files))

// Reads the command's members (all but "cmd", in the order received; "cmd" itself is
// skipped like any name neither record knows): first the command's own members, so that a
// missing "files" is reported before anything of the settings, then the settings.
ReadResult<ImportRequest> read_import_request(std::span<const JsonMember> members);
// The request's own members, then the settings', among the members of one object.
void gather_import_members(const JsonWriter& writer, const ImportRequest& request, wire::ObjectMembers& out);
ReadResult<DuplicateFileMode> read_duplicate_file_mode(const JsonValue& value);
ReadResult<LogSource> read_log_source(const JsonValue& value);

}  // namespace nuv::protocol

#pragma once
// The external-data import: the song and clip record files that the station's older archive
// leaves in a channel's data folder, and the code list MMSONG.TXT of its music scheduler,
// become new songs and clips or update the ones with their codes. "external_options" tells the
// dialog what the folder holds; "external_import" reads every record and looks up the rows
// with their codes on a worker with a connection of its own, maps them in short turns of the
// engine thread and puts the prepared rows into the engine's single job slot, whose slices
// write them (external_import_step), each update by the primary keys found. These files are the only copy of the other program's changes, so a
// record file leaves for "Backup" and MMSONG.TXT is removed only once their rows are written.

#include "catalog/elements/element_records.hpp"
#include "config/ini_doc.hpp"
#include "domain/result.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "engine/imports/import_job.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/import_outputs.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// A channel's definition file with its data folder.
struct ExternalDefinition {
    // {shared}/Data/{acronym}/{file name}; {shared}/Data/{file name} for the common channel.
    std::filesystem::path definition_path;
    std::string data_folder;           // the channel's PathImportData, trimmed; "" without one
    std::optional<config::IniDoc> doc;  // none when the file cannot be read
    bool radio = false;                // the channel's kind is Radio
};

// The definition file ("ImportDAT.txt" or "ExportDAT.txt") of the channel. Invalid with the
// translated "Select single channel" for ALL (any case), "il motore non ha la cartella
// condivisa" without a shared folder, or the error of resolving the channel. A file that
// cannot be read is no error: doc is none.
EngineResult<ExternalDefinition> external_definition(Engine& engine, std::string_view channel,
                                                     std::string_view file_name);

namespace ext {

// The record files of a data folder, and why the folder itself was refused.
struct DataFiles {
    std::vector<std::string> paths;
    // "{folder}: è un collegamento o porta fuori dalla sua cartella" when the folder is a link:
    // it is named by the station's settings, and is held open as read_text_file holds it, so
    // that what is counted is what an import reads.
    std::optional<std::string> refusal;
};

// The record files of the folder, as paths of the folder text as given (backslashes kept):
// the regular files (never a link) whose UTF-8 names end with ".DAT" in any case; the song
// files (names beginning "SONG-" or "CANFONTI-") when clips is false, every other one when it
// is true; in byte order of their names. A blank folder text, or one that cannot be listed,
// gives none; a folder that is a link gives none and its refusal.
DataFiles list_data_files(std::string_view folder, bool clips);

// Whether a regular file stands at the path, looked at beneath its folder held open as
// read_text_file opens it: the refusal's text when the folder or the file is a link.
Result<bool, std::string> data_file_found(std::string_view path);

// The text of a file whatever the older programs wrote it in (domain::decode_text_file), the
// path's backslashes turned into slashes, opened beneath its folder (config::OpenFolder: the
// folder itself no link, nor the file); the system's error text when it cannot be read.
Result<std::string, std::string> read_text_file(std::string_view path);

// The folder text and a file name joined with a backslash, or directly when the folder ends
// with one of the separators.
std::string join_folder(std::string_view folder, std::string_view name);

}  // namespace ext

// The three sources of an import, in their order.
enum class ExternalSource : std::uint8_t { Songs = 0, Clips = 1, MusicMaster = 2 };

// One catalog write that the job performs.
struct ExternalRow {
    std::optional<std::int64_t> track;  // songs of record files: part of the key
    std::string file;                   // the record file, or MMSONG.TXT
    std::string code;
    std::string channel;                // the channel whose rows the table uses
    std::vector<catalog::FieldValue> values;
    std::vector<std::string> warnings;  // of the record's conversion, shown in its line
    std::optional<std::vector<std::string>> artists;
    std::vector<std::int64_t> ids;  // an update: the rows its key found when looked up
    bool move_file = false;  // the record file goes to "Backup" once the row is written
    bool insert = false;     // a new element; an update of the rows with the key otherwise
    ExternalSource source = ExternalSource::Songs;
};

// Rows tried and written of one source.
struct ExternalCounts {
    std::uint64_t inserts_tried = 0;
    std::uint64_t inserts_written = 0;
    std::uint64_t updates_tried = 0;
    std::uint64_t updates_written = 0;
};

// The external-data part of the slot's job.
struct ExternalJobState {
    std::vector<ExternalRow> rows;  // in the order the command prepared them
    std::size_t next = 0;           // the next row to write
    std::array<ExternalCounts, 3> counts{};  // by source
    // MMSONG.TXT as read by the command: removed at the job's end when every one of its rows
    // was written, kept (and read again by the next import) after a failure or a cancel.
    std::optional<std::string> musicmaster_file;
    bool musicmaster_failed = false;
};

// The external-data step of the poll: writes rows for at most 200 ms, moving each written
// row's record file into "Backup"; after the last row (or a cancel) the three summary lines.
void external_import_step(Engine& engine, ImportJob& job);

// Moves a record file into the folder "Backup" beside it under a name no file there has: its
// own, else with " (1)", " (2)"... before the extension. Gives the messages of its line
// ("file senza cartella", "non spostato in Backup: {}"), none when it moved.
std::optional<std::string> move_to_backup(std::string_view file);

EngineResult<protocol::ExternalOptions> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::ExternalOptions& command);
EngineResult<protocol::ImportStatus> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ExternalImport& command);

}  // namespace nuv::engine

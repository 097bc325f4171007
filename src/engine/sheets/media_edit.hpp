#pragma once
// The hand-off of an element sheet's media file to the desktop program's media editors, the
// video editor "Quimbo.exe" and the audio editor "x86/Drennal.exe" of the --vb folder.
// "media_edit" writes the element's values into the exchange document "Zentaro.xml" of the
// folder for temporary files and starts the editor on it; "media_edit_result", asked until
// the editor has ended, reads the document back, measures the files again and makes the
// changes pending edits of the sheet, saved with the sheet's own save. The measuring runs
// ffprobe or ffmpeg, within their time limit, on a worker of the command that answers later
// (a file on a hung share must not stop every session). The commands' handlers are declared
// with the module's others (sheets/commands.hpp).
//
// One hand-off exists in the whole engine at a time (Engine::media_edit). The editor is a
// program of the user's, which may run for hours: the engine never waits for it. A thread
// of its own waits for it and reaps it as it ends, so that neither a sheet closed meanwhile
// nor a hand-off never asked about again leaves a zombie, and the engine's question whether
// it has ended never blocks.

#include "catalog/elements/element_records.hpp"
#include "catalog/tables/table_ref.hpp"
#include "config/channel_kind.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/media_tools.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;

// What the media editors offer for the elements of a table on a channel's kind: none for a
// table without a sheet and for "shows"; on a radio channel the audio editor alone; on the
// other kinds the video editor, with the audio editor besides it except for "dcp".
std::optional<protocol::MediaEditOffer> media_editor_for_table(catalog::TableRef table, config::ChannelKind kind);

// The hand-off waiting for its editor to end.
struct MediaEditSession {
    std::filesystem::path document_path;
    std::string source_folder;                     // of the element's media source; empty when none
    std::vector<catalog::ColumnValues> segments;   // as handed over
    catalog::ColumnValues values;                  // as handed over, by lower-case field name
    std::uint64_t sheet = 0;
    std::int64_t segment = 1;                      // the segment row edited, from 1
    // Set by the thread that waits for the editor, once it has ended and been reaped.
    std::shared_ptr<const std::atomic<bool>> editor_ended;
    bool audio = false;               // the audio editor (else the video editor)
    bool radio = false;               // the channel is a radio channel: nothing is measured again
    bool has_segment_fields = false;  // the sheet's table keeps segment rows
    bool has_audio_file = false;      // the audio editor worked on the element's Fileaudio
    bool no_file = false;             // a live source or a DCP: no file to test
};

// Drops the pending hand-off when it belongs to the sheet (the sheet is closing); its editor
// keeps running and is reaped when it ends.
void drop_media_edit_of_sheet(Engine& engine, std::uint64_t sheet);

namespace mediaedit {

// The exchange document: "Zentaro.xml" in the folder of TMPDIR, "/tmp" when it is not set.
std::filesystem::path document_path();

// Whether the name for a new file (joined to the old file name, a folder or nothing) names
// an entry beneath the source folder (a link there included, never followed), or a record of
// the table already uses it. Nothing is looked at through a link on the way or outside the
// folder.
bool name_taken(std::string_view old_file_name, const std::string& source_folder, Engine& engine,
                catalog::TableRef table, const std::string& candidate);

// Whether a file name read back from the document names a file beneath the source folder,
// reached without a link at any level: always for a live source or a DCP (`no_file`); a name
// that resolves to an address ("://") counts as reachable.
bool file_reachable(const std::string& source_folder, bool no_file, const std::string& name);

// The probe of the file a field names, resolved against the source folder; none for a blank
// field, a path that leaves the folder, or a file the tools cannot read. Runs ffprobe or
// ffmpeg within their time limit.
std::optional<media::MediaProbe> probe_field_file(const catalog::ColumnValues& values,
                                                  const std::string& source_folder, const MediaTools& tools,
                                                  std::string_view name);

}  // namespace mediaedit

}  // namespace nuv::engine

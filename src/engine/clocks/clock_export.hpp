#pragma once
// Exporting clocks and templates as XML files into the shared folder, where the playout system
// reads them: {shared}/Data[/{channel}]/Clocks/{name}.xml and .../Template/{name}.xml. The
// steps shared by every export: who may export what, the file's path, writing one file through the
// atomic write, the answer, and the engine-log lines (kind 6) around each file. Once a file's
// path is known nothing fails the command: a file that could not be written, or a row whose
// element is gone, is told in the answer's message or notes, and the playout system goes on
// reading the old file.

#include "catalog/tables/table_ref.hpp"
#include "domain/result.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
struct ClockRead;
struct LogEntry;
struct ResolvedChannel;
}  // namespace nuv::catalog

namespace nuv::config {
class SettingsDoc;
}  // namespace nuv::config

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct Site;

// The engine-log kind of the export lines.
inline constexpr std::uint8_t kExportLogKind = 6;

// What writing one export file gave.
struct ExportResult {
    enum class Kind : std::uint8_t {
        Exported,
        NothingToExport,  // written, but the record has no rows
        Failed,
    };
    Kind kind = Kind::Exported;
    std::string failure;  // the reason, for Failed

    static ExportResult failed(std::string reason) { return {Kind::Failed, std::move(reason)}; }
    friend bool operator==(const ExportResult&, const ExportResult&) = default;
};

// Whether the caller may export a record of `table` of the channel `record_channel`: only with
// full rights on the table ("esportazione non permessa"), and only a record of the common
// channel or of the session's own ("l'elemento è di un altro canale"). Gives the session's
// channel as resolved, the channel of the export's log lines.
EngineResult<catalog::ResolvedChannel> check_export_allowed(Engine& engine, const SessionContext& context,
                                                           catalog::TableRef table, std::string_view record_channel);

// The file of an exported record, {shared}/Data[/{channel}]/{folder}/{name}.xml ({folder}/
// left out when empty, as for the Filler's file), built with the checked join, so that it
// lies in the channel's folder. The name is the record's as
// other programs may have stored it: one that is not a plain file name ("..", "a/b",
// "c:\x") gives "il nome non è un nome di file" and no path, never a repaired one; a channel
// that is not a plain folder name gives "il canale \"{}\" non è un nome di cartella".
Result<std::filesystem::path, std::string> export_file_path(const Site& site, std::string_view channel,
                                                            std::string_view folder, std::string_view name);

// Writes the document atomically at a path beneath the site's shared folder, creating the
// missing folders, every folder below the shared folder looked up with links refused (a link
// planted at the channel's or the "Clocks" folder takes no write outside); the failure's text
// when it could not: "{folder}: {reason}" for a folder, "{path}: è un collegamento o porta
// fuori dalla sua cartella" for a link met, "XML: {reason}" for a document that would not
// read back, the system's text otherwise.
std::optional<std::string> write_export_file(const Site& site, const config::SettingsDoc& document,
                                             const std::filesystem::path& path);

// Removes the export file that stands at the path beneath the site's shared folder, with the
// engine-log line "Remove file {path}" (kind 7) for the channel added to `log`; a folder in its
// place, a missing file, a folder on the way that is a link (or leaves the shared folder) or a
// removal that fails is passed over. A link in the file's place is removed itself.
void remove_export_file(const Site& site, const std::filesystem::path& path, std::string_view channel,
                        std::vector<catalog::LogEntry>& log);

// Whether the two paths name one file: the same path, or two spellings of one file (a shared
// folder that ignores letter case), so that the file a rename has just written is not removed
// as the old name's.
bool same_export_file(const std::filesystem::path& left, const std::filesystem::path& right);

// Writes the clock's file. Each row whose element the catalog no longer has is left out and
// noted as "{clock}: {table} {id} ({title}) non trovato, riga non esportata".
ExportResult write_clock_export(const Site& site, const catalog::ClockRead& clock, const std::filesystem::path& path,
                                std::vector<std::string>& notes);

// The answer of an export of the record `name` of the kind `label` ("Clock", "Template").
protocol::outcome::Exported export_outcome(std::string_view label, std::string_view name, const ExportResult& result,
                                           std::vector<std::string> notes);

// A line of the engine log for the channel, of kind 6 and without a user; nothing without a
// shared folder.
void export_log(const Engine& engine, std::string_view channel, std::string text);

}  // namespace nuv::engine

#pragma once
// What the media import dialog is offered before an import starts, and the checks every
// import step shares: which table a grid or a sheet imports into, which folders of the
// engine's computer an import may read from (the file choice lists only those, and the
// import opens, and with MOVE deletes, only files under them), and the subfolder of a
// destination, which must stay under the source's folder.

#include "catalog/elements/media_paths.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/import_commands.hpp"
#include "protocol/replies/folder_outputs.hpp"
#include "protocol/replies/import_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// The most subfolders the dialog is offered and the most entries one folder lists.
inline constexpr std::size_t kImportSubfolderLimit = 5000;
inline constexpr std::size_t kBrowseEntryLimit = 5000;

// The lower-case table a grid or a sheet imports media files into. A sheet (the grid is then
// not looked at) must be the caller's, show segments, be a program or an episode and be
// writable; a grid must be open, take media files and be fully writable for the caller.
// Invalid "importazione senza griglia né scheda" without either, and "l'importazione dei file
// è solo con il database" on an engine without a shared folder.
EngineResult<catalog::TableRef> media_import_table(Engine& engine, const SessionContext& context,
                                             std::optional<std::uint64_t> grid, std::optional<std::uint64_t> sheet);

// The folders an import may read from, as this computer's absolute paths: the media
// sources' folders, the shared folder and the folders given with --import-folder, in that
// order, without repeats. A source whose folder is empty or relative gives none.
std::vector<std::filesystem::path> import_folders(const Engine& engine);

// Whether a file or folder lies inside one of `folders` (import_folders, read once by a job
// that checks many files) or is one: both are compared with symbolic links and "." and ".."
// resolved, so neither a link planted in an import folder nor a "..\" in the path leads
// outside. A path that is not absolute, or holds a NUL, is never inside.
bool within_folders(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& path);
// The same check giving the path as resolved (links, "." and ".." followed) when it is inside.
std::optional<std::filesystem::path> resolved_within_folders(const std::vector<std::filesystem::path>& folders,
                                                             const std::filesystem::path& path);

// The folder of a destination: `subfolder` (the settings' text, "\" and "/" both separating,
// separators at both ends and white space around it ignored) under `source_folder`. Invalid
// "sottocartella non valida: {}" (the subfolder as sent) when one of its parts is empty, "."
// or "..", or holds ":" or NUL: such a subfolder would write outside the source or onto
// another drive. An empty subfolder gives the source folder itself.
EngineResult<std::filesystem::path> subfolder_path(const std::filesystem::path& source_folder,
                                                   std::string_view subfolder);

// The check alone, for the steps that keep the subfolder as text.
EngineResult<void> check_subfolder(std::string_view subfolder);

// The handlers of "import_options", "import_subfolders" and "browse". A browse of the empty
// path lists the import folders; a folder outside them is refused with Invalid "{}: fuori
// dalle cartelle dell'importazione" (the path as sent).
EngineResult<protocol::ImportOptions> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ImportOptions& command);
EngineResult<protocol::outcome::Values> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::ImportSubfolders& command);
EngineResult<protocol::FolderList> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::Browse& command);

namespace import {

// The subfolders of a folder ("\" read as "/"), walked depth first without following links,
// as relative paths joined with "\", sorted by bytes; the top level's "MP3" and "METADATA"
// (exactly so spelt: the desktop program's own folders) are left out with what they hold.
// At most kImportSubfolderLimit; a folder that cannot be read adds nothing.
std::vector<std::string> list_subfolders(std::string_view folder);

// The decimal number the trimmed text begins with: 0 without a leading digit (a sign is no
// digit) and when the number does not fit.
std::int64_t leading_number(std::string_view text);

// The text of the value under exactly `key`; empty when there is none.
std::string row_text(const catalog::FieldMap& fields, std::string_view key);

}  // namespace import

}  // namespace nuv::engine

#pragma once
// The one door of the playlist file import: the "schedule_import" command hands the decoded
// file, the channel's options and the day's rows to import_playlist, which runs the reader of
// the options' kind. Before a "COMPLETE" import that carries no allowed hours, the command
// asks find_locked_hours (switch_format.hpp) which hours a user changed, and puts them to the
// user as its question.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/playlist_import.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/plimport/import_text.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::schedule::plimport {

// The options of a channel's import settings as the readers take them.
PlaylistImportOptions playlist_import_options(const catalog::PlaylistImportMode& mode);

// Reads the text into the day's rows with the reader of options.kind: the marker formats
// (kinds 0 to 3; `add` keeps the day's rows, otherwise they are replaced), the typed lines
// that fill the day's placeholders (kind 4, which neither adds nor removes rows), or the
// COMPLETE merge hour by hour (kind 5, sparing the hours a user changed unless they are among
// `allowed_hours`). New rows carry row id 0 and no key: the caller numbers them.
// A failed catalog lookup is the answer, and so is too_many_rows for an import that would
// leave the day more rows than options.max_rows (and than it had); the day's rows are then
// exactly as given. A text whose records alone pass the bound is refused before any row of it
// is built and before its elements are looked up.
catalog::CatalogResult<PlaylistImportReport> import_playlist(std::string_view text, const PlaylistImportOptions& options,
                                                            const PlaylistImportTables& tables,
                                                            const PlaylistElementLookup& lookup,
                                                            std::vector<catalog::DailyRow>& day_rows,
                                                            std::span<const std::int64_t> allowed_hours, bool add);

}  // namespace nuv::schedule::plimport

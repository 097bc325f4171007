#pragma once
// The typed-lines reader (import kind "ONLYSONG"). Such a file does not describe a whole day:
// it lists, clock hour by clock hour, the songs and clips an outside scheduler chose, and the
// day prepared for it holds in each hour note rows "*EXTERNAL SONG*" and "*EXTERNAL CLIP*"
// that reserve their places. The n-th song placeholder of an hour takes the n-th song line of
// that hour, clips likewise; rows are neither added nor removed.

#include "catalog/catalog_error.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/plimport/import_text.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace nuv::schedule::plimport {

// Reads the text's CLOCK, SONG, UNSC and CLIP lines (TAB-separated; other lines are ignored)
// and fills the placeholders of `rows` in place. A song line's element takes its
// placeholder's fields (the row keeps its key, clock hour, start time and flags); a line whose
// code the catalog does not hold, or an UNSC line, leaves the placeholder a note titled
// "{note} {missing} : {title} - {extra}". All codes are asked in at most one lookup per table.
// A lookup that fails is the result, and so is too_many_rows for a text of more song and clip
// lines than `max_rows` (a day holds no more placeholders), found before the rest of the text
// is read; then `rows` are as they were given.
catalog::CatalogResult<PlaylistImportReport> read_typed_lines(std::string_view text,
                                                              const PlaylistImportTables& tables,
                                                              const PlaylistElementLookup& lookup,
                                                              std::span<catalog::DailyRow> rows,
                                                              std::size_t max_rows = editing::kMaxRows);

}  // namespace nuv::schedule::plimport

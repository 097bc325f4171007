#pragma once
// The marker-format reader of the four fixed-column kinds: the empty setting text, "1",
// "TEMP" and "TEMPN". Each line names an element by its code (or a code-track, or a news
// title), or is a note, a clock beginning, a time signal, a break or a command. The first
// pass reads the lines into records and gathers their keys; the keys are looked up in a few
// batches (never a query per line); the second pass (build_marker_rows) makes the rows.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/daily_row.hpp"
#include "schedule/formats/element_lookup_cache.hpp"
#include "schedule/plimport/import_text.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::plimport {

// A text of more than 80 characters as its first 80, trimmed; a shorter one as it is.
std::string cut_to_80(std::string_view text);

// The first pass: the records of the lines in order, and the keys they name for the songs
// and the clips tables (upper-cased, once each; before the copies of the key lookups).
struct MarkerLines {
    std::vector<PlaylistLine> records;
    ElementKeyLists song_keys;
    ElementKeyLists clip_keys;
};

// Reads the lines of one of the four marker kinds. The category lines ask the catalog for
// their category's rows through the cache (which the second pass goes on using); `last_row`
// is the day's last row, which decides whether a jingle was just played. A failed lookup is
// the answer; so is too_many_rows as soon as the records with the `kept_rows` the day keeps
// pass options.max_rows, the rest of the text then left unread.
catalog::CatalogResult<MarkerLines> read_marker_lines(std::string_view text, const PlaylistImportOptions& options,
                                                      const PlaylistImportTables& tables,
                                                      const PlaylistElementLookup& lookup, ElementLookupCache& cache,
                                                      const catalog::DailyRow* last_row, std::size_t kept_rows = 0);

// Imports the text into the day's rows: unless `add`, the day's rows are removed first (and
// counted); then the lines are read, their keys looked up (the songs table once, the clips
// table once, and for TEMP once more for the news titles) and the rows built. A lookup that
// fails is the answer, and so is a text whose records would take the day past
// options.max_rows; the day's rows are then left as they were given. The other import kinds
// are not read here: their report says nothing changed and the rows stay.
catalog::CatalogResult<PlaylistImportReport> read_marker_format(std::string_view text,
                                                                const PlaylistImportOptions& options,
                                                                const PlaylistImportTables& tables,
                                                                const PlaylistElementLookup& lookup,
                                                                std::vector<catalog::DailyRow>& rows, bool add);

}  // namespace nuv::schedule::plimport

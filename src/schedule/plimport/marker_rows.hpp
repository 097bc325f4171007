#pragma once
// The second pass of the marker-format reader: rows from parsed lines, with the TEMP tidying.
//
// The lines come from read_marker_format with the elements their codes, code-tracks and
// titles name already fetched in batches; this pass only asks the catalog for the rows of a
// category (once per table and category for the whole import, through the reader's cache).

#include "catalog/catalog_error.hpp"
#include "catalog/daily/daily_row.hpp"
#include "schedule/formats/element_lookup_cache.hpp"
#include "schedule/plimport/import_text.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nuv::schedule::plimport {

// The catalog rows the first pass fetched by key: songs and clips by code (and code-track),
// and the clips named by title by the news lines of the TEMP kind. Each is held once and
// shared by every row made from it.
struct MarkerElementRows {
    FoundRows songs;
    FoundRows clips;
    FoundRows clips_by_title;
};

// A note row of the import: table "NOTE", the two texts, the clock begin; nothing else set.
catalog::DailyRow import_note_row(std::string note, std::string title, std::int64_t clock);

// The place of the cache entry of the category's rows in `first_table`, asking the lookup's
// rows_in_category only for a pair the cache has not seen (the category upper-cased, as the
// catalog compares it). An empty category with the two tables equal means JINGLE. A failed
// lookup is the catalog's error: the reader ends with it rather than read a category the
// database did not answer for as empty.
catalog::CatalogResult<std::size_t> category_entry(ElementLookupCache& cache, const PlaylistElementLookup& lookup,
                                                   std::string_view first_table, std::string_view second_table,
                                                   std::string_view category);

// Appends the rows the records make to the day's rows and answers how many records it
// handled (dropped notes of the TEMP kind count too). A "#SPK" command of the TEMP kind
// inserts the clip record it stands for after itself, so the records may grow. For the TEMP
// kind the clips and jingles of the whole day are tidied afterwards and the "#IMPORT MODE"
// rows that marked the modes are taken out again. On a failed category lookup the day's rows
// are left as they were given and the error is the answer.
catalog::CatalogResult<std::uint64_t> build_marker_rows(std::vector<PlaylistLine>& records,
                                                        const PlaylistImportOptions& options,
                                                        const PlaylistImportTables& tables,
                                                        const PlaylistElementLookup& lookup,
                                                        std::vector<catalog::DailyRow>& rows,
                                                        ElementLookupCache& cache, const MarkerElementRows& found);

}  // namespace nuv::schedule::plimport

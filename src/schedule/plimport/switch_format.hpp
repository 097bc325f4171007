#pragma once
// The switch-format reader and the COMPLETE import that replaces whole clock hours.
//
// A switch-format text gives a whole day hour by hour in tab-separated lines: SONG and CLIP
// lines name elements by code, UNSC lines unscheduled items, CLOCK lines the start of a clock
// hour, and NOTE, BREAK, EVENT, TIMESET or any other word a note. Switches such as /C:ON on a
// line, and NOTE lines "MODE ...", set the chain, adjustable and suspended flags of the rows.
// The COMPLETE import merges the rows hour by hour into the open day, sparing the hours whose
// rows a user changed unless the user agreed to overwrite them.

#include "catalog/catalog_error.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/plimport/import_text.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::plimport {

// The rows of a switch-format text in file order, none of them numbered or keyed yet.
struct SwitchFormatRows {
    std::vector<catalog::DailyRow> rows;
    std::uint64_t rows_built = 0;    // records minus the NOTE "MODE" records, which build no row
    std::uint64_t records_read = 0;
};

// Reads the text into rows, asking the lookup's find_by_keys at most twice (the songs, then the
// clips, each only when the text names one). A lookup that fails is the answer: an import
// that turned every element into a "Missing" note because the database did not answer would
// look like a success.
catalog::CatalogResult<SwitchFormatRows> read_switch_format(std::string_view text, const PlaylistImportOptions& options,
                                                           const PlaylistImportTables& tables,
                                                           const PlaylistElementLookup& lookup);

// A time text as milliseconds: up to three parts split at ':' count seconds, minutes and hours
// from the last; a part that is not a signed decimal integer, blanks included, counts 0.
// "1:30" is 90,000, "90" is 90,000, "1: 30" is 60,000. Saturates rather than wraps.
std::int64_t parse_clock_time(std::string_view text);

// "hh:30" or "XX:30" with the hour of the clock (at least two digits) in place of the two
// letters; any other text unchanged.
std::string fill_hour_placeholder(std::string_view text, std::int64_t clock_begin);

// The time-set note of a text: "TIMESET HH:MM:SS" of the clock time for the empty text, of
// "HH:MM" with ":00" added, of a text starting HH:MM:SS with its first eight characters; none
// for anything else.
std::optional<std::string> timeset_text(std::string_view text, std::int64_t clock_begin);

// The clock begin times, ascending and each once, of the text's rows whose hour the day
// holds with a row the user changed: the hours the import would have to overwrite. The day's
// rows are only read.
catalog::CatalogResult<std::vector<std::int64_t>> find_locked_hours(std::string_view text,
                                                                    const PlaylistImportOptions& options,
                                                                    const PlaylistImportTables& tables,
                                                                    const PlaylistElementLookup& lookup,
                                                                    const std::vector<catalog::DailyRow>& day_rows);

// Merges the text into the day's rows hour by hour: the rows of each clock time, in file order
// (also when the time comes back later in the file), replace the day's block of that time or
// are inserted where the time belongs. A block holding a row the user changed stays unless its
// time is among the allowed hours; its time is then reported locked and the text's rows of it
// cancelled. On a failed lookup the day's rows are left as given.
catalog::CatalogResult<PlaylistImportReport> import_type5(std::string_view text, const PlaylistImportOptions& options,
                                                         const PlaylistImportTables& tables,
                                                         const PlaylistElementLookup& lookup,
                                                         std::vector<catalog::DailyRow>& day_rows,
                                                         std::span<const std::int64_t> allowed_hours);

}  // namespace nuv::schedule::plimport

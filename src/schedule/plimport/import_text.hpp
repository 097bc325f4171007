#pragma once
// The records the automation playlist readers share and the text operations they all use.
// The readers are plain functions over the file's text, the import options and the day's
// rows; they reach the catalog only through a PlaylistElementLookup that the engine fills.
// Positions and counts in every text operation here are characters (Unicode scalar values),
// never bytes: the files come in every language a station broadcasts in.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "catalog/tables/row_map.hpp"
#include "schedule/daily/daily_model.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nuv::schedule::plimport {

using catalog::RowMap;

// The reader a channel's ImportPlaylist_Type chooses, as catalog::PlaylistImportMode::kind
// numbers it: the empty text, "1", "TEMP" and "TEMPN" are the marker formats, "ONLYSONG"
// the typed lines that fill placeholders, "COMPLETE" the switch format that replaces hours.
enum class PlaylistImportKind : std::uint8_t { Plain = 0, One = 1, Temp = 2, TempN = 3, OnlySong = 4, Complete = 5 };

struct PlaylistImportOptions {
    std::int64_t stopset_from = 0;  // ms, ImportPlaylist_StopsetRange_From
    std::int64_t stopset_to = 0;    // ms, ImportPlaylist_StopsetRange_To
    PlaylistImportKind kind = PlaylistImportKind::Plain;
    bool stopset = false;  // add stopset notes at clock beginnings
    bool timeset = false;  // add time-set notes at clock beginnings
    // The most rows the day may hold after the import. A reader stops reading, and the import
    // is refused with too_many_rows, as soon as the records it read (with the rows the day
    // keeps) pass it; the import's door refuses any import that would still leave more.
    std::size_t max_rows = editing::kMaxRows;

    friend bool operator==(const PlaylistImportOptions&, const PlaylistImportOptions&) = default;
};

// Resolved by the engine before the import: the catalog's names of the tables "songs" and
// "clips" and the word "Missing" in the user's language.
struct PlaylistImportTables {
    std::string songs_table;
    std::string clips_table;
    std::string missing_label;

    friend bool operator==(const PlaylistImportTables&, const PlaylistImportTables&) = default;
};

// The keys of one catalog lookup (codes, code-tracks, titles), filled with push_unique_key
// so that they reach the catalog upper-cased and once each.
using ElementKeyLists = catalog::ElementKeys;

// The catalog's element lookups over the channel the file is imported into. A failure comes
// back as the catalog's error, never as an empty list: a reader that meets one stops and
// hands the error back with the day's rows as it was given them, so that a database that
// does not answer never turns a day of songs into "Missing" notes.
struct PlaylistElementLookup {
    // The table's rows whose Code, Code-Track or Title is among the keys, in catalog order;
    // the common channel's rows too when include_common is set.
    std::function<catalog::CatalogResult<std::vector<RowMap>>(std::string_view table, const ElementKeyLists& keys,
                                                              bool include_common)>
        find_by_keys;
    // The table's rows of the given category, of the channel itself, in catalog order.
    std::function<catalog::CatalogResult<std::vector<RowMap>>(std::string_view table, std::string_view category)>
        rows_in_category;
};

// One parsed line of a marker-format or switch-format text; the first pass of those readers
// makes a list of them and the second pass turns it into rows.
struct PlaylistLine {
    std::string kind;        // marker formats: "NOTE", "CLIP", "EXEC", "DMOD", "CLOCK BEGIN", "TIME SIGNAL", "MODE"
    std::string code;        // element code
    std::string text;        // note text or title (switch format: the field after the code)
    std::string title;       // title column (switch format: the field after that)
    std::string switches;    // switch format: fields five onwards, joined by TAB
    std::string word;        // element word ("SONG", "CLIP", "NEWS"); switch format: the line's type word
    std::string category;    // marker formats: category column
    std::string code_track;  // marker formats: code-track column
    std::uint64_t track = 0;        // marker formats: track number
    std::int64_t clock_begin = 0;   // switch format: start of the current clock hour, ms

    friend bool operator==(const PlaylistLine&, const PlaylistLine&) = default;
};

// What a reader tells the engine about one import.
struct PlaylistImportReport {
    std::vector<std::int64_t> locked_hours;  // clock begins (ms) left alone because a user changed them
    std::uint64_t rows_removed = 0;          // rows of the day removed before the import
    std::uint64_t rows_imported = 0;         // rows the reader built
    std::uint64_t rows_read = 0;             // records the reader read from the text
    std::uint64_t rows_cancelled = 0;        // built rows dropped with a locked hour
    bool changed = false;                    // the day's rows were changed

    friend bool operator==(const PlaylistImportReport&, const PlaylistImportReport&) = default;
};

// The refusal of an import that would leave more than max_rows rows in the day.
catalog::CatalogError too_many_rows(std::size_t max_rows);

// The lines of a text split at LF. A CR right before an LF goes with it; any other CR stays
// in its line. A text ending in LF has no empty last line; empty lines in between stay (the
// readers skip lines that are blank once trimmed). The views point into the text.
std::vector<std::string_view> text_lines(std::string_view text);

// The lines of a text one at a time, split as text_lines splits them, without a list of them
// all: a reader that stops at the bound pays nothing for the millions of lines after it. A
// copy of the cursor reads ahead without moving it. The views point into the text.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : rest_(text) {}
    // The next line; none after the last.
    std::optional<std::string_view> next();

private:
    std::string_view rest_;
};

// The `count` characters from the 0-based character position `start`: fewer at the end of
// the text, the empty text past it or for a count of 0. A view into the text.
std::string_view vb_mid_len(std::string_view text, std::size_t start, std::size_t count);

// The text without its first `n` characters; empty when it is not longer. A view into it.
std::string_view vb_mid(std::string_view text, std::size_t n);

// The decimal number at the front of the text: White_Space is skipped wherever it stands; a
// '+' or '-' counts only as the first kept character; one '.' is taken; digits are taken;
// anything else, a second '.' or a later sign ends it. Nothing readable gives 0.
double leading_decimal(std::string_view text);
// leading_decimal truncated toward zero into the signed 64-bit range (1e30 gives the
// largest value, not a wrapped one).
std::int64_t leading_integer(std::string_view text);
// leading_decimal truncated into the unsigned 64-bit range: negative numbers give 0.
std::uint64_t leading_count(std::string_view text);

// Whether the text holds an hour and minutes at character position p (0 or 1): ':' at p+2
// and the two characters before and after it, trimmed, each a whole decimal number.
bool is_hour_minute_at(std::string_view text, std::size_t p);
// is_hour_minute_at(text, 0), ':' at position 5 and a decimal number in the two characters
// after it: "12:34:5" is one, "12:34:" and "12:34" are not.
bool is_hour_minute_second(std::string_view text);

// The text of a stopset note. Relative: "STOPSET", from and to as signed HH:MM:SS and "R".
// Absolute: "STOPSET" and the clock times from + offset and to + offset, brought into one
// day (23:55:00 plus ten minutes is 00:05:00).
std::string stopset_text(std::int64_t from, std::int64_t to, std::int64_t offset, bool relative);

// Appends the key upper-cased, unless that text is already in the list.
void push_unique_key(std::vector<std::string>& keys, std::string_view key);

// push_unique_key for a reader that gathers the keys of a whole file: it remembers the keys
// of each list it fills, so that a file naming ten thousand codes does not compare each with
// all the codes before it. A list must stay where it is while this one fills it.
class UniqueKeys {
public:
    void push(std::vector<std::string>& keys, std::string_view key);

private:
    std::unordered_map<const std::vector<std::string>*, std::unordered_set<std::string>> in_list_;
};

// A code-track as the catalog keys it: the code before the first '-' padded with '0' on the
// left to seven characters (never cut), '-', and the track read with leading_decimal,
// written without decimals when it is whole ("12345-03" gives "0012345-3"). A text without
// '-' is returned as it is.
std::string normalize_code_track(std::string_view code_track);

// Recognises the command lines of the marker formats by their upper-cased text: "#EXECUTE"
// makes the line an "EXEC" with the rest as its text; "#DEZAREDA MODE :" and
// "DEZAREDA MODE :" make it a "DMOD" with the rest as its text (both trimmed). Any other
// line is left as it is.
void exec_or_mode_line(PlaylistLine& line);

}  // namespace nuv::schedule::plimport

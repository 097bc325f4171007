#pragma once
// The line texts that go with a day besides its XML file: the song listing the playout system
// reads with every exported day (codes, and detail lines), the report of rows whose media
// files are missing, and the auxiliary export of the day's BREAK and CLOCKEVENTS notes for an
// external system. The engine names and writes them (lines end in CR LF); the catalog and the
// disk are reached only through the readers it hands in. Nothing here fails: a row that gives
// nothing gives no line.

#include "domain/date.hpp"
#include "schedule/daily/daily_row.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::dayexport {

// What the listing shows of a song.
struct SongFields {
    std::string code;
    std::string title;
    std::string artist;
};

// A song by element id; none when there is no such song.
using SongReader = std::function<std::optional<SongFields>(std::int64_t)>;
// A filter's name by id (the engine answers "<Unknown>" for an id it does not know).
using FilterNameReader = std::function<std::string(std::int64_t)>;

// One entry per song row, in both lists.
struct TextListing {
    std::vector<std::string> codes;
    std::vector<std::string> details;

    friend bool operator==(const TextListing&, const TextListing&) = default;
};

// The day's songs ordered by start (equal starts in play order), errored rows included: each
// song's code, and "HH:MM:SS | CODE: code | artist - title[ | Filter: name]"; an unknown
// song gives an empty code and "NOT FOUND".
TextListing text_listing(std::span<const catalog::DailyRow> rows, const domain::Date& date, const SongReader& songs,
                         const FilterNameReader& filter_names);

// The full path of one of the row's files; none when the row's media are no files at all
// (asked with the empty name first, to tell whether the row is examined).
using PathResolver = std::function<std::optional<std::string>(const catalog::DailyRow&, std::string_view file_name)>;
// Whether a file is there.
using FileTest = std::function<bool(const std::string& path)>;

// Three heading lines, then "HH:MM:SS  title [path]" for each row whose file (or, unless
// `file_name_only`, whose audio file) is missing, and for each media row without a file name.
std::vector<std::string> missing_files_report(std::span<const catalog::DailyRow> rows, const domain::Date& date,
                                              bool file_name_only, const PathResolver& resolve,
                                              const FileTest& exists);

// One fixed-width line per BREAK or CLOCKEVENTS note with a time, in play order:
// "CHHMM:", the kind in 16 characters, the kind and time in 26, the length in seconds.
std::vector<std::string> aux_export(std::span<const catalog::DailyRow> rows);

}  // namespace nuv::schedule::dayexport

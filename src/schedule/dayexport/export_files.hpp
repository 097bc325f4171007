#pragma once
// Small steps of the day export and of the creation of days: the ids the song listing and the
// filter names are read for, and the generation logs of rows as texts. The files themselves
// are the engine's to write (engine/schedule/day_export.hpp).

#include "schedule/daily/daily_row.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::schedule {

// A name and its lines: a file of a folder, or a row's generation log under its key.
struct NamedLines {
    std::string name;
    std::vector<std::string> lines;

    friend bool operator==(const NamedLines&, const NamedLines&) = default;
};

// The element ids of the song rows, in row order, repeats kept.
std::vector<std::int64_t> song_ids_of_rows(std::span<const catalog::DailyRow> rows);

// The filter ids of the rows a filter placed, in row order, repeats kept.
std::vector<std::int64_t> filter_ids_of_rows(std::span<const catalog::DailyRow> rows);

// Each entry's name with its lines joined by CR LF (none after the last).
std::vector<std::pair<std::string, std::string>> join_log_lines(std::span<const NamedLines> entries);

}  // namespace nuv::schedule

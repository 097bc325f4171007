#pragma once
// Small steps of the day export and of the creation of days: the ids the song listing and the
// filter names are read for, the writing of a line file the playout system reads, the removal
// of a stale file, and the generation logs of rows as texts.

#include "config/config_error.hpp"
#include "domain/result.hpp"
#include "schedule/daily/daily_row.hpp"

#include <cstdint>
#include <filesystem>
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

// Writes each line followed by CR LF (an empty list gives an empty file; bytes that are no
// UTF-8 are written as U+FFFD). The playout system may read the file at any moment, so it is
// replaced in one rename, never rewritten in place.
config::ConfigResult<void> write_crlf_lines(const std::filesystem::path& path, std::span<const std::string> lines);

// Deletes the file; a file that is not there is no failure. Otherwise "{path}: {reason}".
Result<void, std::string> remove_file_if_present(std::string_view path);

// Each entry's name with its lines joined by CR LF (none after the last).
std::vector<std::pair<std::string, std::string>> join_log_lines(std::span<const NamedLines> entries);

}  // namespace nuv::schedule

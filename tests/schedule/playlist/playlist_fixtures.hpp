#pragma once
// Small builders for the manual playlist suites: catalog rows of elements, stored rows as the
// editor hands them to the model, and readings of a playlist's rows.

#include "schedule/playlist/playlist_model.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::playlist_test {

using catalog::RowMap;
using editing::RowId;

constexpr std::int64_t kSecond = 1000;

// A catalog row of an element lasting `duration`, with any further columns.
inline RowMap catalog_row(std::int64_t id, std::int64_t duration,
                          std::initializer_list<std::pair<const std::string, std::string>> more = {}) {
    RowMap row{{"id", std::to_string(id)}, {"title", "Volare"}, {"name", "Jingle"}, {"duration", std::to_string(duration)}};
    row.insert(more);
    return row;
}

// A stored row of the table with its catalog row, as the editor loads it.
inline PlaylistRow stored_row(std::string table, std::int64_t id, std::int64_t duration,
                              std::initializer_list<std::pair<const std::string, std::string>> more = {}) {
    PlaylistRow row;
    row.table_element = std::move(table);
    row.id_element = id;
    row.row = catalog_row(id, duration, more);
    return row;
}

inline PlaylistRow stored_clip(std::int64_t id, std::int64_t duration) { return stored_row("zn_clips", id, duration); }

// A stored clip that belongs to an intermission run starting `start` into the row before it.
inline PlaylistRow stored_intermission(std::int64_t id, std::int64_t duration, std::int64_t start) {
    PlaylistRow row = stored_clip(id, duration);
    playlist::read_intermission_type(row, 1);
    row.intermissionstartat = start;
    return row;
}

inline PlaylistRows playlist_of(std::vector<PlaylistRow> stored, bool filler = false) {
    PlaylistRows playlist;
    playlist.filler = filler;
    playlist::load_rows(playlist, std::move(stored));
    return playlist;
}

inline std::vector<std::int64_t> element_ids_of(const PlaylistRows& playlist) {
    std::vector<std::int64_t> ids;
    for (const PlaylistRow& row : playlist.rows.rows()) ids.push_back(row.id_element);
    return ids;
}

inline std::vector<std::int64_t> run_times_of(const PlaylistRows& playlist) {
    std::vector<std::int64_t> times;
    for (const PlaylistRow& row : playlist.rows.rows()) times.push_back(row.run_time);
    return times;
}

inline std::vector<bool> intermissions_of(const PlaylistRows& playlist) {
    std::vector<bool> flags;
    for (const PlaylistRow& row : playlist.rows.rows()) flags.push_back(row.intermissiontype);
    return flags;
}

inline std::vector<std::int64_t> intermission_starts_of(const PlaylistRows& playlist) {
    std::vector<std::int64_t> starts;
    for (const PlaylistRow& row : playlist.rows.rows()) starts.push_back(row.intermissionstartat);
    return starts;
}

inline std::vector<RowId> row_ids_of(const PlaylistRows& playlist) {
    std::vector<RowId> ids;
    for (const PlaylistRow& row : playlist.rows.rows()) ids.push_back(row.row_id);
    return ids;
}

}  // namespace nuv::schedule::playlist_test

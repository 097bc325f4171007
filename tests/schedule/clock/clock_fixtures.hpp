#pragma once
// Small builders of clock rows for the clock suites: catalog rows of a few tables and the rows
// of a clock made from them.

#include "schedule/clock/clock_model.hpp"
#include "schedule/notes/note_text.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::schedule::clock_test {

using catalog::RowMap;

// A songs row of the catalog whose every mark column holds a value of its own (markin 1000,
// markout 2000, ... in the order of mark_columns), so that a mark read from the wrong column
// shows.
inline RowMap song_catalog_row(std::int64_t id, std::int64_t duration) {
    RowMap row{{"id", std::to_string(id)},     {"title", "Volare"},  {"artist", "Modugno"},
               {"category", "A"},              {"groupname", "Pop"}, {"duration", std::to_string(duration)},
               {"filename", "volare.mp3"},     {"channel", "CH1"}};
    std::int64_t value = 1000;
    for (const catalog::MarkColumn& mark : catalog::mark_columns) {
        row[std::string(mark.column)] = std::to_string(value);
        value += 1000;
    }
    return row;
}

inline ClockElement clock_song(std::int64_t duration, std::string title = "Canzone") {
    ClockElement row;
    row.table_element = "ch1_songs";
    row.id_element = 7;
    row.title = std::move(title);
    row.duration = duration;
    return row;
}

inline ClockElement clock_note(std::string text, std::int64_t length = 0) {
    return clock::note_element(NoteText{std::move(text), "", length}, "CH1");
}

inline ClockElement with_mode(ClockElement row, std::int64_t mode) {
    row.marks.executionmode = mode;
    return row;
}

inline ClockElement chained(ClockElement row) {
    row.chain = true;
    return row;
}

inline ClockElement suspended(ClockElement row) {
    row.suspended = true;
    return row;
}

inline ClockElement adjustable(ClockElement row) {
    row.adjustable = true;
    return row;
}

// A clock holding the rows, with row ids 1, 2, ...
inline ClockRows clock_of(std::vector<ClockElement> rows) {
    ClockRows clock;
    clock.rows.replace_all(std::move(rows));
    return clock;
}

inline std::vector<std::string> titles(const ClockRows& clock) {
    std::vector<std::string> out;
    for (const ClockElement& row : clock.rows.rows()) out.push_back(row.title);
    return out;
}

}  // namespace nuv::schedule::clock_test

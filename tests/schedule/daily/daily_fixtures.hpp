#pragma once
// Small builders for the suites of an open day: element and note rows as the editor hands them
// to the model, a day loaded with them, and readings of its rows.

#include "schedule/daily/daily_model.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::daily_test {

using editing::RowId;

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;

// A row of the element `id` of the table, lasting `length`, belonging to the channel ZN.
inline catalog::DailyRow element(std::string table, std::int64_t id, std::int64_t length = 3 * kMinute) {
    catalog::DailyRow row;
    row.table_element = std::move(table);
    row.channel = "ZN";
    row.id_element = id;
    row.title = "Elemento " + std::to_string(id);
    row.duration = length;
    row.marks.markout = length;
    return row;
}

inline catalog::DailyRow song(std::int64_t id, std::int64_t length = 3 * kMinute) { return element("ZN_songs", id, length); }

// A note row with its text, belonging to no channel.
inline catalog::DailyRow note(std::string text) {
    catalog::DailyRow row;
    row.table_element = "NOTE";
    row.title = text;
    row.note = std::move(text);
    return row;
}

// The day 5 March 2024 of the channel ZN starting at `initial_time`, loaded with the rows.
inline DailyPlaylist day_of(std::vector<catalog::DailyRow> rows, std::int64_t initial_time = 6 * kHour) {
    DailyPlaylist day = daily::new_day({2024, 3, 5}, "ZN", initial_time, 0, false);
    daily::replace_all_rows(day, std::move(rows));
    return day;
}

// A day of `count` songs, elements 1, 2, ... in that order.
inline DailyPlaylist day_of_songs(std::size_t count) {
    std::vector<catalog::DailyRow> rows;
    for (std::size_t i = 1; i <= count; ++i) rows.push_back(song(static_cast<std::int64_t>(i)));
    return day_of(std::move(rows));
}

inline std::vector<RowId> ids_of(const DailyPlaylist& day) {
    std::vector<RowId> ids;
    for (const catalog::DailyRow& row : day.rows.rows()) ids.push_back(row.row_id);
    return ids;
}

inline std::vector<std::string> titles_of(const DailyPlaylist& day) {
    std::vector<std::string> titles;
    for (const catalog::DailyRow& row : day.rows.rows()) titles.push_back(row.title);
    return titles;
}

}  // namespace nuv::schedule::daily_test

#pragma once
// The spots of a day's commercial breaks as the filler documents list them, one list per
// break: "h0930" for the break at 09:30, any other key for a list that a note asks for by
// name. The merge writes them into the day's rows; a list once placed is marked used and never
// placed twice.

#include "domain/date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::advupdate {

// Written unchanged as the spot row's SpotType; 1 to 3 are the jingles the filler adds.
enum class SpotKind : std::uint8_t { Commercial = 0, Opener = 1, Intermezzo = 2, Closure = 3 };

struct BreakSpot {
    std::string code;
    std::string title;  // the jingles carry "OPENER", "INTERMEZZO" or "CLOSURE"
    std::string certificate;
    std::string area;
    std::string file;
    std::string fileaudio;
    std::int64_t commercial_id = 0;  // 0 until the catalog's row is known
    std::int64_t source = 0;
    std::int64_t markin = 0;
    std::int64_t markout = 0;
    std::int64_t ignoremark = 0;  // bit 0: the mark out is ignored; bit 1: the mark in
    SpotKind kind = SpotKind::Commercial;

    friend bool operator==(const BreakSpot&, const BreakSpot&) = default;
};

struct BreakList {
    std::string key;
    std::vector<BreakSpot> spots;  // in playing order, jingles included
    domain::Date date;             // the day itself, or the next one for a night past midnight
    bool used = false;

    friend bool operator==(const BreakList&, const BreakList&) = default;
};

// The time of day (ms) of a key "hHHMM" (h0930 gives 09:30:00); none for a key that names a
// list.
std::optional<std::int64_t> break_key_time(std::string_view key);

// The lists of a broadcast day: with a positive day start (ms after midnight) the next calendar
// day's lists follow the day's own, and every timed list outside the broadcast day (the date's
// before the day start, the next day's from it on) is marked used; otherwise the day's lists
// alone.
std::vector<BreakList> append_next_day_spots(std::vector<BreakList> day, std::vector<BreakList> next_day,
                                             const domain::Date& date, std::int64_t day_start);

}  // namespace nuv::schedule::advupdate

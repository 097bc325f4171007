#pragma once
// What the clock editor, the template editor, the daily schedule and the generator look up
// beside the clocks themselves: the choice lists shown beside a clock, the clock each hour
// of a day came from, the elements of many clocks at once, and which kind of clock a save
// of element rows is for.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/sheet/sheet_lists.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::catalog {

// The lists a clock of a channel offers; each is empty when its table (or a column it needs)
// is missing.
struct ClockChoices {
    std::vector<IdText> automations;  // of the channel and the common channel, by name
    std::vector<IdText> rules;        // of the channel, by description
    std::vector<std::string> block_names;          // blocks opened in the channel's clocks
    std::vector<std::string> time_signals;         // categories of the time-signal clips
    std::vector<std::string> announce_categories;  // of the announces
    std::vector<std::string> announce_groups;

    friend bool operator==(const ClockChoices&, const ClockChoices&) = default;
};

// One row of a day's playlist: the hour it begins and the text that names its clock.
struct PlaylistRadioFile {
    std::int64_t clock_begin_hour = 0;
    std::string radio_fileaudio;

    friend bool operator==(const PlaylistRadioFile&, const PlaylistRadioFile&) = default;
};

// An element of one of several clocks read at once.
struct ClockElementOf {
    std::int64_t clock = 0;  // ID_Clock
    ClockElementRecord element;

    friend bool operator==(const ClockElementOf&, const ClockElementOf&) = default;
};

// Whose element rows a save writes: an ordinary clock's (clock_element, under clock_list) or
// a show's own clock (shows_clock_element, under shows).
enum class ClockKind : std::uint8_t { Clock, Show };

}  // namespace nuv::catalog

#pragma once
// The lengths a day keeps made those of the media that will really play: media rows whose
// marks are ignored take the length of their files, BREAK notes the length of their break's
// spots, CLOCKEVENTS notes that of the clock events at their time. Also the spots that the
// channel's commercials schedule document plans for a day, added to its break lists. Pure:
// files, lengths and clock events come through `SpotMedia`, which the engine answers.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/daily_row.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "schedule/advupdate/break_lists.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::config {
class SettingsDoc;
}

namespace nuv::schedule::advupdate {

// One clock event planned at a moment, as far as its length goes.
struct ClockEventItem {
    std::string text;         // "BREAK h0930" and the like for a break; anything else plays a file
    std::string second_text;  // read as the break's text when the text is empty
    std::string file_name;
    std::int64_t length = 0;  // ms
    std::int64_t mark_in = 0;
    std::int64_t mark_out = 0;

    friend bool operator==(const ClockEventItem&, const ClockEventItem&) = default;
};

// The media facts the lengths need: the engine's CommercialSource answers them (probing each
// file once) and the tests answer them from a table.
class SpotMedia {
public:
    virtual ~SpotMedia() = default;
    // The file's length in ms, none when it cannot be determined.
    virtual std::optional<std::int64_t> media_length(std::string_view file, std::int64_t source) = 0;
    virtual bool media_exists(std::string_view file, std::int64_t source) = 0;
    // The clock events planned at that moment. A failure is passed on rather than read as no
    // events, which would store a wrong length.
    virtual catalog::CatalogResult<std::vector<ClockEventItem>> clock_events(const domain::DateTime& moment) = 0;
};

struct BreakLengthContext {
    // The advertising areas whose spots count; a spot without an area counts as area "0".
    std::vector<std::string> areas;
    std::int64_t day_start = 0;  // ms after midnight; 0 or less: the broadcast day is the calendar day
    // The day's lists (the next day's after them when the day runs past midnight); without
    // them BREAK notes keep their lengths.
    std::optional<std::vector<BreakList>> lists;
    domain::Date date;
};

// Refreshes the Duration of rows of the catalog's media tables (under its `prefix`) whose
// marks are ignored or whose execution mode is 6, and the Duration and mark out of BREAK and
// CLOCKEVENTS notes; rows with the Errors flag stay as they are. True when a length changed;
// the clock events' failure ends the refresh with it.
catalog::CatalogResult<bool> refresh_lengths(std::span<catalog::DailyRow> rows, std::string_view prefix,
                                             const BreakLengthContext& context, SpotMedia& media);

// The length in ms of the break a "BREAK H..." or "BREAK L..." note names: the spots of its
// list in the accepted areas, from their marks or their files. 0 when the list is missing or
// already used, none of its commercials has a file, or no area is accepted; none when the note
// is not of those forms.
std::optional<std::int64_t> break_length(std::string_view note, std::int64_t reference_time,
                                         const BreakLengthContext& context, SpotMedia& media);

// Whether a row without the Errors flag is a BREAK or CLOCKEVENTS note, so that the lists are
// gathered only for days that need them.
bool has_break_notes(std::span<const catalog::DailyRow> rows);

// Adds to the lists the spots the commercials schedule document plans for the date: one per
// section valid on the date and its weekday and per break time of its "time" ("930 1800" are
// the lists h0930 and h1800). With a positive day start (ms after midnight) times before it
// are the next day's and go to that day's lists. Sections with unreadable dates are passed
// over.
void commercials_schedule_spots(const config::SettingsDoc& document, const domain::Date& date,
                                std::int64_t day_start, std::vector<BreakList>& lists);

}  // namespace nuv::schedule::advupdate

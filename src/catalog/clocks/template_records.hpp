#pragma once
// A weekly template as the catalog stores it: its head (a template row) and its week grid
// (template_week rows, each placing one clock_list row at a begin hour of a day of the week).
// The template editor, its export and the generator read templates in these records; the
// editor's model edits the same rows.

#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// One clock placed in the week grid. Times and lengths are milliseconds.
struct TemplateRow {
    std::uint64_t row_id = 0;  // the row's key in an open template; 0 as read
    std::int64_t id = 0;       // template_week.ID; 0 for a row not stored yet
    std::int64_t day_of_week = 0;  // 1 Monday ... 7 Sunday
    std::int64_t begin_hour = 0;   // from the start of the template's day; the editor allows up to 48:00:00
    std::int64_t id_clock = 0;
    std::string clock_name;
    std::string clock_note;
    std::int64_t clock_duration = 0;

    friend bool operator==(const TemplateRow&, const TemplateRow&) = default;
};

// One template row with its week grid (by day, begin hour, then ID).
struct TemplateRecord {
    std::int64_t id = 0;
    std::string channel;  // the acronym as stored; empty for the common channel
    std::string name;
    std::string note;
    std::vector<std::int64_t> rules;  // RulesList: positive ids, each once, in text order
    std::int64_t type = 0;  // 0: offered for the creation of daily playlists; 1: not
    std::optional<domain::DateTime> creation_date;
    std::optional<domain::DateTime> modify_date;
    std::vector<TemplateRow> week;

    friend bool operator==(const TemplateRecord&, const TemplateRecord&) = default;
};

// What a template row shows of its clock.
struct ClockSummary {
    std::int64_t id = 0;
    std::string name;
    std::string note;
    std::int64_t duration = 0;

    friend bool operator==(const ClockSummary&, const ClockSummary&) = default;
};

}  // namespace nuv::catalog

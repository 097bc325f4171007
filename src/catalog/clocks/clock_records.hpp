#pragma once
// A clock as the catalog stores it: its head (a clock_list row) and its element rows
// (clock_element, or shows_clock_element for a show's clock), with the catalog rows the
// elements name. The clock editor, the exports, the generator and the daily schedule all
// read clocks in these records.

#include "catalog/tables/row_map.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::catalog {

// One clock_list row. Times and lengths are milliseconds.
struct ClockRecord {
    std::int64_t id = 0;
    std::string channel;  // the acronym as stored; empty for the common channel
    std::string name;
    std::string replace_name;
    std::int64_t duration = 0;
    std::int64_t id_automation = 0;
    std::string note;
    std::vector<std::int64_t> rules;  // RulesList: positive ids, each once, in text order
    std::optional<domain::DateTime> creation_date;
    std::optional<domain::DateTime> modify_date;

    friend bool operator==(const ClockRecord&, const ClockRecord&) = default;
};

// One clock_element (or shows_clock_element) row: an element of a table (a song, a filter
// the generator fills, a block...), a note or a parametric entry.
struct ClockElementRecord {
    MarkFields marks;  // the 22 mark columns, as mark_fields reads them
    std::int64_t id = 0;
    std::string channel;
    RowTable table_element;  // the element's table as stored (prefix and table), or NOTE...
    std::int64_t id_element = 0;
    std::string title;
    std::string filename;
    std::string fileaudio;
    std::string radio_fileaudio;
    std::int64_t duration = 0;
    std::string category;
    std::string note;
    std::int64_t run_time = 0;
    std::int64_t position = 0;  // order within the clock
    bool adjustable = false;
    bool suspended = false;
    bool chain = false;
    bool modified_by_user = false;
    std::int64_t id_episode_schedule = 0;
    std::int64_t block_days = 0;
    std::int64_t block_type = 0;
    std::int64_t segment = 0;
    bool skip_if_without_announce = false;

    friend bool operator==(const ClockElementRecord&, const ClockElementRecord&) = default;
};

// The key of a referenced row: the element's table in ASCII lower case and the row's id.
using ElementRowKey = std::pair<std::string, std::int64_t>;

// A clock with its elements (in Position order, then ID) and every referenced row found.
struct ClockRead {
    ClockRecord head;
    std::vector<ClockElementRecord> elements;
    std::map<ElementRowKey, RowMap> rows;
};

// An element with the row it names, when that row is there (filter rows carry "category"
// and "groupname").
struct ClockElementRow {
    ClockElementRecord element;
    std::optional<RowMap> row;
};

// A clock with each element paired with its row: what the clock editor opens.
struct ClockFull {
    ClockRecord head;
    std::vector<ClockElementRow> elements;
};

}  // namespace nuv::catalog

#pragma once
// The spots of a day's commercial breaks written into its rows. ADVSPACE notes get the spots of
// their break as rows right after them; BREAK notes only take their list (its spots play
// elsewhere); with `insert_unassigned`, breaks no note claimed get a new ADVSPACE note at their
// time. Spot rows carry the note "ADVSPACE {key}", by which every merge first removes those of
// the one before: a day can be merged any number of times with the same result. Pure: the
// commercials are looked up beforehand and handed in.

#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "schedule/advupdate/break_lists.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::advupdate {

struct MergeContext {
    catalog::RowTable commercials_table;  // the catalog's commercials table, as the spot rows name it
    std::string not_found_label;    // put before code and title of a spot missing from the catalog
    std::map<std::int64_t, catalog::RowMap> commercials;  // the catalog rows of the lists' commercials
    std::int64_t day_start = 0;  // ms after midnight; 0 or less: the broadcast day is the calendar day
    domain::Date date;           // the day being merged
    bool insert_unassigned = false;
};

// A new key (Id_Id), unique within the day, for an inserted row.
using NewRowKey = std::function<std::string()>;

// Merges the lists into the day's rows (see above) and drops doubled jingles at the end;
// marks the lists taken as used. True when a row was removed, added or changed.
bool merge_commercials(std::vector<catalog::DailyRow>& rows, std::vector<BreakList>& lists,
                       const MergeContext& context, const NewRowKey& new_key);

// Writes the spots of the list with this key and date as rows after the note at `note`, keyed
// "{note key}001", "{note key}002"...; the note gets a key first when it has none. The number of
// rows inserted; 0 when no such list exists.
std::size_t insert_break_spots(std::vector<catalog::DailyRow>& rows, std::size_t note, std::string_view key,
                               const domain::Date& date, std::vector<BreakList>& lists, const MergeContext& context,
                               const NewRowKey& new_key);

}  // namespace nuv::schedule::advupdate

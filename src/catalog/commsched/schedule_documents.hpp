#pragma once
// The commercial schedule as the playout system reads it from the shared folder: the
// schedule list "CommercialsSchedule.xml" of a channel (one section per scheduling period),
// or, for channels that explode their days, one document per export group and day that
// lists, time by time, the commercials in the order they play.
//
// Pure functions: the engine reads the schedule from the catalog, joins the paths under the
// shared folder and writes or deletes the files.

#include "catalog/commsched/commercial_schedule.hpp"
#include "catalog/commsched/export_groups.hpp"
#include "config/settings_doc.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::commsched {

// One day document of one export group.
struct DayScheduleFile {
    // Relative to the shared folder: "Data", the group's folder, "ADVBanner", the year, the
    // file "YYYYMMDD.xml".
    std::vector<std::string> path;
    // None when nothing plays that day for the group: the file is to be removed, so that the
    // playout does not air an outdated day.
    std::optional<config::SettingsDoc> document;

    friend bool operator==(const DayScheduleFile&, const DayScheduleFile&) = default;
};

// The same day document as the text of its file.
struct DayScheduleText {
    std::vector<std::string> path;
    // None when nothing plays that day for the group: the file is to be removed. Otherwise
    // the text, or, where a value holds a control character that XML does not admit, the
    // refusal saving the document would give.
    std::optional<config::ConfigResult<std::string>> text;
};

// The schedule list of one channel: a section row0, row1... per record whose channel equals
// `channel` with ASCII case folded (the common channel's list takes the records without a
// channel), in the records' order.
config::SettingsDoc write_schedule_rows(std::span<const CommercialScheduleRecord> rows, std::string_view channel);

// The day documents of every group, group by group, from `first_day` to the latest end of a
// period, at most 20 days. A group takes the common channel's records and those of its
// channels; a record plays on a day inside both its dates whose weekday it marks. Where
// several commercials share a priority and a time they take turns at the first place, one
// place a day, and commercials of one category are kept apart where the others allow it.
// `fallback_folder` names the folder of a group without a name.
std::vector<DayScheduleFile> write_day_schedule(std::span<const ExportGroup> groups,
                                                std::span<const CommercialScheduleRecord> rows,
                                                std::string_view fallback_folder, domain::Date first_day);

// The documents of write_day_schedule, in its order, as the texts of their files, in the
// bytes their to_xml gives, laid out straight from the entries: a commercial's save writes
// a million keys here on the engine thread, which documents built key by key first would
// hold up. Each goes to `write` in turn, its text valid during the call only (the next
// document is written into its memory); a `write` that gives false ends the writing.
void write_day_schedule_text(std::span<const ExportGroup> groups, std::span<const CommercialScheduleRecord> rows,
                             std::string_view fallback_folder, domain::Date first_day,
                             const std::function<bool(const DayScheduleText&)>& write);

// Sets "cropl", "cropr", "cropb" and "cropt", each followed by `suffix`, to the record's crops,
// each only when it is not 0.
void write_crops(config::SettingsSection& section, const CommercialScheduleRecord& row, std::string_view suffix);

}  // namespace nuv::catalog::commsched

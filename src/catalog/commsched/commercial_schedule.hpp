#pragma once
// A day's commercial schedule as the catalog reads it: one record per scheduling period of
// a commercial, with the commercial's media fields, and the channels whose commercials were
// read; and the order in which the entries of a day's schedule document are written.

#include "catalog/commsched/export_groups.hpp"
#include "domain/date_time.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// One scheduling period of one commercial. Texts read from a missing or NULL column are
// empty, numbers 0.
struct CommercialScheduleRecord {
    std::string channel;  // the commercial's channel acronym, empty for the common channel
    std::string days;     // seven characters, Monday first: "1" for a playing day
    std::string times;    // the period's times, integers separated by spaces, trimmed
    std::string group_name;
    std::string title;
    std::string artist;  // the customer
    std::string code;
    std::string filename;
    std::string file_audio;
    std::string radio_file_audio;
    std::string source;
    std::string modify_date;  // "%d/%m/%Y %H:%M:%S", empty when not set
    std::string image;
    std::array<std::string, 5> copy_r;
    std::string audio_channel;
    std::string audio_profile;               // "0" reads as empty
    std::optional<std::string> source_path;  // the folder of the commercial's source
    std::int64_t sched_id = 0;
    std::int64_t commercial = 0;
    std::int64_t priority = 0;
    std::int64_t mark_in = 0;
    std::int64_t mark_out = 0;
    std::int64_t volume = 0;
    std::int64_t crop_l = 0;
    std::int64_t crop_r = 0;
    std::int64_t crop_b = 0;
    std::int64_t crop_t = 0;
    std::int64_t force_field = 0;
    std::int64_t ignore_mark = 0;
    std::optional<domain::DateTime> start;  // the first day of the period
    std::optional<domain::DateTime> end;    // its last day
    bool media_exist = false;

    friend bool operator==(const CommercialScheduleRecord&, const CommercialScheduleRecord&) = default;
};

// The commercials a channel may air from a day on: every scheduling period current on the
// day or starting later, with the channels whose commercials were read.
struct CommercialSchedule {
    std::vector<commsched::ExportGroup> groups;  // the channel's export group when it explodes days
    std::optional<std::vector<std::string>> channels;  // "" is the common channel; none: every channel
    bool explode = false;                              // the channel's Adv_ExplodeDays
    std::vector<CommercialScheduleRecord> records;     // by priority, then period

    friend bool operator==(const CommercialSchedule&, const CommercialSchedule&) = default;
};

// One occurrence of a record at one of its times on a day.
struct ScheduleEntry {
    // The channel's lower-case form is computed here, once, for the comparisons of a sort.
    ScheduleEntry(const CommercialScheduleRecord& record, std::int64_t position, std::int64_t time,
                  std::int64_t occurrence);

    const CommercialScheduleRecord* record;
    std::int64_t position;    // the record's place in the day's record list
    std::int64_t time;        // one number of the record's times
    std::int64_t occurrence;  // 1 for the first entry with this priority and time, 2 for the next...
    std::string channel_key;  // the record's channel in Unicode lower case
};

// By time, then channel (lower case), priority, occurrence and position.
bool schedule_entry_less(const ScheduleEntry& a, const ScheduleEntry& b);

}  // namespace nuv::catalog

#pragma once
// The records of one element (a song, clip, commercial, program, episode... of an element
// table) as its sheet reads and writes them: the element with what hangs from it, a new
// element's starting values, the save request and what a save reports back.

#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/locks.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/value.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// Taken, or held by someone (also by the caller's own lock name: a second sheet of this
// server on the same record sees its own server as the holder).
using db::LockAcquired;
using db::LockHeldBy;
using db::LockOutcome;

// Column values by ASCII lower-case column name.
using ColumnValues = std::map<std::string, domain::Value, std::less<>>;

// One timeline event of an element (a row of the events table). Times are milliseconds.
struct ElementEvent {
    std::string item;
    std::string param;
    std::int64_t type = 0;      // 5: an event class, named by item
    std::int64_t time_ref = 0;  // how start, end and duration relate, 0 to 4
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t duration = 0;
    std::int64_t enter = 0;
    std::int64_t exit = 0;
    std::int64_t show = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t segment = 0;  // 0: the whole element
    std::int64_t destination = 0;
    bool enable = false;
    bool loop = false;
    bool hide = false;

    friend bool operator==(const ElementEvent&, const ElementEvent&) = default;
};

// One scheduling period of a commercial (a row of commercials_scheduling).
struct SchedulePeriod {
    std::vector<std::int64_t> times;  // times of day as hours * 100 + minutes
    std::int64_t priority = 0;
    std::optional<domain::Date> date_start;  // none when stored empty or unreadable
    std::optional<domain::Date> date_end;
    std::array<bool, 7> days{};  // Monday first

    friend bool operator==(const SchedulePeriod&, const SchedulePeriod&) = default;
};

// One song of a song's packet of similar songs.
struct PacketSong {
    std::int64_t id = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::int64_t year = 0;
    std::string code;
    std::string channel;  // the channel of the packet's pair, empty for the common channel

    friend bool operator==(const PacketSong&, const PacketSong&) = default;
};

// One element for its sheet. A new element has its starting values and no lists.
struct ElementRecord {
    ColumnValues values;                      // every column of the row
    std::vector<std::string> artists;         // its further artists (songs) or protagonists (dcp)
    std::vector<ElementEvent> events;         // in ID order
    std::vector<ColumnValues> segments;       // programs and episodes: by Segment, then ID
    std::vector<SchedulePeriod> scheduling;   // commercials: by first day, then last day
    std::vector<PacketSong> packets;          // songs: each similar song once

    friend bool operator==(const ElementRecord&, const ElementRecord&) = default;
};

// What a new element's starting record is built for.
struct NewElementRequest {
    TableRef table;       // an element table
    std::string channel;  // an acronym, "CMN" or "ALL"
    std::string computer;  // the holder written on the last-code lock
    std::int64_t code_mode = 0;   // 0: one above the table's highest code; 1: numeric sequence; else base 36
    std::uint64_t code_chars = 0;  // the least width of a sequence code, padded with "0"
    domain::DateTime created;
    // A code the caller chose itself (an import numbering its files from one reading of the
    // highest code); none: the numbering above decides.
    std::optional<std::string> code;
};

// The refusal of a save whose code another element of the channel has.
inline constexpr std::string_view kCodeTakenMessage = "Codice già inserito";

// One column to write: a column name in any letter case and its value.
struct FieldValue {
    std::string name;
    domain::Value value;

    friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

// The save of one element with the lists that hang from it. A list that is absent leaves its
// rows alone; a present empty list removes them.
struct ElementSave {
    explicit ElementSave(TableRef table) : table(table) {}

    std::optional<std::int64_t> id;  // none for a new element
    TableRef table;                  // an element table
    std::vector<FieldValue> values;  // the changed columns
    std::string record_channel;      // the element's Channel: an acronym, empty for the common channel
    std::string updater;             // the computer's name, for the change stamps
    std::string user;                // the session's user, empty without one
    std::string channel;             // the session's channel: an acronym, "CMN" or "ALL"
    std::optional<std::vector<std::string>> artists;
    std::optional<std::string> marker_command;  // the command of the change notices; none sends none
    std::optional<std::vector<ElementEvent>> events;
    std::optional<std::vector<ColumnValues>> segments;  // in segment order
    std::optional<std::vector<SchedulePeriod>> periods;
    std::optional<std::vector<std::int64_t>> packets;  // the ids of the similar songs
    // The code was found free among the rows up to this ID (import::CodeChecker, on a
    // worker): the save looks for it only in the rows above. None: in every row.
    std::optional<std::int64_t> code_free_up_to;
    domain::DateTime now;
};

// Bits of an integer mask column (the months, the weekly hours, the ignored marks) switched
// on and off in every element of a change of many; the other bits keep each element's
// value. Bit 31 is always switched off, as the desktop program keeps the masks positive.
struct BitFieldChange {
    std::string column;
    std::int64_t set = 0;
    std::uint32_t clear = 0;

    friend bool operator==(const BitFieldChange&, const BitFieldChange&) = default;
};

// One change written onto many elements of a table at once.
struct ElementsEdit {
    explicit ElementsEdit(TableRef table) : table(table) {}

    TableRef table;                  // an element table
    std::vector<std::int64_t> ids;   // in the caller's order; none is refused
    std::vector<FieldValue> values;  // columns set on every element
    std::vector<BitFieldChange> bit_changes;
    std::vector<std::int64_t> props_add;  // property codes added to each element's Props
    std::vector<std::int64_t> props_remove;
    std::string updater;  // the computer's name, for the change stamps
    std::string user;     // the session's user, empty without one
    // The new artists of every element: none leaves them alone, an empty list removes them.
    std::optional<std::vector<std::string>> artists;
    std::optional<std::string> marker_command;  // the command of the change notices; none sends none
    domain::DateTime now;
};

// Media files that a save took out of the catalog, for the recycle bin. Names as stored.
struct RemovedFiles {
    std::string title;
    std::string source;
    std::string filename;
    std::string fileaudio;
    std::string radio_fileaudio;
    std::string id_universal;

    friend bool operator==(const RemovedFiles&, const RemovedFiles&) = default;
};

// What a write of catalog records reports back.
struct EditOutcome {
    std::string table;  // the table's SQL name, unquoted
    std::vector<LogEntry> log;
    std::vector<RemovedFiles> freed_files;
    std::vector<std::string> kept_packets;  // "{title} ({channel})" of similar-song pairs of other channels
    std::int64_t id = 0;
    std::uint64_t notices = 0;  // rows written for the desktop program's marker updater

    friend bool operator==(const EditOutcome&, const EditOutcome&) = default;
};

}  // namespace nuv::catalog

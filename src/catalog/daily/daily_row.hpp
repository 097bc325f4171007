#pragma once
// One row of a channel's day (a song, a clip, a commercial, a note...) as the catalog reads and
// saves it in the day's table and as the day's editor, the generator, the playout formats and
// the advertising merge keep it: one record, so that nothing is copied field by field between
// the layers. Most fields are columns of the day's table, named after them (ID is `id`, Id_Id
// `key`, ChannelDB `channel`); `row_id`, `element` and the `late` mark of the start-time
// computation belong to an open day and are never stored.

#include "catalog/tables/row_map.hpp"
#include "catalog/tables/row_table.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog {

// Times and lengths are milliseconds; texts own their bytes.
struct DailyRow {
    std::string key;  // the row's key within the day (Id_Id)
    RowTable table_element;  // Table_Element, read once
    std::string channel;  // empty for notes
    std::string title;    // the note text for notes
    std::string category;
    std::string note;
    std::string filename;
    std::string fileaudio;
    std::string radiofileaudio;
    std::string certificate;
    std::uint64_t row_id = 0;  // given by the open day, the key of every edit; 0 until then
    std::int64_t id = 0;       // the stored row's ID; 0 before it is stored
    std::int64_t id_element = 0;
    std::int64_t duration = 0;
    catalog::MarkFields marks;
    std::int64_t segment = 0;
    std::int64_t id_shows = 0;
    std::int64_t id_episode = 0;
    std::int64_t episodes_number = 0;
    std::int64_t block_days = 0;
    std::int64_t block_type = 0;
    std::int64_t clock_begin_hour = 0;  // base of the row's relative note times
    std::int64_t spot_type = 0;
    std::int64_t id_filter = 0;
    std::int64_t check_bit = 0;  // bit 0: ignore the row's validity hours and months
    std::int64_t id_clock_element = 0;
    std::int64_t id_source_playlist_element = 0;
    // Results of the start-time computation.
    std::int64_t position = 0;
    std::int64_t run_time = 0;
    std::int64_t run_time_end = 0;
    std::int64_t on_air_mark_in = 0;
    std::int64_t on_air_mark_out = 0;
    std::int64_t on_air_duration = 0;
    // The element's catalog row, shared and never changed in place: the rows of a day that
    // play one element, and the 31 undo snapshots of an open day, hold one copy of it. A
    // fresher row is a new map.
    std::shared_ptr<const RowMap> element;
    std::optional<domain::Date> block_date;
    std::optional<domain::Date> break_date;
    bool adjustable = false;
    bool suspended = false;
    bool chain = false;
    bool errors = false;  // a slot generation left unfilled: it takes no time
    bool modified_by_user = false;  // refreshes keep the row's marks and mode
    bool ignored_unimportant_rules = false;
    bool late = false;

    // Field by field, the element row by identity: copies of a row share its element map.
    friend bool operator==(const DailyRow&, const DailyRow&) = default;
};

// The text a note row shows and the playout reads: its Note, or its Title when the Note is empty.
inline std::string_view note_or_title(const DailyRow& row) {
    return row.note.empty() ? std::string_view(row.title) : std::string_view(row.note);
}

}  // namespace nuv::catalog

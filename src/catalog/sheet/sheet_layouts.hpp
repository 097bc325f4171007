#pragma once
// The fixed layout of each element table's sheet: its fields in order, on their tabs, with
// their captions, kinds and flags, adapted to the channel's kind (audio only, video, or
// video with a radio audio file) and to the fields a station requires; and the sheet's side
// parts. Pure: it reads nothing but its arguments.

#include "catalog/sheet/fields.hpp"
#include "catalog/sheet/sheet_tables.hpp"
#include "catalog/tables/table_ref.hpp"
#include "config/channel_kind.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::sheet {

struct SheetLayout {
    std::vector<Field> fields;
    // Italian names of the parts of the desktop program's sheet that this one does not edit,
    // told to the user when the sheet opens.
    std::vector<std::string> not_edited_here;
    std::optional<ArtistList> artists;
    std::optional<std::string> segments_table;
    bool can_insert = false;  // new elements may be created from a sheet
    bool events = false;      // the events tab: every table has it
    bool commercial_scheduling = false;
    bool packets = false;

    friend bool operator==(const SheetLayout&, const SheetLayout&) = default;
};

// The layout of a table that has a sheet; none for the others.
// `required` holds lower-case column names; of them only category, artist, album, label,
// composer, groupname, copyr1 to copyr10 and string1 to string20 can be made required. Code
// and Title always are. The automation table has its own short layout, with no required
// names applied.
std::optional<SheetLayout> sheet_layout(TableRef table, config::ChannelKind kind,
                                        std::span<const std::string> required);

// The fields of one segment of a program or episode, all on the data tab.
std::vector<Field> segment_fields(config::ChannelKind kind);

// The fields of a layout split by what the table can hold: a field is present when the table
// has every column it writes (an hours field ValidHoursWeekly1 to ValidHoursWeekly7, any
// other field the column of its name), names compared without ASCII case; absent otherwise.
// Both keep the layout's order.
struct FieldsOfTable {
    std::vector<Field> present;
    std::vector<Field> absent;
};
FieldsOfTable fields_of_table(std::vector<Field> fields, std::span<const std::string> columns);

}  // namespace nuv::catalog::sheet

#pragma once
// How a channel copy keeps references between copied rows. Every copied row gets a new ID;
// the job copies its tables one after the other and keeps one IdMap throughout, so that a
// song copied after the properties names the properties' copies, a clock element the copy
// of the song it plays, an event the copy of its element. A reference to a table that the
// job did not copy (or has not copied yet) keeps its old ID: it still names the source
// channel's row.
//
// Everything here is pure: the map is read here and written only by IdMap::record.

#include "catalog/elements/element_records.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::catalog::chcopy {

// Old ID → new ID per table; a table key is the table's SQL name in ASCII lower case
// (id_map_key). Keys are lowered on every call, so a table_element text in any case finds
// the IDs recorded under its lower-case form.
class IdMap {
public:
    // Nothing is recorded unless both IDs are above 0; a second record of an old ID replaces
    // the first.
    void record(std::string_view table_key, std::int64_t old_id, std::int64_t new_id);
    // The new ID of a recorded row; the ID itself otherwise, and for 0 or below.
    std::int64_t map_id(std::string_view table_key, std::int64_t id) const;

    bool empty() const { return tables_.empty(); }
    friend bool operator==(const IdMap&, const IdMap&) = default;

private:
    std::map<std::string, std::unordered_map<std::int64_t, std::int64_t>, std::less<>> tables_;
};

// The value of a column of one row by name (ASCII case folded); Null for a column the row's
// table does not have.
using ColumnGetter = std::function<domain::Value(std::string_view)>;

// The table key of a catalog table: "{prefix}_{table}" in ASCII lower case ("zn_songs").
std::string id_map_key(std::string_view prefix, std::string_view table);

// The signed decimal number at the start of the trimmed text (one leading sign, then
// digits up to the first other character); 0 when there is none or it does not fit in
// 64 bits. " 42 " → 42, "-7x" → -7, "12,5" → 12, "x1" → 0, "--1" → 0.
std::int64_t leading_integer(std::string_view text);

// An integer-readable value as an Int through the map; any other value unchanged.
domain::Value map_id_value(const IdMap& map, std::string_view table_key, const domain::Value& value);

// A comma-separated list of IDs through the map, every piece by its leading integer
// ("3, x" → "10,0" with 3 mapped to 10); an empty text (and Null) gives an empty Text.
domain::Value map_id_list(const IdMap& map, std::string_view table_key, const domain::Value& value);

// A value of a copied main row, by its column name in lower case: the channel becomes the
// target, property and rule lists and automation IDs go through the map.
domain::Value map_main_value(std::string_view prefix, std::string_view column, const domain::Value& value,
                             std::string_view target_channel, const IdMap& map);

// A value of a copied detail row, by the detail table's name and the column name in lower
// case; `row` reads the untranslated row (the table an ID refers to may be named in it).
domain::Value map_detail_value(std::string_view prefix, std::string_view detail_table, std::string_view column,
                               const domain::Value& value, const ColumnGetter& row, std::string_view target_channel,
                               const IdMap& map);

// A value of a copied events row: the element ID through the table its row names, and the
// automation ID inside the parameter of an automation item.
domain::Value map_event_value(std::string_view prefix, std::string_view column, const domain::Value& value,
                              const ColumnGetter& row, const IdMap& map);

// A property group: the GroupType of the properties that belong to a kind of media, and its
// label.
struct PropertyGroup {
    std::int64_t group_type = 0;
    std::string label;

    friend bool operator==(const PropertyGroup&, const PropertyGroup&) = default;
};

// The property groups that a copy of the tables takes along: songs' (0) when the names hold
// songs, then the one of clips, commercials and digital cinema (1).
std::vector<PropertyGroup> table_group_label(const std::vector<std::string>& tables);

// The timeline event of an events row; missing or unreadable numbers are 0, flags false.
ElementEvent event_from_row(const ColumnGetter& row);

}  // namespace nuv::catalog::chcopy

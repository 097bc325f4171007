/*
 * Rewrites the values of copied rows so that their references name the new rows. The map functions
 * choose a table key from the column, the detail table or another column of the same row, and then
 * look the ID up in the IdMap. An ID that was not recorded passes through unchanged, so a table's
 * new IDs must be recorded before the rows that refer to them are translated. The last two
 * functions label property groups and read an events row into an ElementEvent.
 */
#include "catalog/chcopy/remap.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace nuv::catalog::chcopy {

using domain::Value;

void IdMap::record(std::string_view table_key, std::int64_t old_id, std::int64_t new_id) {
    if (old_id <= 0 || new_id <= 0) return;
    // The table's entry is created with its first ID, so empty() stays true while only refused
    // pairs have come in.
    tables_[domain::ascii_lower(table_key)][old_id] = new_id;
}

std::int64_t IdMap::map_id(std::string_view table_key, std::int64_t id) const {
    if (id <= 0) return id;
    const auto table = tables_.find(domain::ascii_lower(table_key));
    if (table == tables_.end()) return id;
    const auto found = table->second.find(id);
    return found == table->second.end() ? id : found->second;
}

std::string id_map_key(std::string_view prefix, std::string_view table) {
    // Recording and lookup must build the key the same way, or the lookup misses and the old ID
    // stays without an error.
    return domain::ascii_lower(fmt::format("{}_{}", prefix, table));
}

std::int64_t leading_integer(std::string_view text) {
    const std::string_view trimmed = domain::trim_white_space(text);
    std::size_t end = 0;
    if (end < trimmed.size() && (trimmed[end] == '+' || trimmed[end] == '-')) ++end;
    while (end < trimmed.size() && trimmed[end] >= '0' && trimmed[end] <= '9') ++end;
    // The slice holds at most one sign and the digits after it, since the exact parse takes no
    // trailing text. For "--1" the slice is "-", which does not parse and gives 0.
    return domain::parse_i64_exact(trimmed.substr(0, end)).value_or(0);
}

Value map_id_value(const IdMap& map, std::string_view table_key, const Value& value) {
    const std::optional<std::int64_t> id = value.as_i64();
    // A readable ID comes back as an integer value even when the map does not hold it; Null and
    // other unreadable values keep their form.
    return id ? Value::integer(map.map_id(table_key, *id)) : value;
}

Value map_id_list(const IdMap& map, std::string_view table_key, const Value& value) {
    const std::string text = value.to_text();
    if (text.empty()) return Value::text("");
    std::vector<std::string> pieces;
    // Each piece is written anew from its number, so spaces disappear: with 3 mapped to 10, "4, 3"
    // becomes "4,10".
    for (std::string_view piece : domain::split_all(text, ','))
        pieces.push_back(std::to_string(map.map_id(table_key, leading_integer(piece))));
    return Value::text(domain::join_all(pieces, ","));
}

Value map_main_value(std::string_view prefix, std::string_view column, const Value& value,
                     std::string_view target_channel, const IdMap& map) {
    if (column == "channel") return Value::text(std::string(target_channel));
    // An empty value stays empty; only a filled one is replaced by the target channel.
    if (column == "channeldb")
        return value.to_text().empty() ? value : Value::text(std::string(target_channel));
    if (column == "props") return map_id_list(map, id_map_key(prefix, "properties"), value);
    if (column == "ruleslist") return map_id_list(map, id_map_key(prefix, "rules"), value);
    if (column == "idautomation" || column == "id_automationdefault")
        return map_id_value(map, id_map_key(prefix, "automation"), value);
    return value;
}

namespace {

// Detail columns that hold the ID of a row of one table, whatever detail table they are in.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kIdColumns = {{
    {"idsong", "songs"},
    {"idrules", "rules"},
    {"idfilter", "filters"},
    {"id_clock", "clock_list"},
    {"id_template", "template"},
    {"idcommercial", "commercials"},
    {"idcomposition", "compositions"},
    {"id_automationdefault", "automation"},
}};

}  // namespace

// Columns whose name alone tells the table are settled first, through kIdColumns; the remaining
// ones depend on the detail table. The links to the parent row, such as "idsong" or "id_clock", go
// through the same map, so the main row's new ID must be recorded before its details are
// translated, or they stay attached to the source row.
Value map_detail_value(std::string_view prefix, std::string_view detail_table, std::string_view column,
                       const Value& value, const ColumnGetter& row, std::string_view target_channel,
                       const IdMap& map) {
    const auto id_column = std::find_if(kIdColumns.begin(), kIdColumns.end(),
                                        [&](const auto& entry) { return entry.first == column; });
    if (id_column != kIdColumns.end()) return map_id_value(map, id_map_key(prefix, id_column->second), value);

    const std::string detail = domain::ascii_lower(detail_table);
    if (column == "channel") {
        // Only these two detail tables have their channel replaced; in others the value is kept.
        if (detail == "clock_element" || detail == "template_week") return Value::text(std::string(target_channel));
        return value;
    }
    if (column == "id_parent" && detail == "manual_playlist_detail")
        return map_id_value(map, id_map_key(prefix, "manual_playlist"), value);
    if (column == "id_element") {
        if (detail == "programs_segment") return map_id_value(map, id_map_key(prefix, "programs"), value);
        // The row names the table of its element, and that text is used as the key without adding
        // the prefix. It must therefore hold the full name, such as "zn_songs", for a recorded ID
        // to be found.
        if (detail == "clock_element" || detail == "compositions_detail" || detail == "manual_playlist_detail")
            return map_id_value(map, row("table_element").to_text(), value);
        return value;
    }
    if (column == "valuefrom" && detail == "filters_detail") {
        // What the value means depends on the row's "element": for "filter" it is a filter's ID,
        // for "props" a property's. For other elements it is a plain value that must not be
        // mapped, even if it looks like a recorded ID.
        const std::string element = row("element").to_text();
        if (domain::equals_ascii_ci(element, "filter")) return map_id_value(map, id_map_key(prefix, "filters"), value);
        if (domain::equals_ascii_ci(element, "props"))
            return map_id_value(map, id_map_key(prefix, "properties"), value);
    }
    return value;
}

Value map_event_value(std::string_view prefix, std::string_view column, const Value& value, const ColumnGetter& row,
                      const IdMap& map) {
    if (column == "id_element") return map_id_value(map, row("table_element").to_text(), value);
    if (column != "param") return value;
    const std::string item = row("item").to_text();
    // These names are compared exactly, letter case included; parameters of other items are left
    // alone.
    if (item != "AUTOMATION EXECUTE" && item != "AUTOMATION ABORT") return value;

    std::string param = value.to_text();
    constexpr std::string_view kOpen = "<ID>", kClose = "</ID>";
    const std::size_t open = param.find(kOpen);
    const std::size_t close = param.find(kClose);
    // The last test keeps the length below from wrapping around, as it is unsigned. In "</ID><ID>"
    // close is 0 and open is 5, so 0 < 9 returns the value untouched.
    if (open == std::string::npos || close == std::string::npos || close < open + kOpen.size()) return value;
    // For "<ID>12</ID>" open is 0 and close is 6, so two characters are read from position 4:
    // "12".
    const std::int64_t old_id = leading_integer(std::string_view(param).substr(open + kOpen.size(),
                                                                               close - open - kOpen.size()));
    const std::int64_t new_id = map.map_id(id_map_key(prefix, "automation"), old_id);
    if (new_id == old_id) return value;
    // The tags are part of the searched text, so the same digits elsewhere in the parameter are
    // not changed.
    domain::replace_all(param, fmt::format("<ID>{}</ID>", old_id), fmt::format("<ID>{}</ID>", new_id));
    return Value::text(std::move(param));
}

std::vector<PropertyGroup> table_group_label(const std::vector<std::string>& tables) {
    const auto holds = [&](std::string_view name) {
        return std::any_of(tables.begin(), tables.end(),
                           [&](const std::string& table) { return domain::equals_ascii_ci(table, name); });
    };
    std::vector<PropertyGroup> groups;
    if (holds("songs")) groups.push_back({0, "per le canzoni"});
    // One group serves all three tables, so it is added once however many of them are listed. The
    // names are compared without a prefix.
    if (holds("clips") || holds("commercials") || holds("dcp")) groups.push_back({1, "per clip, pubblicità e cinema"});
    return groups;
}

ElementEvent event_from_row(const ColumnGetter& row) {
    // A column that the table lacks reads as Null and so ends as 0, which lets rows without some
    // of these columns still give an event.
    const auto number = [&](std::string_view column) { return row(column).as_i64().value_or(0); };
    // Any non-zero number sets the flag, so -1 counts as true just as 1 does.
    const auto flag = [&](std::string_view column) { return number(column) != 0; };
    ElementEvent event;
    event.item = row("item").to_text();
    event.param = row("param").to_text();
    event.type = number("eventtype");
    event.time_ref = number("timeref");
    event.start = number("timestart");
    event.end = number("timeend");
    event.duration = number("duration");
    event.enter = number("timeenter");
    event.exit = number("timeexit");
    event.show = number("timeshow");
    event.x = number("posx");
    event.y = number("posy");
    event.segment = number("segment");
    event.destination = number("destination");
    event.enable = flag("enable");
    event.loop = flag("eventloop");
    event.hide = flag("hide");
    return event;
}

}  // namespace nuv::catalog::chcopy

#pragma once
// The elements a filter condition may test (the filter element table), the tables a filter
// of a channel may select from, and the property group offered on a table.

#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::filters {

// How a condition on an element reads its values and becomes SQL.
enum class ElementKind : std::uint8_t {
    List,        // values of a text column
    Range,       // two numbers between min and max
    YesNo,       // a 0 or 1 column
    Properties,  // the comma-separated property ids of the PROPS column
    Filter,      // another filter
};

struct ElementDef {
    std::string code;  // lower case; the column is its upper case
    std::string caption;
    ElementKind kind = ElementKind::List;
    std::int64_t min = 0;  // the bounds of a range; 0 for the other kinds
    std::int64_t max = 0;
};

// The filter element table, in its fixed order.
const std::vector<ElementDef>& filter_field_column();

// The entry whose code equals the trimmed text without regard to ASCII case; none else.
const ElementDef* find_element(std::string_view element);

// The (table name, display name) pairs a filter may select from: radio channels (and no
// channel) songs first, channels of kind 2 no songs, of kind 3 the dcp first.
std::vector<std::pair<TableRef, std::string>> filter_tables(bool channel_known, std::int64_t channel_kind);

// The GroupType of the properties offered as choices of a condition on the table (ASCII
// case folded): 0 for songs and programs, 1 for clips, none for the other tables.
std::optional<std::int64_t> choice_group_type(std::string_view table);

}  // namespace nuv::catalog::filters

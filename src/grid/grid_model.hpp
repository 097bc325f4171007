#pragma once
// The table behind every grid of the web interface: a schema of typed columns and rows of
// cells. The engine's grid builders and the catalog produce one GridData per open grid; the
// queries, views and CSV export of the grid component work on it by row position.

#include "domain/length.hpp"
#include "domain/value.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::grid {

using domain::Value;

// The wire words of the grid's enumerations, each beside its enumerator in one list.
#define NUV_GRID_ENUMERATOR(enumerator, word) enumerator,
#define NUV_GRID_WORD(enumerator, word) std::string_view{word},

// How a cell is shown and edited; the wire words travel in the protocol's column records
// and in the in-memory catalog file.
#define NUV_GRID_COLUMN_KINDS(X)                                                                   \
    X(Normal, "normal") X(Time, "time") X(Date, "date") X(CheckBox, "check_box")                 \
    X(ComboBox, "combo_box") X(Image, "image") X(Nested, "nested") X(Filler, "filler")
enum class ColumnKind : std::uint8_t { NUV_GRID_COLUMN_KINDS(NUV_GRID_ENUMERATOR) };
inline constexpr std::array kColumnKindWords{NUV_GRID_COLUMN_KINDS(NUV_GRID_WORD)};

#define NUV_GRID_DATA_TYPES(X) \
    X(Text, "text") X(Integer, "integer") X(Decimal, "decimal") X(Bool, "bool") X(DateTime, "date_time")
enum class DataType : std::uint8_t { NUV_GRID_DATA_TYPES(NUV_GRID_ENUMERATOR) };
inline constexpr std::array kDataTypeWords{NUV_GRID_DATA_TYPES(NUV_GRID_WORD)};

#define NUV_GRID_ALIGNS(X) X(Left, "left") X(Center, "center") X(Right, "right")
enum class Align : std::uint8_t { NUV_GRID_ALIGNS(NUV_GRID_ENUMERATOR) };
inline constexpr std::array kAlignWords{NUV_GRID_ALIGNS(NUV_GRID_WORD)};

#undef NUV_GRID_COLUMN_KINDS
#undef NUV_GRID_DATA_TYPES
#undef NUV_GRID_ALIGNS
#undef NUV_GRID_ENUMERATOR
#undef NUV_GRID_WORD

// One allowed value of a combo-box column, or the picture of a value in an image column.
struct ValueItem {
    Value code;
    std::string description;
    std::optional<std::string> image;

    friend bool operator==(const ValueItem&, const ValueItem&) = default;
};

struct Column {
    std::string name;  // looked up ignoring ASCII case
    std::string caption;
    ColumnKind kind = ColumnKind::Normal;
    DataType data_type = DataType::Text;
    std::uint32_t width = 100;
    bool visible = true;
    bool in_layout = true;
    Align align = Align::Left;
    std::optional<domain::LengthStyle> length;
    std::optional<std::string> date_format;  // strftime pattern of a date column
    std::vector<ValueItem> items;
    bool editable = false;
    bool sortable = true;

    Column() = default;
    // The defaults above, with a check box for a bool column.
    Column(std::string name, std::string caption, DataType data_type);

    // A combo box offering exactly these items.
    Column with_items(std::vector<ValueItem> items) const&;
    Column with_items(std::vector<ValueItem> items) &&;
    // A date column written "%d/%m/%Y".
    Column as_date() const&;
    Column as_date() &&;

    friend bool operator==(const Column&, const Column&) = default;
};

// The name of the id column when a builder names none.
std::string default_id_column();

struct Schema {
    std::vector<Column> columns;
    std::string id = default_id_column();

    static Schema with_columns(std::vector<Column> columns);

    friend bool operator==(const Schema&, const Schema&) = default;
};

// One cell per schema column, in column order.
struct Row {
    std::vector<Value> cells;

    friend bool operator==(const Row&, const Row&) = default;
};

struct GridData {
    Schema schema;
    std::vector<Row> rows;

    // The first column whose name equals `name` ignoring ASCII case.
    std::optional<std::size_t> column_index(std::string_view name) const;
    // The id cell of the row at `row`: none past the last row, without an id column, or when
    // the row is too short to have one.
    const Value* cell_by_name(std::size_t row) const;
    // The first row whose id cell compares equal to `value`.
    std::optional<std::size_t> find_row_by_value(const Value& value) const;

    friend bool operator==(const GridData&, const GridData&) = default;
};

// The first column of `columns` named `name` ignoring ASCII case.
std::optional<std::size_t> find_column(const std::vector<Column>& columns, std::string_view name);

// The text a user sees in the cell, by the column's kind.
std::string cell_display_text(const Column& column, const Value& cell);

}  // namespace nuv::grid

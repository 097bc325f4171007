#pragma once
// What the grid commands answer: the grid opened with its columns and first view, the
// result of a query, a window of rows, and the outcome of deleting rows. The grid's own
// column, value item and view records are written as they are.

#include "domain/length.hpp"
#include "domain/value.hpp"
#include "grid/grid_model.hpp"
#include "grid/view.hpp"
#include "protocol/requests/grid_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

template <>
struct ChoiceInfo<grid::ColumnKind> {
    static constexpr std::array names = grid::kColumnKindWords;
};

template <>
struct ChoiceInfo<grid::DataType> {
    static constexpr std::array names = grid::kDataTypeWords;
};

template <>
struct ChoiceInfo<grid::Align> {
    static constexpr std::array names = grid::kAlignWords;
};

template <>
struct ChoiceInfo<domain::LengthFormat> {
    static constexpr std::array<std::string_view, 3> names = {"millisecond", "frame_pal", "frame_ntsc"};
};

template <>
struct RecordInfo<domain::LengthStyle> {
    using S = domain::LengthStyle;
    static constexpr auto descriptor = describe_record("LengthStyle",
        member("format", &S::format),
        member("delete_zero", &S::delete_zero),
        member("keep_zero_minute", &S::keep_zero_minute),
        member("without_ms", &S::without_ms),
        member("two_decimals", &S::two_decimals));
};

template <>
struct RecordInfo<grid::ValueItem> {
    using I = grid::ValueItem;
    static constexpr auto descriptor = describe_record("ValueItem",
        member("code", &I::code),
        member("description", &I::description),
        omitted_when_absent("image", &I::image));
};

template <>
struct RecordInfo<grid::Column> {
    using C = grid::Column;
    static constexpr auto descriptor = describe_record("Column",
        member("name", &C::name),
        member("caption", &C::caption),
        member("kind", &C::kind),
        member("data_type", &C::data_type),
        member("width", &C::width),
        member("visible", &C::visible),
        member("in_layout", &C::in_layout),
        member("align", &C::align),
        omitted_when_absent("length", &C::length),
        omitted_when_absent("date_format", &C::date_format),
        omitted_when_empty("items", &C::items),
        member("editable", &C::editable),
        member("sortable", &C::sortable));
};

// A grid the engine opened for the session.
struct GridOpened {
    std::uint64_t grid = 0;  // named by every later grid command
    std::string table;
    std::vector<grid::Column> columns;
    std::string id;    // the column of the rows' ids
    grid::View view;   // the layout to show first
    std::vector<std::string> views;  // the user's saved views of the table
    std::uint64_t total = 0;
    bool advertising = false;  // commercial lists may be imported into this grid
};

template <>
struct RecordInfo<GridOpened> {
    static constexpr auto descriptor = describe_record("GridOpened",
        member("grid", &GridOpened::grid),
        member("table", &GridOpened::table),
        member("columns", &GridOpened::columns),
        member("id", &GridOpened::id),
        member("view", &GridOpened::view),
        member("views", &GridOpened::views),
        member("total", &GridOpened::total),
        member("advertising", &GridOpened::advertising));
};

// Where things are after a query changed a grid's filter, sort or search.
struct Queried {
    std::uint64_t total = 0;    // rows before filtering
    std::uint64_t count = 0;    // rows of the result, which positions refer to
    std::uint64_t outside = 0;  // rows of the result shown only because their ids were kept
    std::optional<std::uint64_t> seek;  // the row the seek text found
    std::vector<std::uint64_t> selected;  // positions of the rows listed as selected
};

template <>
struct RecordInfo<Queried> {
    static constexpr auto descriptor = describe_record("Queried",
        member("total", &Queried::total),
        member("count", &Queried::count),
        member("outside", &Queried::outside),
        omitted_when_absent("seek", &Queried::seek),
        member("selected", &Queried::selected));
};

// One row of a grid.
struct RowOut {
    domain::Value id;
    std::vector<domain::Value> cells;  // in the grid's column order
    std::vector<std::string> text;     // the display text of each cell
    bool outside = false;              // shown only because its id was kept
    std::optional<std::string> back;   // colours, applied by the client unchanged
    std::optional<std::string> fore;
};

template <>
struct RecordInfo<RowOut> {
    static constexpr auto descriptor = describe_record("RowOut",
        member("id", &RowOut::id),
        member("cells", &RowOut::cells),
        member("text", &RowOut::text),
        only_when_true("outside", &RowOut::outside),
        omitted_when_absent("back", &RowOut::back),
        omitted_when_absent("fore", &RowOut::fore));
};

// A window of a grid's current result.
struct Rows {
    std::uint64_t offset = 0;
    std::vector<RowOut> rows;
};

template <>
struct RecordInfo<Rows> {
    static constexpr auto descriptor = describe_record("Rows",
        member("offset", &Rows::offset),
        member("rows", &Rows::rows));
};

// A selected row that was kept, and why.
struct NotDeleted {
    domain::Value id;
    std::string text;  // what names the row for the user
    std::string reason;
};

template <>
struct RecordInfo<NotDeleted> {
    static constexpr auto descriptor = describe_record("NotDeleted",
        member("id", &NotDeleted::id),
        member("text", &NotDeleted::text),
        member("reason", &NotDeleted::reason));
};

struct Deleted {
    std::vector<domain::Value> deleted;  // the ids of the rows deleted
    std::vector<NotDeleted> not_deleted;
    std::vector<std::string> notes;
};

template <>
struct RecordInfo<Deleted> {
    static constexpr auto descriptor = describe_record("Deleted",
        member("deleted", &Deleted::deleted),
        member("not_deleted", &Deleted::not_deleted),
        omitted_when_empty("notes", &Deleted::notes));
};

}  // namespace nuv::protocol

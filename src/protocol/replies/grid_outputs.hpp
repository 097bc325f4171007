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

NUV_CHOICE_WORDS(domain::LengthFormat,
    {domain::LengthFormat::Millisecond, "millisecond"},
    {domain::LengthFormat::FramePal, "frame_pal"},
    {domain::LengthFormat::FrameNtsc, "frame_ntsc"})

NUV_DESCRIBE_RECORD(domain::LengthStyle,
    member("format", &Record::format),
    member("delete_zero", &Record::delete_zero),
    member("keep_zero_minute", &Record::keep_zero_minute),
    member("without_ms", &Record::without_ms),
    member("two_decimals", &Record::two_decimals))

NUV_DESCRIBE_RECORD(grid::ValueItem,
    member("code", &Record::code),
    member("description", &Record::description),
    omitted_when_absent("image", &Record::image))

NUV_DESCRIBE_RECORD(grid::Column,
    member("name", &Record::name),
    member("caption", &Record::caption),
    member("kind", &Record::kind),
    member("data_type", &Record::data_type),
    member("width", &Record::width),
    member("visible", &Record::visible),
    member("in_layout", &Record::in_layout),
    member("align", &Record::align),
    omitted_when_absent("length", &Record::length),
    omitted_when_absent("date_format", &Record::date_format),
    omitted_when_empty("items", &Record::items),
    member("editable", &Record::editable),
    member("sortable", &Record::sortable))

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

NUV_DESCRIBE_RECORD(GridOpened,
    member("grid", &Record::grid),
    member("table", &Record::table),
    member("columns", &Record::columns),
    member("id", &Record::id),
    member("view", &Record::view),
    member("views", &Record::views),
    member("total", &Record::total),
    member("advertising", &Record::advertising))

// Where things are after a query changed a grid's filter, sort or search.
struct Queried {
    std::uint64_t total = 0;    // rows before filtering
    std::uint64_t count = 0;    // rows of the result, which positions refer to
    std::uint64_t outside = 0;  // rows of the result shown only because their ids were kept
    std::optional<std::uint64_t> seek;  // the row the seek text found
    std::vector<std::uint64_t> selected;  // positions of the rows listed as selected
};

NUV_DESCRIBE_RECORD(Queried,
    member("total", &Record::total),
    member("count", &Record::count),
    member("outside", &Record::outside),
    omitted_when_absent("seek", &Record::seek),
    member("selected", &Record::selected))

// One row of a grid.
struct RowOut {
    domain::Value id;
    std::vector<domain::Value> cells;  // in the grid's column order
    std::vector<std::string> text;     // the display text of each cell
    bool outside = false;              // shown only because its id was kept
    std::optional<std::string> back;   // colours, applied by the client unchanged
    std::optional<std::string> fore;
};

NUV_DESCRIBE_RECORD(RowOut,
    member("id", &Record::id),
    member("cells", &Record::cells),
    member("text", &Record::text),
    only_when_true("outside", &Record::outside),
    omitted_when_absent("back", &Record::back),
    omitted_when_absent("fore", &Record::fore))

// A window of a grid's current result.
struct Rows {
    std::uint64_t offset = 0;
    std::vector<RowOut> rows;
};

NUV_DESCRIBE_RECORD(Rows,
    member("offset", &Record::offset),
    member("rows", &Record::rows))

// A selected row that was kept, and why.
struct NotDeleted {
    domain::Value id;
    std::string text;  // what names the row for the user
    std::string reason;
};

NUV_DESCRIBE_RECORD(NotDeleted,
    member("id", &Record::id),
    member("text", &Record::text),
    member("reason", &Record::reason))

struct Deleted {
    std::vector<domain::Value> deleted;  // the ids of the rows deleted
    std::vector<NotDeleted> not_deleted;
    std::vector<std::string> notes;
};

NUV_DESCRIBE_RECORD(Deleted,
    member("deleted", &Record::deleted),
    member("not_deleted", &Record::not_deleted),
    omitted_when_empty("notes", &Record::notes))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct Ids {
    std::vector<domain::Value> ids;
};

struct View {
    grid::View view;
    std::vector<std::string> views;  // the names of the saved views
};

struct Csv {
    std::string file_name;
    std::string text;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::Ids, member("ids", &Record::ids))

NUV_DESCRIBE_RECORD(outcome::View,
    member("view", &Record::view),
    member("views", &Record::views))

NUV_DESCRIBE_RECORD(outcome::Csv,
    member("file_name", &Record::file_name),
    member("text", &Record::text))

}  // namespace nuv::protocol

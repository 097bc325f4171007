#pragma once
// The commands of a grid: opening and closing it on a catalog table, querying it, fetching
// windows of rows and ids, the user's saved views, exporting and deleting rows, and the
// image of a cell. Grids are named by the number the engine gave them; rows by their id
// cells. Offsets, limits and ranges are kept as sent: the grid bounds them.

#include "domain/value.hpp"
#include "grid/query.hpp"
#include "grid/view.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct OpenGrid {
    std::string table;
    // Appended to the table's name to name the grid's saved views ({table}{suffix}), so
    // part of a file name: a path is built from it only through join_under.
    std::string suffix;
    std::optional<std::int64_t> parent;  // the record whose nested rows the grid shows
};

struct CloseGrid {
    std::uint64_t grid = 0;
};

struct Query {
    std::uint64_t grid = 0;
    grid::GridQuery query;
    std::optional<std::string> seek;     // a text to look for among the queried rows
    std::vector<domain::Value> selected;  // the ids of the rows selected in the client
};

struct Rows {
    std::uint64_t grid = 0;
    Count offset;
    Count limit;
};

struct Ids {
    std::uint64_t grid = 0;
    Count from;
    std::optional<Count> to;  // none: to the last row
};

// The view names of these commands name files: a path is built from them only through
// join_under.
struct SaveView {
    std::uint64_t grid = 0;
    std::optional<std::string> name;
    grid::View view;
};

struct LoadView {
    std::uint64_t grid = 0;
    std::optional<std::string> name;  // none: the engine chooses the view
};

struct DeleteView {
    std::uint64_t grid = 0;
    std::string name;
};

struct Export {
    std::uint64_t grid = 0;
    std::vector<domain::Value> ids;
    grid::View view;
};

struct Delete {
    std::uint64_t grid = 0;
    std::vector<domain::Value> ids;
};

struct Image {
    std::uint64_t grid = 0;
    domain::Value id;
    std::string column;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, OpenGrid,
    required("table", &Form::table),
    defaulted("suffix", &Form::suffix),
    defaulted("parent", &Form::parent))
NUV_DESCRIBE_FORM(command, CloseGrid, required("grid", &Form::grid))
NUV_DESCRIBE_FORM(command, Query,
    required("grid", &Form::grid),
    required("query", &Form::query),
    defaulted("seek", &Form::seek),
    defaulted("selected", &Form::selected))
NUV_DESCRIBE_FORM(command, Rows,
    required("grid", &Form::grid),
    required("offset", &Form::offset),
    required("limit", &Form::limit))
NUV_DESCRIBE_FORM(command, Ids,
    required("grid", &Form::grid),
    defaulted("from", &Form::from),
    defaulted("to", &Form::to))
NUV_DESCRIBE_FORM(command, SaveView,
    required("grid", &Form::grid),
    defaulted("name", &Form::name),
    required("view", &Form::view))
NUV_DESCRIBE_FORM(command, LoadView, required("grid", &Form::grid), defaulted("name", &Form::name))
NUV_DESCRIBE_FORM(command, DeleteView, required("grid", &Form::grid), required("name", &Form::name))
NUV_DESCRIBE_FORM(command, Export,
    required("grid", &Form::grid),
    defaulted("ids", &Form::ids),
    required("view", &Form::view))
NUV_DESCRIBE_FORM(command, Delete, required("grid", &Form::grid), required("ids", &Form::ids))
NUV_DESCRIBE_FORM(command, Image,
    required("grid", &Form::grid),
    required("id", &Form::id),
    required("column", &Form::column))

}  // namespace nuv::protocol

#pragma once
// The shapes that forms of several edit operations share. Each form stays a type of its own
// (the engine dispatches on it, and errors name it), deriving its members from one of these:
//
//     struct Chain : edit::RowKey {};   // the row's chain flag switched over
//
// Keys are the ids under which the open document's grid shows its rows; a position ("at")
// indexes its rows: 0 is before the first, the number of rows after the last. Both are kept
// as sent: the editors check them.

#include "domain/value.hpp"
#include "protocol/edits/note_form.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::protocol::edit {

struct RowKey {
    std::int64_t key = 0;
};

struct RowKeys {
    std::vector<std::int64_t> keys;
};

struct RowPosition {
    Count at;
};

struct MovedRows {
    std::vector<std::int64_t> keys;
    Count at;
};

struct RowMode {
    std::int64_t key = 0;
    std::int64_t mode = 0;  // an execution-mode code; the editors keep 1 to 9 and take the rest as 0
};

// The elements `ids` of the catalog table `table`, as the grid they come from shows their
// ids, put in at `at`.
struct InsertedRows {
    std::string table;
    std::vector<domain::Value> ids;
    Count at;
};

// The row `key` made again for the element `id` of `table`.
struct ReplacedRow {
    std::int64_t key = 0;
    std::string table;
    domain::Value id;
};

struct NewNote {
    NoteForm form;
    Count at;
};

struct ReplacedNote {
    std::int64_t key = 0;
    NoteForm form;
};

}  // namespace nuv::protocol::edit

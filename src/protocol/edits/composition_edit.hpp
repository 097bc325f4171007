#pragma once
// One edit of a composition open in an editor tab ("edit" of the command
// "composition_edit"), tagged by "op". Codes, modes and cell texts are kept as sent for
// the composition editor to check.

#include "domain/result.hpp"
#include "protocol/edits/edit_forms.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <string>

namespace nuv::protocol {

#define NUV_COMPOSITION_EDIT_OPS(X) \
    X(Insert, "insert")             \
    X(Command, "command")           \
    X(Move, "move")                 \
    X(Delete, "delete")             \
    X(Chain, "chain")               \
    X(Agc, "agc")                   \
    X(Mode, "mode")                 \
    X(Cell, "cell")                 \
    X(Refresh, "refresh")

struct CompositionEdit {
    // Positions count the rows as they stand before the edit.
    struct Insert : edit::InsertedRows {};
    // A row of the playout command `command` at `at`.
    struct Command {
        std::string command;
        Count at;
    };
    struct Move : edit::MovedRows {};
    struct Delete : edit::RowKeys {};
    // The chain and automatic-gain switches of one row.
    struct Chain : edit::RowKey {};
    struct Agc : edit::RowKey {};
    struct Mode {
        std::int64_t key;
        std::string mode;
    };
    // The text typed into the cell of `column` in the row `key`.
    struct Cell {
        std::int64_t key;
        std::string column;
        std::string text;
    };
    struct Refresh {};

    NUV_UNION_FORMS(NUV_COMPOSITION_EDIT_OPS) form;
};

NUV_DEFINE_UNION(CompositionEdit, "op", NUV_COMPOSITION_EDIT_OPS)
NUV_DESCRIBE_FORM(CompositionEdit, Insert,
    required("table", &Form::table),
    required("ids", &Form::ids),
    required("at", &Form::at))
NUV_DESCRIBE_FORM(CompositionEdit, Command, required("command", &Form::command), required("at", &Form::at))
NUV_DESCRIBE_FORM(CompositionEdit, Move, required("keys", &Form::keys), required("at", &Form::at))
NUV_DESCRIBE_FORM(CompositionEdit, Delete, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(CompositionEdit, Chain, required("key", &Form::key))
NUV_DESCRIBE_FORM(CompositionEdit, Agc, required("key", &Form::key))
NUV_DESCRIBE_FORM(CompositionEdit, Mode, required("key", &Form::key), required("mode", &Form::mode))
NUV_DESCRIBE_FORM(CompositionEdit, Cell,
    required("key", &Form::key),
    required("column", &Form::column),
    required("text", &Form::text))

NUV_OUTLINE_CODEC(CompositionEdit)

}  // namespace nuv::protocol

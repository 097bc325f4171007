#pragma once
// One edit of a clock (or a show's clock) open in an editor tab ("edit" of the command
// "clock_edit"), tagged by "op". Keys are the ids the open clock gives its rows, not
// catalog ids. Numbers are kept as sent: the clock editor decides what a block type, a
// mode or a segment number outside its range does.

#include "domain/result.hpp"
#include "protocol/edits/edit_forms.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::protocol {

#define NUV_CLOCK_EDIT_OPS(X)               \
    X(Insert, "insert")                     \
    X(Replace, "replace")                   \
    X(Note, "note")                         \
    X(ReplaceNote, "replace_note")          \
    X(Block, "block")                       \
    X(Move, "move")                         \
    X(Delete, "delete")                     \
    X(Copy, "copy")                         \
    X(Cut, "cut")                           \
    X(Paste, "paste")                       \
    X(Substitute, "substitute")             \
    X(Chain, "chain")                       \
    X(Adjustable, "adjustable")             \
    X(Suspended, "suspended")               \
    X(ModifiedByUser, "modified_by_user")   \
    X(ExecutionMode, "execution_mode")      \
    X(Refresh, "refresh")                   \
    X(Segment, "segment")

struct ClockEdit {
    struct Insert : edit::InsertedRows {
        bool rule_off;  // rows from "rules" go in as notes that switch the rule off
    };
    struct Replace : edit::ReplacedRow {};
    struct Note : edit::NewNote {};
    struct ReplaceNote : edit::ReplacedNote {};
    // A row of the block `name` at `at`, or in place of the row `key` when given.
    struct Block {
        std::string name;
        std::int64_t block_type;  // 0 none, 1 copy, 2 mirror
        std::int64_t days;
        Count at;
        std::optional<std::int64_t> key;
    };
    struct Move : edit::MovedRows {};
    struct Delete : edit::RowKeys {};
    struct Copy : edit::RowKeys {};
    struct Cut : edit::RowKeys {};
    struct Paste : edit::RowPosition {};
    struct Substitute : edit::RowKeys {};
    // The flag switches of one row.
    struct Chain : edit::RowKey {};
    struct Adjustable : edit::RowKey {};
    struct Suspended : edit::RowKey {};
    struct ModifiedByUser : edit::RowKey {};
    struct ExecutionMode : edit::RowMode {};
    struct Refresh {};
    // The note "SEGMENT #number" in a show's clock at `at`, or in place of the row `key`.
    struct Segment {
        std::int64_t number;
        Count at;
        std::optional<std::int64_t> key;
    };

    NUV_UNION_FORMS(NUV_CLOCK_EDIT_OPS) form;
};

NUV_DEFINE_UNION(ClockEdit, "op", NUV_CLOCK_EDIT_OPS)
NUV_DESCRIBE_FORM(ClockEdit, Insert,
    required("table", &Form::table),
    required("ids", &Form::ids),
    required("at", &Form::at),
    defaulted("rule_off", &Form::rule_off))
NUV_DESCRIBE_FORM(ClockEdit, Replace,
    required("key", &Form::key),
    required("table", &Form::table),
    required("id", &Form::id))
NUV_DESCRIBE_FORM(ClockEdit, Note, required("form", &Form::form), required("at", &Form::at))
NUV_DESCRIBE_FORM(ClockEdit, ReplaceNote, required("key", &Form::key), required("form", &Form::form))
NUV_DESCRIBE_FORM(ClockEdit, Block,
    required("name", &Form::name),
    defaulted("block_type", &Form::block_type),
    defaulted("days", &Form::days),
    required("at", &Form::at),
    defaulted("key", &Form::key))
NUV_DESCRIBE_FORM(ClockEdit, Move, required("keys", &Form::keys), required("at", &Form::at))
NUV_DESCRIBE_FORM(ClockEdit, Delete, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ClockEdit, Copy, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ClockEdit, Cut, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ClockEdit, Paste, required("at", &Form::at))
NUV_DESCRIBE_FORM(ClockEdit, Substitute, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ClockEdit, Chain, required("key", &Form::key))
NUV_DESCRIBE_FORM(ClockEdit, Adjustable, required("key", &Form::key))
NUV_DESCRIBE_FORM(ClockEdit, Suspended, required("key", &Form::key))
NUV_DESCRIBE_FORM(ClockEdit, ModifiedByUser, required("key", &Form::key))
NUV_DESCRIBE_FORM(ClockEdit, ExecutionMode, required("key", &Form::key), required("mode", &Form::mode))
NUV_DESCRIBE_FORM(ClockEdit, Segment,
    required("number", &Form::number),
    defaulted("at", &Form::at),
    defaulted("key", &Form::key))

NUV_OUTLINE_CODEC(ClockEdit)

ReadResult<ClockEdit> read_clock_edit(const JsonValue& value);

}  // namespace nuv::protocol

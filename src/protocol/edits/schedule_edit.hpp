#pragma once
// One edit of a channel's day open in a schedule tab ("edit" of the command
// "schedule_edit"), tagged by "op".

#include "domain/result.hpp"
#include "protocol/edits/edit_forms.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>

namespace nuv::protocol {

// What happens to new rows whose elements are not valid in the day's month or at their
// hour: ask the user first, insert them as well, or leave them out.
#define NUV_INVALID_ROWS_CHOICES(X) \
    X(Ask, "ask")                   \
    X(Insert, "insert")             \
    X(Skip, "skip")
NUV_DEFINE_CHOICE(InvalidRowsChoice, NUV_INVALID_ROWS_CHOICES)

#define NUV_SCHEDULE_EDIT_OPS(X)               \
    X(Insert, "insert")                        \
    X(Replace, "replace")                      \
    X(Note, "note")                            \
    X(ReplaceNote, "replace_note")             \
    X(Move, "move")                            \
    X(Delete, "delete")                        \
    X(Copy, "copy")                            \
    X(Cut, "cut")                              \
    X(Paste, "paste")                          \
    X(Substitute, "substitute")                \
    X(Adjustable, "adjustable")                \
    X(Suspended, "suspended")                  \
    X(Chain, "chain")                          \
    X(ModifiedByUser, "modified_by_user")      \
    X(IgnoreHourMonth, "ignore_hour_month")    \
    X(ExecutionMode, "execution_mode")         \
    X(InsertStopset, "insert_stopset")         \
    X(AlignDay, "align_day")                   \
    X(Refresh, "refresh")                      \
    X(Undo, "undo")

struct ScheduleEdit {
    struct Insert : edit::InsertedRows {
        InvalidRowsChoice invalid;
    };
    // Keeps the row's id.
    struct Replace : edit::ReplacedRow {
        InvalidRowsChoice invalid;
    };
    struct Note : edit::NewNote {};
    struct ReplaceNote : edit::ReplacedNote {};
    struct Move : edit::MovedRows {};
    struct Delete : edit::RowKeys {};
    struct Copy : edit::RowKeys {};
    struct Cut : edit::RowKeys {};
    struct Paste : edit::RowPosition {};
    // The rows `keys` replaced by the clipboard's rows.
    struct Substitute : edit::RowKeys {};
    // The flag switches of one row.
    struct Adjustable : edit::RowKey {};
    struct Suspended : edit::RowKey {};
    struct Chain : edit::RowKey {};
    struct ModifiedByUser : edit::RowKey {};
    struct IgnoreHourMonth : edit::RowKey {};
    struct ExecutionMode : edit::RowMode {};
    // A stop-set note before the row `key`.
    struct InsertStopset : edit::RowKey {};
    // The day's start aligned with the end of the day before.
    struct AlignDay {};
    struct Refresh {};
    // `steps` edits undone; a negative count redoes.
    struct Undo {
        std::int64_t steps;
    };

    NUV_UNION_FORMS(NUV_SCHEDULE_EDIT_OPS) form;
};

NUV_DEFINE_UNION(ScheduleEdit, "op", NUV_SCHEDULE_EDIT_OPS)
NUV_DESCRIBE_FORM(ScheduleEdit, Insert,
    required("table", &Form::table),
    required("ids", &Form::ids),
    required("at", &Form::at),
    defaulted("invalid", &Form::invalid))
NUV_DESCRIBE_FORM(ScheduleEdit, Replace,
    required("key", &Form::key),
    required("table", &Form::table),
    required("id", &Form::id),
    defaulted("invalid", &Form::invalid))
NUV_DESCRIBE_FORM(ScheduleEdit, Note, required("form", &Form::form), required("at", &Form::at))
NUV_DESCRIBE_FORM(ScheduleEdit, ReplaceNote, required("key", &Form::key), required("form", &Form::form))
NUV_DESCRIBE_FORM(ScheduleEdit, Move, required("keys", &Form::keys), required("at", &Form::at))
NUV_DESCRIBE_FORM(ScheduleEdit, Delete, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ScheduleEdit, Copy, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ScheduleEdit, Cut, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ScheduleEdit, Paste, required("at", &Form::at))
NUV_DESCRIBE_FORM(ScheduleEdit, Substitute, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(ScheduleEdit, Adjustable, required("key", &Form::key))
NUV_DESCRIBE_FORM(ScheduleEdit, Suspended, required("key", &Form::key))
NUV_DESCRIBE_FORM(ScheduleEdit, Chain, required("key", &Form::key))
NUV_DESCRIBE_FORM(ScheduleEdit, ModifiedByUser, required("key", &Form::key))
NUV_DESCRIBE_FORM(ScheduleEdit, IgnoreHourMonth, required("key", &Form::key))
NUV_DESCRIBE_FORM(ScheduleEdit, ExecutionMode, required("key", &Form::key), required("mode", &Form::mode))
NUV_DESCRIBE_FORM(ScheduleEdit, InsertStopset, required("key", &Form::key))
NUV_DESCRIBE_FORM(ScheduleEdit, Undo, required("steps", &Form::steps))

NUV_OUTLINE_CODEC(ScheduleEdit)

ReadResult<ScheduleEdit> read_schedule_edit(const JsonValue& value);

}  // namespace nuv::protocol

#pragma once
// One edit of a channel's day open in a schedule tab ("edit" of the command
// "schedule_edit"), tagged by "op". Keys are the row ids of the open day; positions
// ("at") index its row list and are kept as sent: the schedule model bounds them.

#include "domain/result.hpp"
#include "domain/value.hpp"
#include "protocol/json_value.hpp"
#include "protocol/note_form.hpp"
#include "protocol/read_error.hpp"
#include "protocol/record_descriptor.hpp"
#include "protocol/wire_types.hpp"

#include <cstdint>
#include <string>
#include <vector>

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
    // New rows for the elements `ids` of `table`, at `at`.
    struct Insert {
        std::string table;
        std::vector<domain::Value> ids;
        Count at;
        InvalidRowsChoice invalid;

        friend bool operator==(const Insert&, const Insert&) = default;
    };
    // The row `key` made again for the element `id` of `table`, keeping its row id.
    struct Replace {
        std::int64_t key;
        std::string table;
        domain::Value id;
        InvalidRowsChoice invalid;

        friend bool operator==(const Replace&, const Replace&) = default;
    };
    struct Note {
        NoteForm form;
        Count at;

        friend bool operator==(const Note&, const Note&) = default;
    };
    struct ReplaceNote {
        std::int64_t key;
        NoteForm form;

        friend bool operator==(const ReplaceNote&, const ReplaceNote&) = default;
    };
    struct Move {
        std::vector<std::int64_t> keys;
        Count at;

        friend bool operator==(const Move&, const Move&) = default;
    };
    struct Delete {
        std::vector<std::int64_t> keys;

        friend bool operator==(const Delete&, const Delete&) = default;
    };
    struct Copy {
        std::vector<std::int64_t> keys;

        friend bool operator==(const Copy&, const Copy&) = default;
    };
    struct Cut {
        std::vector<std::int64_t> keys;

        friend bool operator==(const Cut&, const Cut&) = default;
    };
    struct Paste {
        Count at;

        friend bool operator==(const Paste&, const Paste&) = default;
    };
    // The rows `keys` replaced by the clipboard's rows.
    struct Substitute {
        std::vector<std::int64_t> keys;

        friend bool operator==(const Substitute&, const Substitute&) = default;
    };
    // The flag switches of one row.
    struct Adjustable {
        std::int64_t key;

        friend bool operator==(const Adjustable&, const Adjustable&) = default;
    };
    struct Suspended {
        std::int64_t key;

        friend bool operator==(const Suspended&, const Suspended&) = default;
    };
    struct Chain {
        std::int64_t key;

        friend bool operator==(const Chain&, const Chain&) = default;
    };
    struct ModifiedByUser {
        std::int64_t key;

        friend bool operator==(const ModifiedByUser&, const ModifiedByUser&) = default;
    };
    struct IgnoreHourMonth {
        std::int64_t key;

        friend bool operator==(const IgnoreHourMonth&, const IgnoreHourMonth&) = default;
    };
    struct ExecutionMode {
        std::int64_t key;
        std::int64_t mode;  // the handler keeps 1 to 9 and takes anything else as 0

        friend bool operator==(const ExecutionMode&, const ExecutionMode&) = default;
    };
    // A stop-set note before the row `key`.
    struct InsertStopset {
        std::int64_t key;

        friend bool operator==(const InsertStopset&, const InsertStopset&) = default;
    };
    // The day's start aligned with the end of the day before.
    struct AlignDay {
        friend bool operator==(const AlignDay&, const AlignDay&) = default;
    };
    struct Refresh {
        friend bool operator==(const Refresh&, const Refresh&) = default;
    };
    // `steps` edits undone; a negative count redoes.
    struct Undo {
        std::int64_t steps;

        friend bool operator==(const Undo&, const Undo&) = default;
    };

    NUV_UNION_FORMS(NUV_SCHEDULE_EDIT_OPS) form;

    friend bool operator==(const ScheduleEdit&, const ScheduleEdit&) = default;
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

Result<ScheduleEdit, ReadError> read_schedule_edit(const JsonValue& value);
Result<InvalidRowsChoice, ReadError> read_invalid_rows_choice(const JsonValue& value);

}  // namespace nuv::protocol

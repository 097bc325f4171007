/*
 * Models an edit as a tagged union: one operation list supplies both the alternatives of `form`
 * and their "op" texts, and the descriptors below name the members that go with each operation.
 * Most forms take their members from the shared shapes in edit_forms.hpp yet stay distinct types.
 * The codec is only declared here; edit_readers.cpp compiles it once.
 */
#pragma once
// One edit of a manual playlist (or the filler list) open in an editor tab ("edit" of the
// command "playlist_edit"), tagged by "op".

#include "domain/result.hpp"
#include "protocol/edits/edit_forms.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>

namespace nuv::protocol {

// A new operation needs a row here, a nested struct of the same name and, if it has members, a
// NUV_DESCRIBE_FORM. The quoted texts are the wire format, so senders must change with them.
#define NUV_PLAYLIST_EDIT_OPS(X)                 \
    X(Insert, "insert")                          \
    X(Replace, "replace")                        \
    X(Move, "move")                              \
    X(Delete, "delete")                          \
    X(Copy, "copy")                              \
    X(Cut, "cut")                                \
    X(Paste, "paste")                            \
    X(Adjustable, "adjustable")                  \
    X(Chain, "chain")                            \
    X(ModifiedByUser, "modified_by_user")        \
    X(ExecutionMode, "execution_mode")           \
    X(Intermission, "intermission")              \
    X(IntermissionStart, "intermission_start")   \
    X(Start, "start")                            \
    X(Refresh, "refresh")

struct PlaylistEdit {
    struct Insert : edit::InsertedRows {};
    struct Replace : edit::ReplacedRow {};
    struct Move : edit::MovedRows {};
    // Delete, Copy and Cut carry the same keys, so the type alone tells them apart.
    struct Delete : edit::RowKeys {};
    struct Copy : edit::RowKeys {};
    struct Cut : edit::RowKeys {};
    // Carries only a position; the rows to paste are not in the message.
    struct Paste : edit::RowPosition {};
    // The flag switches of one row.
    struct Adjustable : edit::RowKey {};
    struct Chain : edit::RowKey {};
    struct ModifiedByUser : edit::RowKey {};
    struct ExecutionMode : edit::RowMode {};
    // Holds no start time: that travels separately, as IntermissionStart.
    struct Intermission : edit::RowKey {};
    // The start, in milliseconds, of the intermission marked at the row `key`.
    struct IntermissionStart {
        // Without initializers, unlike edit::RowKey: code that builds this form itself must set
        // both members.
        std::int64_t key;
        std::int64_t start;
    };
    // The playlist's start time, in milliseconds.
    struct Start {
        std::int64_t start;
    };
    // Has no members, hence no descriptor below.
    struct Refresh {};

    // Stays after the nested structs, whose names it uses.
    NUV_UNION_FORMS(NUV_PLAYLIST_EDIT_OPS) form;
};

// The descriptors list inherited members too, so one added to a shared shape must also be named
// here.
NUV_DEFINE_UNION(PlaylistEdit, "op", NUV_PLAYLIST_EDIT_OPS)
NUV_DESCRIBE_FORM(PlaylistEdit, Insert,
    required("table", &Form::table),
    required("ids", &Form::ids),
    required("at", &Form::at))
NUV_DESCRIBE_FORM(PlaylistEdit, Replace,
    required("key", &Form::key),
    required("table", &Form::table),
    required("id", &Form::id))
NUV_DESCRIBE_FORM(PlaylistEdit, Move, required("keys", &Form::keys), required("at", &Form::at))
NUV_DESCRIBE_FORM(PlaylistEdit, Delete, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(PlaylistEdit, Copy, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(PlaylistEdit, Cut, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(PlaylistEdit, Paste, required("at", &Form::at))
NUV_DESCRIBE_FORM(PlaylistEdit, Adjustable, required("key", &Form::key))
NUV_DESCRIBE_FORM(PlaylistEdit, Chain, required("key", &Form::key))
NUV_DESCRIBE_FORM(PlaylistEdit, ModifiedByUser, required("key", &Form::key))
NUV_DESCRIBE_FORM(PlaylistEdit, ExecutionMode, required("key", &Form::key), required("mode", &Form::mode))
NUV_DESCRIBE_FORM(PlaylistEdit, Intermission, required("key", &Form::key))
NUV_DESCRIBE_FORM(PlaylistEdit, IntermissionStart, required("key", &Form::key), required("start", &Form::start))
NUV_DESCRIBE_FORM(PlaylistEdit, Start, required("start", &Form::start))

NUV_OUTLINE_CODEC(PlaylistEdit)

}  // namespace nuv::protocol

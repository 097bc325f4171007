/*
 * Gives each kind of playlist edit its own struct and ties it to the JSON it is read from. One op
 * list pairs struct names with tag texts and is handed to both the `form` member and the union
 * definition, so the two cannot drift apart. The descriptions at the end bind JSON member names to
 * struct fields, and read_playlist_edit turns an already parsed value into an edit or a ReadError.
 */
#pragma once
// One edit of a manual playlist (or the filler list) open in an editor tab ("edit" of the
// command "playlist_edit"), tagged by "op". Keys are the playlist grid's row ids;
// positions ("at") index the playlist's rows and are kept as sent.

#include "domain/result.hpp"
#include "domain/value.hpp"
#include "protocol/json_value.hpp"
#include "protocol/read_error.hpp"
#include "protocol/record_descriptor.hpp"
#include "protocol/wire_types.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::protocol {

// A new op needs a line here, a struct of the same name in PlaylistEdit and, if it has fields, a
// description below. The quoted text is what clients send, so renaming a struct need not change
// it.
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
    // The elements `ids` of `table` added before the row at `at`.
    struct Insert {
        std::string table;
        // Element ids are domain::Value, unlike the integer row keys of the other edits.
        std::vector<domain::Value> ids;
        Count at;

        friend bool operator==(const Insert&, const Insert&) = default;
    };
    // Another element in place of the row `key`.
    struct Replace {
        // `key` picks the row in the playlist, `id` the element of `table` that takes its place;
        // the two are not interchangeable.
        std::int64_t key;
        std::string table;
        domain::Value id;

        friend bool operator==(const Replace&, const Replace&) = default;
    };
    struct Move {
        // A vector, so the order of the keys and repeated ones can be carried, and the type does
        // not rule out an empty list.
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
        // Only the position is sent; the rows to paste must come from elsewhere.
        Count at;

        friend bool operator==(const Paste&, const Paste&) = default;
    };
    // The flag switches of one row.
    struct Adjustable {
        // No new state is sent with the key: {"op":"adjustable","key":7} reads the same whether
        // the flag is on or off.
        std::int64_t key;

        friend bool operator==(const Adjustable&, const Adjustable&) = default;
    };
    struct Chain {
        std::int64_t key;

        friend bool operator==(const Chain&, const Chain&) = default;
    };
    struct ModifiedByUser {
        std::int64_t key;

        friend bool operator==(const ModifiedByUser&, const ModifiedByUser&) = default;
    };
    struct ExecutionMode {
        std::int64_t key;
        // A plain integer: the type sets no range, so code that uses it must expect unknown
        // numbers.
        std::int64_t mode;

        friend bool operator==(const ExecutionMode&, const ExecutionMode&) = default;
    };
    struct Intermission {
        std::int64_t key;

        friend bool operator==(const Intermission&, const Intermission&) = default;
    };
    // The start, in milliseconds, of the intermission marked at the row `key`.
    struct IntermissionStart {
        std::int64_t key;
        std::int64_t start;

        friend bool operator==(const IntermissionStart&, const IntermissionStart&) = default;
    };
    // The playlist's start time, in milliseconds.
    struct Start {
        // No key here, unlike IntermissionStart, because it applies to the playlist and not to a
        // row.
        std::int64_t start;

        friend bool operator==(const Start&, const Start&) = default;
    };
    // Has no fields, so the tag is the whole message, and two of them compare equal.
    struct Refresh {
        friend bool operator==(const Refresh&, const Refresh&) = default;
    };

    NUV_UNION_FORMS(NUV_PLAYLIST_EDIT_OPS) form;

    friend bool operator==(const PlaylistEdit&, const PlaylistEdit&) = default;
};

// All fields described below are required. {"op":"move","keys":[4,9],"at":2} gives a Move with
// keys 4 and 9 and position 2.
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

Result<PlaylistEdit, ReadError> read_playlist_edit(const JsonValue& value);

}  // namespace nuv::protocol

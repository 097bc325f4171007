#pragma once
// One edit of a clock (or a show's clock) open in an editor tab ("edit" of the command
// "clock_edit"), tagged by "op". Keys are the ids the open clock gives its rows, not
// catalog ids; positions ("at") index its rows. Numbers are kept as sent: the clock editor
// decides what a block type, a mode or a segment number outside its range does.

#include "domain/result.hpp"
#include "domain/value.hpp"
#include "protocol/json_value.hpp"
#include "protocol/note_form.hpp"
#include "protocol/read_error.hpp"
#include "protocol/record_descriptor.hpp"
#include "protocol/wire_types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // Rows for the catalog rows `ids` of `table`, at `at`.
    struct Insert {
        std::string table;
        std::vector<domain::Value> ids;
        Count at;
        // Rows from "rules" go in as notes that switch the rule off.
        bool rule_off;

        friend bool operator==(const Insert&, const Insert&) = default;
    };
    struct Replace {
        std::int64_t key;
        std::string table;
        domain::Value id;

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
    // A row of the block `name` at `at`, or in place of the row `key` when given.
    struct Block {
        std::string name;
        std::int64_t block_type;  // 0 none, 1 copy, 2 mirror
        std::int64_t days;
        Count at;
        std::optional<std::int64_t> key;

        friend bool operator==(const Block&, const Block&) = default;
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
    struct Substitute {
        std::vector<std::int64_t> keys;

        friend bool operator==(const Substitute&, const Substitute&) = default;
    };
    // The flag switches of one row.
    struct Chain {
        std::int64_t key;

        friend bool operator==(const Chain&, const Chain&) = default;
    };
    struct Adjustable {
        std::int64_t key;

        friend bool operator==(const Adjustable&, const Adjustable&) = default;
    };
    struct Suspended {
        std::int64_t key;

        friend bool operator==(const Suspended&, const Suspended&) = default;
    };
    struct ModifiedByUser {
        std::int64_t key;

        friend bool operator==(const ModifiedByUser&, const ModifiedByUser&) = default;
    };
    struct ExecutionMode {
        std::int64_t key;
        std::int64_t mode;

        friend bool operator==(const ExecutionMode&, const ExecutionMode&) = default;
    };
    struct Refresh {
        friend bool operator==(const Refresh&, const Refresh&) = default;
    };
    // The note "SEGMENT #number" in a show's clock at `at`, or in place of the row `key`.
    struct Segment {
        std::int64_t number;
        Count at;
        std::optional<std::int64_t> key;

        friend bool operator==(const Segment&, const Segment&) = default;
    };

    NUV_UNION_FORMS(NUV_CLOCK_EDIT_OPS) form;

    friend bool operator==(const ClockEdit&, const ClockEdit&) = default;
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

Result<ClockEdit, ReadError> read_clock_edit(const JsonValue& value);

}  // namespace nuv::protocol

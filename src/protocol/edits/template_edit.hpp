#pragma once
// One edit of a weekly template open in an editor tab ("edit" of the command
// "template_edit"), tagged by "op". Keys are the template grid's row ids; days, ids and
// begin-hour texts are kept as sent for the template editor to check.

#include "domain/result.hpp"
#include "protocol/edits/edit_forms.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::protocol {

#define NUV_TEMPLATE_EDIT_OPS(X)  \
    X(Day, "day")                 \
    X(Add, "add")                 \
    X(Replace, "replace")         \
    X(Begin, "begin")             \
    X(Delete, "delete")           \
    X(Copy, "copy")               \
    X(Cut, "cut")                 \
    X(Paste, "paste")             \
    X(Substitute, "substitute")   \
    X(Refresh, "refresh")

struct TemplateEdit {
    // The day of the week shown, 1 for Monday to 7 for Sunday.
    struct Day {
        std::int64_t day;
    };
    // Clocks added after the day's last one.
    struct Add {
        std::vector<std::int64_t> ids;
    };
    // Another clock (`id`) in the row `key`, which keeps its begin hour.
    struct Replace {
        std::int64_t key;
        std::int64_t id;
    };
    // The row's begin hour as typed.
    struct Begin {
        std::int64_t key;
        std::string text;
    };
    struct Delete : edit::RowKeys {};
    struct Copy : edit::RowKeys {};
    struct Cut : edit::RowKeys {};
    // The clipboard's rows put in at their own begin hours.
    struct Paste {};
    struct Substitute : edit::RowKeys {};
    struct Refresh {};

    NUV_UNION_FORMS(NUV_TEMPLATE_EDIT_OPS) form;
};

NUV_DEFINE_UNION(TemplateEdit, "op", NUV_TEMPLATE_EDIT_OPS)
NUV_DESCRIBE_FORM(TemplateEdit, Day, required("day", &Form::day))
NUV_DESCRIBE_FORM(TemplateEdit, Add, required("ids", &Form::ids))
NUV_DESCRIBE_FORM(TemplateEdit, Replace, required("key", &Form::key), required("id", &Form::id))
NUV_DESCRIBE_FORM(TemplateEdit, Begin, required("key", &Form::key), required("text", &Form::text))
NUV_DESCRIBE_FORM(TemplateEdit, Delete, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(TemplateEdit, Copy, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(TemplateEdit, Cut, required("keys", &Form::keys))
NUV_DESCRIBE_FORM(TemplateEdit, Substitute, required("keys", &Form::keys))

NUV_OUTLINE_CODEC(TemplateEdit)

}  // namespace nuv::protocol

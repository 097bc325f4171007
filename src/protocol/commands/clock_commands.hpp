#pragma once
// The commands of the clock editor (clocks and the clocks of shows) and of the weekly
// template editor.

#include "domain/value.hpp"
#include "protocol/edits/clock_edit.hpp"
#include "protocol/requests/head_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/edits/template_edit.hpp"

#include <cstdint>
#include <optional>

namespace nuv::protocol {

namespace command {

struct OpenClock {
    std::optional<std::int64_t> id;  // none: a new clock of the session's channel
};

struct OpenShowClock {
    std::int64_t id = 0;  // the show
};

struct ClockEdit {
    std::uint64_t sheet = 0;
    protocol::ClockEdit edit;
};

struct SaveClockHead {
    std::uint64_t sheet = 0;
    ClockHeadIn head;
};

struct ClockNoteForm {
    std::uint64_t sheet = 0;
    std::int64_t key = 0;
};

struct CloneClock {
    std::uint64_t grid = 0;
    domain::Value id;  // the clock's row id in the clock-list grid
};

struct OpenTemplate {
    std::optional<std::int64_t> id;  // none: a new template of the session's channel
};

struct TemplateEdit {
    std::uint64_t sheet = 0;
    protocol::TemplateEdit edit;
};

struct SaveTemplateHead {
    std::uint64_t sheet = 0;
    TemplateHeadIn head;
};

struct ExportClock {
    std::int64_t id = 0;
};

struct ExportTemplate {
    std::int64_t id = 0;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, OpenClock, defaulted("id", &Form::id))
NUV_DESCRIBE_FORM(command, OpenShowClock, required("id", &Form::id))
NUV_DESCRIBE_FORM(command, ClockEdit, required("sheet", &Form::sheet), required("edit", &Form::edit))
NUV_DESCRIBE_FORM(command, SaveClockHead, required("sheet", &Form::sheet), required("head", &Form::head))
NUV_DESCRIBE_FORM(command, ClockNoteForm, required("sheet", &Form::sheet), required("key", &Form::key))
NUV_DESCRIBE_FORM(command, CloneClock, required("grid", &Form::grid), required("id", &Form::id))
NUV_DESCRIBE_FORM(command, OpenTemplate, defaulted("id", &Form::id))
NUV_DESCRIBE_FORM(command, TemplateEdit, required("sheet", &Form::sheet), required("edit", &Form::edit))
NUV_DESCRIBE_FORM(command, SaveTemplateHead, required("sheet", &Form::sheet), required("head", &Form::head))
NUV_DESCRIBE_FORM(command, ExportClock, required("id", &Form::id))
NUV_DESCRIBE_FORM(command, ExportTemplate, required("id", &Form::id))

}  // namespace nuv::protocol

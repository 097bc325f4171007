#pragma once
// The structured form of a note row (a description, a stop set, an advertising space, a
// break...), which the note dialog sends inside clock and daily-schedule edits, and the
// place (spot) of an advertising space or a break. Times and lengths are milliseconds,
// kept as sent: the schedule model checks them when it makes the note's text.

#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::protocol {

#define NUV_SPOT_TYPES(X) \
    X(Time, "time")       \
    X(Generic, "generic") \
    X(Label, "label")

// Where an advertising space or a break is placed; tagged by "type".
struct Spot {
    struct Time {
        std::int64_t time;
        bool relative;  // false: an absolute time
    };
    // No fixed position.
    struct Generic {};
    struct Label {
        std::string text;
    };

    NUV_UNION_FORMS(NUV_SPOT_TYPES) form;
};

NUV_DEFINE_UNION(Spot, "type", NUV_SPOT_TYPES)
NUV_DESCRIBE_FORM(Spot, Time, required("time", &Form::time), required("relative", &Form::relative))
NUV_DESCRIBE_FORM(Spot, Label, required("text", &Form::text))

#define NUV_NOTE_FORM_KINDS(X)      \
    X(Description, "description")   \
    X(StopSet, "stop_set")          \
    X(TimeSet, "time_set")          \
    X(TimeSignal, "time_signal")    \
    X(AdvSpace, "adv_space")        \
    X(Break, "break")               \
    X(WaitUser, "wait_user")        \
    X(VoiceOver, "voice_over")      \
    X(BlockBegin, "block_begin")    \
    X(BlockEnd, "block_end")        \
    X(Announce, "announce")         \
    X(ClockEvents, "clock_events")

// The form of a note row; tagged by "kind".
struct NoteForm {
    struct Description {
        std::string text;
        std::int64_t length;
    };
    struct StopSet {
        std::int64_t start;
        std::int64_t end;
        bool relative;
        std::optional<std::int64_t> correction;  // none: the channel's own time correction
    };
    struct TimeSet {
        std::int64_t time;
        bool relative;
    };
    struct TimeSignal {
        std::string category;
    };
    struct AdvSpace {
        Spot spot;
        std::int64_t length;
    };
    struct Break {
        Spot spot;
        std::int64_t length;
    };
    struct WaitUser {};
    struct VoiceOver {
        std::string text;
    };
    struct BlockBegin {
        std::string text;  // the block's name
    };
    struct BlockEnd {
        std::string text;
    };
    struct Announce {
        std::int64_t step;
        bool skip;  // skip the announcement when what it announces is missing
        std::string field;  // the code of the announced field, as text
        std::string description;
        std::string group;
        std::string category;
    };
    struct ClockEvents {
        std::int64_t time;
        bool relative;
        std::int64_t length;
    };

    NUV_UNION_FORMS(NUV_NOTE_FORM_KINDS) form;
};

NUV_DEFINE_UNION(NoteForm, "kind", NUV_NOTE_FORM_KINDS)
NUV_DESCRIBE_FORM(NoteForm, Description, required("text", &Form::text), required("length", &Form::length))
NUV_DESCRIBE_FORM(NoteForm, StopSet,
    required("start", &Form::start),
    required("end", &Form::end),
    required("relative", &Form::relative),
    defaulted("correction", &Form::correction))
NUV_DESCRIBE_FORM(NoteForm, TimeSet, required("time", &Form::time), required("relative", &Form::relative))
NUV_DESCRIBE_FORM(NoteForm, TimeSignal, defaulted("category", &Form::category))
NUV_DESCRIBE_FORM(NoteForm, AdvSpace, required("spot", &Form::spot), required("length", &Form::length))
NUV_DESCRIBE_FORM(NoteForm, Break, required("spot", &Form::spot), required("length", &Form::length))
NUV_DESCRIBE_FORM(NoteForm, VoiceOver, required("text", &Form::text))
NUV_DESCRIBE_FORM(NoteForm, BlockBegin, required("text", &Form::text))
NUV_DESCRIBE_FORM(NoteForm, BlockEnd, required("text", &Form::text))
NUV_DESCRIBE_FORM(NoteForm, Announce,
    required("step", &Form::step),
    required("skip", &Form::skip),
    required("field", &Form::field),
    defaulted("description", &Form::description),
    defaulted("group", &Form::group),
    defaulted("category", &Form::category))
NUV_DESCRIBE_FORM(NoteForm, ClockEvents,
    required("time", &Form::time),
    required("relative", &Form::relative),
    required("length", &Form::length))

NUV_OUTLINE_CODEC(Spot)
NUV_OUTLINE_CODEC(NoteForm)

}  // namespace nuv::protocol

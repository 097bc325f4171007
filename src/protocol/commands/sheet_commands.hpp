#pragma once
// The commands of element sheets: one element (or several together) opened from a grid
// into a tab, saved with its lists, given segments from another element, handed to the
// external media editor and read back, and any tab closed. Tabs are named by the number
// the engine gave them ("sheet").

#include "domain/value.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct OpenElement {
    std::uint64_t grid = 0;
    std::optional<domain::Value> id;  // none: a new element of the grid's table
};

struct OpenElements {
    std::uint64_t grid = 0;
    std::vector<domain::Value> ids;
};

// The sheet's content as the client holds it; the lists in the JSON forms of the sheet
// the engine sent, kept whole.
struct SaveElement {
    std::uint64_t sheet = 0;
    FieldValueMap values;
    std::optional<std::vector<std::string>> artists;
    std::optional<std::vector<JsonValue>> events;
    std::optional<std::vector<JsonValue>> segments;
    std::optional<std::vector<JsonValue>> scheduling;
    std::optional<std::vector<std::int64_t>> packets;  // the songs of the song's packet
};

struct SegmentSources {
    std::uint64_t sheet = 0;
    std::string table;
    std::string text;  // narrows the candidates; empty: no narrowing
};

struct ImportSegments {
    std::uint64_t sheet = 0;
    std::string table;
    std::int64_t id = 0;
};

struct MediaEdit {
    std::uint64_t sheet = 0;
    bool audio = false;  // the audio editor instead of the table's media editor
    FieldValueMap values;
    std::optional<std::vector<JsonValue>> segments;
    std::int64_t segment = 1;  // from 1; the engine takes anything below as 1
};

struct MediaEditResult {
    std::uint64_t sheet = 0;
};

// Closes a tab of any kind: sheet, editor, schedule or settings.
struct CloseElement {
    std::uint64_t sheet = 0;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, OpenElement, required("grid", &Form::grid), defaulted("id", &Form::id))
NUV_DESCRIBE_FORM(command, OpenElements, required("grid", &Form::grid), required("ids", &Form::ids))
NUV_DESCRIBE_FORM(command, SaveElement,
    required("sheet", &Form::sheet),
    required("values", &Form::values),
    defaulted("artists", &Form::artists),
    defaulted("events", &Form::events),
    defaulted("segments", &Form::segments),
    defaulted("scheduling", &Form::scheduling),
    defaulted("packets", &Form::packets))
NUV_DESCRIBE_FORM(command, SegmentSources,
    required("sheet", &Form::sheet),
    required("table", &Form::table),
    defaulted("text", &Form::text))
NUV_DESCRIBE_FORM(command, ImportSegments,
    required("sheet", &Form::sheet),
    required("table", &Form::table),
    required("id", &Form::id))
NUV_DESCRIBE_FORM(command, MediaEdit,
    required("sheet", &Form::sheet),
    defaulted("audio", &Form::audio),
    required("values", &Form::values),
    defaulted("segments", &Form::segments),
    defaulted("segment", &Form::segment))
NUV_DESCRIBE_FORM(command, MediaEditResult, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, CloseElement, required("sheet", &Form::sheet))

}  // namespace nuv::protocol

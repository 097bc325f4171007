#pragma once
// The parameter text of an automation event, which the playout system reads, and the event
// editor's form of it. The text is lines joined by CR LF: first one tag line per field the
// event type uses ("<Scale>FITAR</Scale>"), then the free lines the user typed. Values are
// written and read without escaping, as the playout system expects them. Reading keeps every
// line it cannot take in the free text, so that reading and building again lose nothing the
// user wrote; numbers out of range are held to their limits, never refused.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::event_params {

// One variable that a graphics event sets.
struct EventVar {
    std::string field;  // a variable name (string_params)
    std::string value;

    friend bool operator==(const EventVar&, const EventVar&) = default;
};

// The parameters of an event; which members matter depends on the event type. Lengths are
// milliseconds. The defaults are those of a parameter text that sets nothing (for the type
// "4" parse_params sets `scale` to "FITAR" as well). The numbers are kept as the editor
// sends them; build_params holds the ones the playout bounds to their limits. Every member
// has an initializer, so that a form names only the members it sets ({.element = "NEXT"}).
struct EventParams {
    std::string element{};
    std::string file{};
    std::string folder{};
    std::string cmd{};
    std::vector<std::string> tags{};  // device manager tags
    std::string scene_type{};
    std::array<std::int64_t, 4> rect_source{};  // all zero: none
    std::array<std::int64_t, 4> rect_target{};
    std::int64_t scene = 0;
    std::int64_t loop_stream = 3;
    std::int64_t gain_stream = 0;
    std::int64_t gain = 0;
    std::string scale{};
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t rows = 3;
    std::int64_t length = 8500;
    std::int64_t length_argument = 0;
    std::string comp_item{};
    std::string item_argument{};
    std::vector<EventVar> vars{};
    std::int64_t automation = 0;

    friend bool operator==(const EventParams&, const EventParams&) = default;
};

// A name the form offers and its Italian caption.
struct NamedCaption {
    std::string name;
    std::string caption;

    friend bool operator==(const NamedCaption&, const NamedCaption&) = default;
};

// The text to write for one device manager tag (the engine translates it through the
// device manager's list of tags, the tag itself when the list lacks it).
using DeviceItemLookup = std::function<std::string(std::string_view tag)>;

// The parameter text of an event of the type: the field lines the type uses, then the
// free text's lines (its line breaks made CR LF, white space at its end removed).
std::string build_params(std::string_view event_type, const EventParams& params, std::string_view free,
                         const DeviceItemLookup& device_item);

struct ParsedParams {
    EventParams params;
    std::string free;  // the lines not taken, joined by CR LF; trailing blank lines dropped
};

// The form of a parameter text read for the event type. Never fails: tag lines the type
// does not use, and lines that are no tag line, stay in the free text.
ParsedParams parse_params(std::string_view event_type, std::string_view text);

// The elements a graphics event of the type may show: "CURRENT", "NEXT", "NEXT-VIDEO",
// and for the type "1" the four message lists as well.
std::span<const NamedCaption> event_type_names(std::string_view event_type);

// The variables a graphics event may set: the song's fields, then "STRING1" to "STRING20".
std::span<const NamedCaption> string_params();

// The Italian message naming the first field the event still needs, or none. `item_empty`
// is true when the event's item is empty or holds only white space; the banner type is
// "bh", "bl" or empty.
std::optional<std::string> required_field_message(std::string_view event_type, std::string_view banner_type,
                                                  bool item_empty, const EventParams& params);

// A scene rectangle "l,t,r,b": the first four pieces between commas, each read as the
// desktop program's CLng and held to -2000..2000; missing pieces 0.
std::array<std::int64_t, 4> parse_rect(std::string_view text);

}  // namespace nuv::catalog::event_params

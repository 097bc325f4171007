/*
 * Turns an event into JSON for the browser and reads one back, with lengths as text in the
 * caller's format both ways. Reading stops at the first bad type or length and returns its
 * message, so a half-filled event never comes out; other unusable members fall back to empty, 0 or
 * false. The start, end and duration are read before the rest, and the time reference then decides
 * which of them is replaced.
 */
#include "catalog/sheet/timeline_events.hpp"

#include "catalog/sheet/json_reading.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace nuv::catalog::sheet {

namespace {

using domain::JsonValue;

constexpr std::string_view kClassPrefix = "CL_";
constexpr std::size_t kMaxItemCharacters = 100;

// Sums and differences of lengths the client typed: saturated instead of wrapping.
std::int64_t saturated_add(std::int64_t a, std::int64_t b) {
    // A sum can overflow only when both numbers have the same sign, so the sign of b alone tells
    // which limit was passed.
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
std::int64_t saturated_sub(std::int64_t a, std::int64_t b) {
    // The test below is the reverse of the one for sums: taking away a negative b can only
    // overflow upwards, a positive b only downwards.
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// A missing member and one that is not a string both give an empty text, which event_length then
// reads as 0.
std::string text_member(const JsonValue& object, std::string_view name) {
    const JsonValue* member = json_member(object, name);
    const std::string* text = member ? member->if_string() : nullptr;
    return text ? *text : std::string();
}

// A time of the event: a length text (a number is not read), empty for 0.
SheetResult<std::int64_t> event_length(const JsonValue& object, std::string_view name, std::string_view label,
                                       std::uint64_t index, domain::LengthFormat format) {
    // The copy must outlive the trimmed view below, which points into it.
    const std::string text = text_member(object, name);
    const std::string_view trimmed = domain::trim_white_space(text);
    if (trimmed.empty()) return std::int64_t{0};
    const auto length = domain::parse_length(trimmed, format);
    if (!length)
        return fail(fmt::format("Evento {}, {}: il formato deve essere come {}", index, label, length_example(format)));
    return *length;
}

// Every line break as CR LF, whether it came as LF or CR LF.
std::string crlf_lines(std::string text) {
    // Folding CR LF to LF first keeps the second step from making CR CR LF out of it; a CR
    // standing alone stays as it is.
    domain::replace_all(text, "\r\n", "\n");
    domain::replace_all(text, "\n", "\r\n");
    return text;
}

}  // namespace

JsonValue event_to_json(const ElementEvent& event, domain::LengthFormat format) {
    const auto length = [&](std::int64_t value) {
        return JsonValue::string(domain::format_length(value, domain::LengthStyle{format}));
    };
    // An event class carries its item twice: item "Logo" gives type "CL_Logo" beside the item
    // itself, and validate_events takes it back from the type and ignores the item member.
    const std::string type =
        event.type == kEventClassType ? std::string(kClassPrefix) + event.item : std::to_string(event.type);
    return JsonValue::object({
        {"enable", JsonValue::boolean(event.enable)},
        {"type", JsonValue::string(type)},
        {"item", JsonValue::string(event.item)},
        {"param", JsonValue::string(event.param)},
        {"time_ref", JsonValue::integer(event.time_ref)},
        {"start", length(event.start)},
        {"end", length(event.end)},
        {"duration", length(event.duration)},
        {"enter", length(event.enter)},
        {"exit", length(event.exit)},
        {"show", length(event.show)},
        {"loop", JsonValue::boolean(event.loop)},
        {"x", JsonValue::integer(event.x)},
        {"y", JsonValue::integer(event.y)},
        {"segment", JsonValue::integer(event.segment)},
        {"destination", JsonValue::integer(event.destination)},
        {"hide", JsonValue::boolean(event.hide)},
    });
}

SheetResult<ElementEvent> validate_events(const JsonValue& object, std::uint64_t index, domain::LengthFormat format) {
    ElementEvent event;
    const JsonValue* type = json_member(object, "type");
    const std::string* type_text = type ? type->if_string() : nullptr;
    // A type sent as a JSON number is refused too, since event_to_json writes every type as text.
    if (!type_text) return fail(fmt::format("Evento {}: tipo non valido", index));
    if (type_text->starts_with(kClassPrefix)) {
        event.type = kEventClassType;
        event.item = type_text->substr(kClassPrefix.size());
    } else {
        // The text "5" also ends up as kEventClassType here, but its item then comes from the item
        // member.
        const auto number = decimal_integer(*type_text);
        if (!number) return fail(fmt::format("Evento {}: tipo non valido", index));
        event.type = *number;
        event.item = text_member(object, "item");
    }
    // Cutting after both branches covers class names as well; the prefix is already gone and does
    // not count towards the limit.
    event.item = std::string(first_characters(event.item, kMaxItemCharacters));
    event.time_ref = std::clamp<std::int64_t>(json_int_member(object, "time_ref"), 0, 4);

    // All three must parse, even the one replaced below: a malformed end fails the event although
    // the time reference would have recomputed it.
    event.start = NUV_TRY(event_length(object, "start", "inizio", index, format));
    event.end = NUV_TRY(event_length(object, "end", "fine", index, format));
    event.duration = NUV_TRY(event_length(object, "duration", "durata", index, format));
    // With start 1000 and duration 400, reference 1 gives end 600 and references 0, 2 and 3 give
    // end 1400. Reference 4 keeps the end as sent and clears the duration; a reference of 9 was
    // already clamped to 4.
    switch (event.time_ref) {
    case 1: event.end = saturated_sub(event.start, event.duration); break;
    case 4: event.duration = 0; break;
    default: event.end = saturated_add(event.start, event.duration); break;
    }

    event.param = crlf_lines(text_member(object, "param"));
    event.enable = json_true(json_member(object, "enable"));
    event.enter = NUV_TRY(event_length(object, "enter", "entrata", index, format));
    event.exit = NUV_TRY(event_length(object, "exit", "uscita", index, format));
    event.show = NUV_TRY(event_length(object, "show", "visibile", index, format));
    event.x = json_int_member(object, "x");
    event.y = json_int_member(object, "y");
    event.segment = json_int_member(object, "segment");
    // Stored as a flag: anything above 0 becomes 1, and 0, negative or missing becomes 0.
    event.destination = json_int_member(object, "destination") > 0 ? 1 : 0;
    event.loop = json_true(json_member(object, "loop"));
    event.hide = json_true(json_member(object, "hide"));
    return event;
}

}  // namespace nuv::catalog::sheet

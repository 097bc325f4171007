#pragma once
// Timeline events on the events tab of a sheet: an event as the browser shows it, and the
// check of an event the browser sends back, with the Italian message of what is wrong.

#include "catalog/elements/element_records.hpp"
#include "catalog/sheet/field_values.hpp"
#include "domain/json_value.hpp"
#include "domain/length.hpp"

#include <cstdint>

namespace nuv::catalog::sheet {

// The event type of an event class: the playout system names the class by the item.
inline constexpr std::int64_t kEventClassType = 5;

// {"enable", "type", "item", "param", "time_ref", "start", "end", "duration", "enter",
// "exit", "show", "loop", "x", "y", "segment", "destination", "hide"}: the type as text
// ("CL_{item}" for an event class), the six times as length texts of the format.
domain::JsonValue event_to_json(const ElementEvent& event, domain::LengthFormat format);

// The event the client sent, at its position counted from 1 (shown in every message):
// "Evento {}: tipo non valido" for a type that is neither "CL_..." nor a whole number,
// "Evento {}, {}: il formato deve essere come {}" for a time that is not a length. Members
// of the wrong type read as empty, 0 or false; the time reference is held to 0..4, the item
// to 100 characters, the parameter's line breaks made CR LF, and the end or the duration
// follow from the time reference.
SheetResult<ElementEvent> validate_events(const domain::JsonValue& object, std::uint64_t index,
                                          domain::LengthFormat format);

}  // namespace nuv::catalog::sheet

#pragma once
// A commercial's scheduling periods on its sheet: a period as the browser shows it, and the
// check of a period the browser sends back, with the Italian message of what is wrong.

#include "catalog/elements/element_records.hpp"
#include "catalog/sheet/field_values.hpp"
#include "domain/json_value.hpp"

#include <cstdint>

namespace nuv::catalog::sheet {

// The priority of a period that does not give one.
inline constexpr std::int64_t kDefaultPriority = 4;

// {"start", "end" ("YYYY-MM-DD" or null), "days" (7 flags, Monday first), "times" ("HH:MM"),
// "priority"}.
domain::JsonValue period_to_json(const SchedulePeriod& period);

// The period the client sent, at its position counted from 1 (shown in every message):
// both dates required and in order, each time "HH:MM" within the day and given once
// (00:00 is dropped), the times sorted, the priority held to 0..9 (4 when not a whole
// number). Messages: "Programmazione {}: {} mancante o non valida" ("data di inizio",
// "data di fine"), "Programmazione {}: la data di inizio non può essere dopo la fine",
// "Programmazione {}: l'orario {} deve essere HH:MM", "Programmazione {}: l'orario {} è già
// inserito".
SheetResult<SchedulePeriod> validate_schedule_periods(const domain::JsonValue& object, std::uint64_t index);

}  // namespace nuv::catalog::sheet

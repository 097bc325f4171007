#pragma once
// The rows a fill makes for a single element: the empty row every slot starts from (its
// random key, generation mark, clock and flags), the row of an element placed there, the note
// row that takes a slot's place with a message, and the tests that decide whether an
// element's row may play on a day at an hour.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "generate/params/stored_row.hpp"
#include "domain/date.hpp"
#include "generate/params/random_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::generate {

struct GenerationPlan;
struct PlanClock;

namespace create {

// A validity date of the row ("validityfrom", "validityto"), in either form the catalog and
// the day's rows write it; none when it is missing or does not read.
std::optional<domain::Date> row_date(const StoredRow& row, std::string_view column);

// The column as a whole number; none when the row lacks it or it is blank.
std::optional<std::int64_t> row_opt_int(const StoredRow& row, std::string_view column);

// Whether the bit of the hour (held to 0-23) is set in the row's column of the date's weekday
// ("validhoursweekly1" for Monday ... 7 for Sunday); a blank column enables every hour.
bool hour_enabled(const StoredRow& row, const domain::Date& date, std::int64_t time_ms);

// The first of the row's validity tests that fails on the date at the time, in this order.
enum class ValidityFailure : std::uint8_t { DateRange, Month, Hour };
std::optional<ValidityFailure> validity_failure(const StoredRow& row, const domain::Date& date,
                                                std::int64_t time_ms);

// A new row key: 32 lower-case hexadecimal digits of two draws, the first draw first.
std::string random_key(RandomState& keys);

// The row a slot starts from: a new random key, the placement's generation mark and begin, the
// element's time and its adjustable, suspended and chain flags; everything else empty.
catalog::DailyRow slot_row(RandomState& keys, const PlanClock& placement, const catalog::ClockElementRecord& element);

// The row of an element placed in the slot: the element row ("{prefix}_{table word}") with the
// slot's key, clock, mark, time, flags, filter and ignored-rules mark.
catalog::DailyRow element_row(const GenerationPlan& plan, const catalog::DailyRow& slot, std::string_view table_word,
                              catalog::RowMap element);

// The note that stands in the slot with a message (cut to 99 characters when longer than 100):
// a NOTE row with the errors flag, its Note the slot's flags, no element, no length.
catalog::DailyRow message_note_row(catalog::DailyRow slot, std::string_view text);

}  // namespace create
}  // namespace nuv::generate

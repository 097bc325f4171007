/*
 * Builds the single rows a fill puts in a slot and tests whether an element's row may play at a
 * given moment. slot_row starts the slot from its clock element; element_row then puts the slot's
 * fields on an element's own row, or message_note_row turns the slot into an error note.
 * validity_failure runs the date, month and hour tests, each through rules::valid_at. No state is
 * kept here between calls; keys draw on the generator the caller passes in.
 */
#include "generate/create/slot_rows.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "generate/create/generated_rows.hpp"
#include "generate/params/validity_dates.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/rule_predicates.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/notes/message_title.hpp"
#include "schedule/timing/validity.hpp"

#include <fmt/format.h>

#include <cstddef>

namespace nuv::generate::create {

namespace {

// Each test below is the rule checks' own validity test given only the bound it is about, so
// that the fill and the checks can never disagree on what a month or an hour bit means.

bool in_date_range(const StoredRow& row, const domain::Date& date) {
    Validity range;
    range.from = row_date(row, "validityfrom");
    range.to = row_date(row, "validityto");
    return rules::valid_at(range, date, 0);
}

bool month_enabled(const StoredRow& row, const domain::Date& date) {
    Validity months;
    months.months = row_opt_int(row, "validmonths");
    return rules::valid_at(months, date, 0);
}

}  // namespace

std::optional<domain::Date> row_date(const StoredRow& row, std::string_view column) {
    return params::validity_date(row, column);
}

std::optional<std::int64_t> row_opt_int(const StoredRow& row, std::string_view column) {
    const auto cell = row.find(column);
    if (!cell) return std::nullopt;
    return schedule::validity_bits(*cell);
}

bool hour_enabled(const StoredRow& row, const domain::Date& date, std::int64_t time_ms) {
    const int weekday = domain::iso_weekday(date);
    Validity hours;
    // Weekdays count from 1 and the array from 0: a Wednesday is 3, so column "validhoursweekly3"
    // fills week_hours[2]. The other days stay unset, as only this date is asked about.
    hours.week_hours[static_cast<std::size_t>(weekday - 1)] =
        row_opt_int(row, fmt::format("validhoursweekly{}", weekday));
    return rules::valid_at(hours, date, time_ms);
}

std::optional<ValidityFailure> validity_failure(const StoredRow& row, const domain::Date& date,
                                                std::int64_t time_ms) {
    if (!in_date_range(row, date)) return ValidityFailure::DateRange;
    if (!month_enabled(row, date)) return ValidityFailure::Month;
    if (!hour_enabled(row, date, time_ms)) return ValidityFailure::Hour;
    return std::nullopt;
}

std::string random_key(RandomState& keys) {
    // The draws are separate statements because C++ does not fix the order in which call arguments
    // are evaluated; inside the format call the two halves could change places.
    const std::uint64_t first = keys.next();
    const std::uint64_t second = keys.next();
    return fmt::format("{:016x}{:016x}", first, second);
}

catalog::DailyRow slot_row(RandomState& keys, const PlanClock& placement, const catalog::ClockElementRecord& element) {
    catalog::DailyRow row;
    row.key = random_key(keys);
    row.radiofileaudio = generation_mark(placement);
    row.clock_begin_hour = placement.begin;
    row.run_time = element.run_time;
    row.adjustable = element.adjustable;
    row.suspended = element.suspended;
    row.chain = element.chain;
    return row;
}

catalog::DailyRow element_row(const GenerationPlan& plan, const catalog::DailyRow& slot, std::string_view table_word,
                              catalog::RowMap element) {
    catalog::DailyRow row = schedule::element_info_from_row(fmt::format("{}_{}", plan.prefix, table_word),
                                                            std::move(element));
    // A caller that makes several rows from one slot must replace this key on all but one, as
    // program_rows does.
    row.key = slot.key;
    row.clock_begin_hour = slot.clock_begin_hour;
    // Overwrites any radiofileaudio the element's own row brought, since the field carries the
    // slot's mark.
    row.radiofileaudio = slot.radiofileaudio;
    row.run_time = slot.run_time;
    row.adjustable = slot.adjustable;
    row.suspended = slot.suspended;
    row.chain = slot.chain;
    row.id_filter = slot.id_filter;
    row.ignored_unimportant_rules = slot.ignored_unimportant_rules;
    return row;
}

catalog::DailyRow message_note_row(catalog::DailyRow slot, std::string_view text) {
    slot.title = schedule::notes::message_title(text);
    // Must come before adjustable and suspended are cleared below, or the note would lose the
    // flags the slot had. The key, start time and chain flag stay on the row.
    slot.note = flags_text(slot.adjustable, slot.suspended, slot.chain, false);
    slot.table_element = "NOTE";
    slot.id_element = 0;
    slot.duration = 0;
    slot.marks = catalog::MarkFields{};
    slot.element.reset();
    slot.adjustable = false;
    slot.suspended = false;
    slot.errors = true;
    return slot;
}

}  // namespace nuv::generate::create

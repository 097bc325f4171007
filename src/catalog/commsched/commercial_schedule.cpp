/*
 * Builds the entries of a day's schedule and gives their sort order, comparing tuples of
 * references so that a comparison copies no texts.
 */
#include "catalog/commsched/commercial_schedule.hpp"

#include "domain/text.hpp"

#include <tuple>

namespace nuv::catalog {

// Stores the record's address, so the record must outlive the entry unmoved.
ScheduleEntry::ScheduleEntry(const CommercialScheduleRecord& record_, std::int64_t position_, std::int64_t time_,
                             std::int64_t occurrence_)
    : record(&record_),
      position(position_),
      time(time_),
      occurrence(occurrence_),
      channel_key(domain::to_lower_unicode(record_.channel)) {}

bool schedule_entry_less(const ScheduleEntry& a, const ScheduleEntry& b) {
    return std::forward_as_tuple(a.time, a.channel_key, a.record->priority, a.occurrence, a.position) <
           std::forward_as_tuple(b.time, b.channel_key, b.record->priority, b.occurrence, b.position);
}

}  // namespace nuv::catalog

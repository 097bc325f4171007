#pragma once
// The commercials schedule the playout system reads from the shared folder: for each channel
// Data/{channel}/ADVBanner/CommercialsSchedule.xml, or, for a channel that explodes its days,
// one document per export group and day (Data/{group}/ADVBanner/{YYYY}/{YYYYMMDD}.xml). The
// documents are built by catalog/commsched; here the channels are chosen, the paths joined
// under the shared folder, stale files removed and failures turned into notes. Run again
// whenever commercials change (a commercial's save, a deletion from its grid) and by the
// sends that copy commercials into other channels.
//
// Also the field setter of the commercial records that the advertising update creates from a
// day's list.

#include "catalog/elements/element_records.hpp"
#include "catalog/tables/table_ref.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct WriteDetails;

// Exports the channel's schedule: "ALL" every channel of the catalog's channel list (its "ALL"
// and "CMN" entries left out) in its order and then the common channel, "CMN" the common
// channel, any other acronym that channel. One note per failed channel, in that order; a
// failure does not stop the channels after it. A channel that does not resolve gives no note
// and writes nothing.
std::vector<std::string> export_commercials_schedules(Engine& engine, std::string_view channel);

// Exports one channel's schedule (the common channel for an empty acronym) as of today. No
// note when it was written, when there is no shared folder or when the catalog has no
// commercials tables; else the one note "Programmazione dei commercial di {channel or
// Comune} non esportata: {reason}". A failure leaves the files written before it in place.
std::vector<std::string> write_commercials_schedule(Engine& engine, std::string_view channel);

// The step after a write (core/after_write.hpp): the schedules of the session's channel as
// export_commercials_schedules gives them, or of each channel the write names.
void commercials_schedule_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                                      std::vector<std::string>& notes);

// Stores the value under the field name with its ASCII letters in lower case, replacing any
// value stored under that name before: a day's list names the same field in varying case.
void set_record_field(catalog::ColumnValues& fields, std::string_view name, domain::Value value);

}  // namespace nuv::engine

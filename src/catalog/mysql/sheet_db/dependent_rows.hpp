#pragma once
// The rows other tables hold for an element, rewritten by its save inside the save's
// transaction: further artists, timeline events, segments and a commercial's scheduling
// periods. Each list keeps the element's existing rows where it can: the element's rows,
// in ID order, take the new entries in order, further entries are inserted, surplus rows
// deleted.

#include "catalog/elements/element_records.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/sheet/sheet_tables.hpp"
#include "db/db_error.hpp"
#include "db/schema.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql::sheet_db {

// The element the rows belong to.
struct RowsOwner {
    std::int64_t id = 0;
    std::string_view sql_table;       // the element table's SQL name, unquoted
    std::string_view record_channel;  // the element's channel, empty for the common channel
};

// The artists that are not blank, each without its trailing white space, into the link table
// (with the element's channel where the list has one). The link table is always stamped.
db::DbResult<void> write_artists(db::Connection& conn, const RowsOwner& owner, const sheet::ArtistList& list,
                                 std::string_view link_table, std::span<const std::string> artists, WriteTrail& trail);

// The events table, stamped when the element had or has events.
db::DbResult<void> write_events(db::Connection& conn, const RowsOwner& owner, std::string_view events_table,
                                std::span<const ElementEvent> events, WriteTrail& trail);

// A segment table and its columns, and the element table's columns.
struct SegmentTables {
    std::string_view segment_table;  // SQL name, unquoted
    std::span<const db::schema::ColumnDef> segment_columns;
    std::span<const db::schema::ColumnDef> element_columns;
};

// The segments numbered from 1 in list order; a column a segment does not name is emptied
// (texts) or reset to its default. The media files of the old segments that no new segment
// names (letter case ignored) are added to `freed`, each file once. Stamped per channel too
// when the element had or has segments.
db::DbResult<void> write_segments(db::Connection& conn, const RowsOwner& owner, const SegmentTables& tables,
                                  std::span<const ColumnValues> segments, WriteTrail& trail,
                                  std::vector<RemovedFiles>& freed);

// A commercial's scheduling periods.
db::DbResult<void> write_periods(db::Connection& conn, const RowsOwner& owner, std::string_view periods_table,
                                 std::span<const SchedulePeriod> periods);

// The texts that are not blank, in order.
std::vector<std::string> non_blank(std::span<const std::string> texts);

}  // namespace nuv::catalog::mysql::sheet_db

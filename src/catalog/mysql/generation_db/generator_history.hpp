#pragma once
// The plays the playlist generator keeps elements apart by, on the MySQL backend: the last
// row a channel aired, the transmitted and the planned plays of an element table between
// two days, and each element's latest play. Tables the database lacks and empty id lists
// give an empty answer without a statement.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/generation_records.hpp"
#include "db/result_rows.hpp"
#include "db/sql_text.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::generation_db {

// " AND (a.DT_Element>? OR (a.DT_Element=? AND a.RunTime>?))": the planned rows after the
// point, from one hour before its run time on its day (0 at the least); the empty piece
// without a day.
db::BoundSql after_condition(const AiredPoint& after);

// One record per remaining row of a history statement's result (element columns, then the
// "h_" ones), stored or streamed; the failure that ends a streamed result early.
CatalogResult<std::vector<HistoryRecord>> read_history_rows(db::Rows& rows);

// The day and run time of the channel's last transmitted row; no day without one.
CatalogResult<AiredPoint> last_transmitted(Backend& backend, std::string_view channel);

// The channel's transmitted plays of the table's elements from the first to the last day,
// joined with their elements' rows or not.
CatalogResult<std::vector<HistoryRecord>> transmitted_history(Backend& backend, std::string_view table,
                                                              std::string_view channel, const domain::Date& first,
                                                              const domain::Date& last, PlayElements elements);

// The channel's planned plays of the table's elements from the first to the last day,
// without the excluded day, rows marked in error and rows before the point. A programme's
// plays are the rows of its segments, under the programme's id and (joined) with its row.
CatalogResult<std::vector<HistoryRecord>> scheduled_history(Backend& backend, std::string_view table,
                                                            std::string_view channel, const domain::Date& first,
                                                            const domain::Date& last, const domain::Date& excluded,
                                                            const AiredPoint& after, PlayElements elements);

// The table's rows with the ids, as one flat table, in the server's order.
CatalogResult<std::vector<ElementRow>> elements_by_id(Backend& backend, std::string_view table,
                                                      std::span<const std::int64_t> ids);

// For each id the table holds: its LastPlay and its latest start among the channel's
// planned rows after the point (rows in error too, the replaced rows not) and its
// transmitted rows.
CatalogResult<std::map<std::int64_t, LastPlayInfo>> last_plays(Backend& backend, std::string_view table,
                                                               std::string_view channel,
                                                               std::span<const std::int64_t> ids,
                                                               const AiredPoint& after, const ReplacedDay& replaced);

}  // namespace nuv::catalog::mysql::generation_db

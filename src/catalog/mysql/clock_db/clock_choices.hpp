#pragma once
// The lists a clock offers beside its rows: automations, rules, the names of blocks opened
// in the channel's clocks, time-signal categories, and the categories and groups of the
// announces.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/clock_lookups.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/sql_text.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// The condition that picks the channel's rows of the table (bare name): the channel rules
// with the channel's reference for the table and the common rows where the channel uses
// them; "1=1" for every channel, "channel=''" for the common channel; an acronym that no
// channel has picks the rows of that text. The acronym is bound, never spliced.
db::BoundSql channel_filter(const Backend& backend, std::string_view channel, TableRef table);

// The column t of every row of the statement, the empty and NULL ones left out, in order.
CatalogResult<std::vector<std::string>> select_texts(db::Connection& conn, const db::BoundSql& statement);

CatalogResult<ClockChoices> clock_choices(Backend& backend, std::string_view channel);

}  // namespace nuv::catalog::mysql::clock_db

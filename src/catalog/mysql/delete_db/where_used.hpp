#pragma once
// The where-used check: before records are deleted, which of them are still referred to
// elsewhere in the catalog (placed in clocks or daily playlists, used by filters, named in
// rule lists, in template week grids, on the calendar, or referred to from the element
// tables through a lookup column, a Content or Props list or the Source column). It only
// reads, on the deletion's own connection, with a few statements whose number does not
// grow with the number of records.

#include "catalog/tables/table_ref.hpp"
#include "db/connection.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql {

class Backend;

// What kind of table the records come from: it decides what is searched.
enum class UsageKind : std::uint8_t {
    None,         // nothing
    Element,      // clock elements and daily playlists (at most 10 names a line)
    Filter,       // clock elements and the elements of other filters
    Rule,         // the rule lists of filters, clocks and templates
    Clock,        // the week grids of templates
    Template,     // calendar events
    Lookup,       // a lookup column of the scan tables
    ContentType,  // the Content lists of the scan tables
    Property,     // the Props lists of the scan tables
    Source,       // the Source column of the scan tables
};

struct UsageClass {
    UsageKind kind = UsageKind::None;
    std::string_view column;  // the referring column of Lookup; empty for the other kinds

    friend bool operator==(const UsageClass&, const UsageClass&) = default;
};

// A table searched by the column and list searches: its base name (no prefix), the key of
// its label, and the column that names one of its records in the usage text.
struct UsageScanTable {
    TableRef table;
    std::string_view caption;
    std::string_view description_column;

    friend bool operator==(const UsageScanTable&, const UsageScanTable&) = default;
};

// The label shown for each kind name ("Clock", "Playlist", "Filter", "Template",
// "Calendar events") and each scan table's caption; a key without an entry shows itself.
using UsageLabels = std::map<std::string, std::string, std::less<>>;

// Record id to its usage text, for the records in use only: lines "{label} : {names}"
// separated by line feeds, or labels joined by ',' (rule lists, Content and Props lists).
using Usages = std::map<std::int64_t, std::string>;

struct UsageQuery {
    std::span<const std::int64_t> ids;   // repeated ids are checked once
    std::string_view table_sql_name;     // "{prefix}_{table}", without backticks
    UsageClass usage_class;
    std::span<const UsageScanTable> scan_tables;  // present and holding the searched column
    const UsageLabels* labels = nullptr;
    domain::DateTime reference_time;  // daily playlists from the day before its date count
};

// The usages of the records. Nothing is sent for no ids or the class None; a search whose
// tables are missing contributes nothing. Any failed statement fails the whole check.
db::DbResult<Usages> find_usages(db::Connection& conn, const Backend& backend, const UsageQuery& query);

// Whether a stored list ("3, 5", "5;3", ";3;5;") holds the id as one of its items: spaces
// are removed and the separator is added at both ends before the id is looked for between
// two separators.
bool list_holds(std::string_view list, char separator, std::int64_t id);

}  // namespace nuv::catalog::mysql

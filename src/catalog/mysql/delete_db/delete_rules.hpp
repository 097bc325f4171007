#pragma once
// The fixed rules of deletion per catalog table: which tables may be deleted from, what the
// where-used check searches for their records, which rows of link tables go with a record
// (in order), how a record is named, and whether its media and images are reported (which
// tables are stamped per channel: core/write_trail). Nothing here touches the database.

#include "catalog/mysql/delete_db/where_used.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/sql_text.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql {

// Rows of a link table that go with a record. The condition holds "%ID%" (the record's id),
// "{table}" (the record table's SQL name) and "{p}" (the database prefix). With a parent
// table, the link rows are segments whose media and images are read before they go.
struct LinkRule {
    TableRef table;
    std::string_view condition;
    std::optional<std::string_view> parent;

    friend bool operator==(const LinkRule&, const LinkRule&) = default;
};

struct DeletePlan {
    UsageClass usage_class;
    std::span<const LinkRule> links;  // deleted in this order
    std::string_view first_name_column;
    std::string_view second_name_column;     // empty: the name has one part
    std::optional<std::string_view> list_kind;  // "Playlist" or "Compositions": the record's file is reported
    bool has_media = false;   // media columns are reported (of the segments for shows and programs)
    bool has_images = false;  // the record's metadata image is reported when no other row uses it
};

// The plan of a table; none for a table that may not be deleted from.
std::optional<DeletePlan> delete_plan(TableRef table);

// The tables searched by the column and list searches of a class; empty for the others.
std::span<const UsageScanTable> usage_scan_tables(const UsageClass& usage_class);

// The rule's condition for one record: "%ID%", then "{table}" ("{prefix}_{table}"), then
// "{p}" replaced everywhere.
std::string expand_link_condition(const LinkRule& rule, std::string_view prefix, std::string_view table,
                                  std::int64_t id);

// The same condition as the statement runs it: every quoted literal of the rule
// ('{table}', '{p}_shows_episodes') becomes a '?' bound to its expanded text, since the
// prefix is the installation's text and never spliced into a literal.
db::BoundSql bound_link_condition(const LinkRule& rule, std::string_view prefix, std::string_view table,
                                  std::int64_t id);

}  // namespace nuv::catalog::mysql

#pragma once
// A document stored as one head row and its detail rows kept by position (a composition, a
// manual playlist): the steps their saves share, run inside the caller's transaction. What
// differs between them (the head's columns, a row's values, what else a save owes) stays
// with each document.

#include "catalog/catalog_error.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "db/param.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {

// A list document's two tables, by their SQL names unquoted, and the detail column holding
// the head's ID.
struct ListTables {
    std::string_view head;
    std::string_view detail;
    std::string_view parent_column;
};

// How a head is written: the SET list and values of an update, the column list and values of
// an insert.
struct HeadWrite {
    std::string_view update_set;
    std::vector<db::Param> update_params;
    std::string_view insert_columns;
    std::vector<db::Param> insert_params;
};

// "`A`=?,`B`=?..." of the columns, in their order.
std::string set_list(std::span<const std::string_view> columns);

// The head of document `id` updated, its row locked first so that a deletion by another
// program waits (refused when the row is gone); without `id` a new head inserted. The log
// line on `channel` shows the statement as run, with its marks. Answers the head's ID.
CatalogResult<std::int64_t> write_list_head(db::Connection& conn, WriteTrail& trail, const ListTables& tables,
                                            std::string_view channel, std::optional<std::int64_t> id,
                                            const HeadWrite& head);

// The detail rows of head `id`: the stored rows reused in their order (row i overwriting the
// i-th stored row), further rows added and the stored rows beyond `count` deleted; row i's
// values, in the order of `row_set`, are `params_of(i)`.
CatalogResult<void> write_list_rows(db::Connection& conn, const ListTables& tables, std::int64_t id,
                                    std::string_view row_set, std::size_t count,
                                    const std::function<std::vector<db::Param>(std::size_t)>& params_of);

// Both tables stamped, for the document's channel and alone, and the stamps touched.
CatalogResult<void> stamp_list_tables(db::Connection& conn, WriteTrail& trail, const ListTables& tables,
                                      std::string_view channel, std::string_view updater);

}  // namespace nuv::catalog::mysql

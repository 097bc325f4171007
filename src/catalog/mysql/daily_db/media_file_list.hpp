#pragma once
// The list of every catalog record that can carry media files, for the check of the media
// folders, on the MySQL backend: one query per table, each written for the columns the
// table really has (a column it lacks becomes a constant), so that every table yields the
// same fields. Segments take their source and their channel from their programme or show.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "db/schema.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// The column of the aliased table ("t.`Title`") when the table's columns hold it (ASCII case
// folded); otherwise the constant "0" for a number and "''" for a text.
std::string column_expr(std::span<const db::schema::ColumnDef> columns, std::string_view alias,
                        std::string_view column, bool numeric);

// Without a channel, or with "ALL", every record; "CMN" or "COMMON" the common channel's;
// an acronym that channel's (through its RefChannel setting of the table, and the common
// channel's too when it uses them), "canale {} non trovato" when no channel has it. A table
// whose channel-carrying table has no Channel column is listed whole.
CatalogResult<std::vector<MediaFileRow>> media_file_list(Backend& backend, std::optional<std::string_view> channel);

// The same list from the cursor on, at most `limit` records (at least one): each table's
// statement goes on after the cursor's record, "(Filename, ID) after (name, id)" written
// for its file name index (or "ID after id" for a table without Filename), and takes no
// more records than the page still holds. A table that gives fewer than it was asked for is
// done, and the page goes on with the next table.
CatalogResult<MediaFilePage> media_file_page(Backend& backend, std::optional<std::string_view> channel,
                                             const MediaFileCursor& from, std::size_t limit);

}  // namespace nuv::catalog::mysql::daily_db

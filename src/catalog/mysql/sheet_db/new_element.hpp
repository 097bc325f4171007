#pragma once
// The starting record of a new element (Catalog::new_element on the MySQL backend): its
// channel, a new code, a universal id, the default source and the fixed defaults, kept only
// where the table has the column. Nothing is written but the code sequence's last code.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "db/schema.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {

class Backend;

// The channel whose rows of the table a channel's new elements join: its RefChannel setting
// for the table when set, else its own acronym; the empty text (the common channel) for
// "CMN" and "ALL".
std::string table_channel_of(const ChannelSelection& selection, TableRef table);

// The source a channel's setting names for new elements of the table (Source_Songs...), read
// from the channel's row; none for other tables, without a channel, for 0 and on a failed read.
std::optional<std::int64_t> source_for_table(db::Connection& conn, const Backend& backend,
                                             const ChannelSelection& selection, TableRef table);

// The folder of the media source (its Path; empty for NULL); none without the source table,
// without such a row, or on a failed read.
std::optional<std::string> source_path(db::Connection& conn, const Backend& backend, std::int64_t source_id);
// The same on a connection of its own; none also when no connection can be had.
std::optional<std::string> source_path(Backend& backend, std::int64_t source_id);

namespace sheet_db {

CatalogResult<ElementRecord> new_element(Backend& backend, const NewElementRequest& request);

// Only the values of columns the table has (names compared with ASCII case folded).
void retain_columns(ColumnValues& values, std::span<const db::schema::ColumnDef> columns);

}  // namespace sheet_db
}  // namespace nuv::catalog::mysql

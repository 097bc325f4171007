/*
 * Combines two sources for a channel's timing: the backend's channel list resolves the acronym to
 * an ID and a Type, and a query on a pooled connection reads the mode and the intro flag by that
 * ID.
 */
#include "catalog/mysql/manualpl_db/channel_timing.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"

namespace nuv::catalog::mysql::manualpl_db {

std::optional<ChannelTimeCorrection> time_correction(Backend& backend, std::string_view channel) {
    const auto selection = resolve_channel(backend.channels(), channel);
    if (!selection || !selection->channel) return std::nullopt;
    const db::Channel& resolved = *selection->channel;
    auto timing = db::with_connection(backend.pool(), [&](db::Connection& conn) -> db::DbResult<ChannelTimeCorrection> {
        ChannelTimeCorrection read;
        // Preset so that a missing row and a missing column both leave 1; only a column that is
        // found overwrites it.
        read.mode = 1;
        db::Rows rows =
            NUV_TRY(conn.query("SELECT * FROM " + table_sql_name(backend.prefix(), "channel") + " WHERE ID=?",
                               {resolved.id}));
        if (!rows.next()) return read;
        const db::ColumnRef mode = rows.column("TimeCorrectionMode");
        if (mode.found()) read.mode = db::column_i64(rows.row(), mode);
        read.truncate_intro = db::column_bool(rows.row(), "Adjustable_TruncateIntro").value_or(false);
        return read;
    });
    if (!timing) return std::nullopt;
    // Type comes from the channel list and not from the query, so it is set even when no row was
    // found.
    timing->channel_type_3 = resolved.type == 3;
    return std::move(timing).value();
}

}  // namespace nuv::catalog::mysql::manualpl_db

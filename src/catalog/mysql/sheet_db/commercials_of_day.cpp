/*
 * Reads the commercials scheduled on a day or later, for one channel or for the export group it
 * belongs to. A single connection serves the whole read: select_channels settles whose commercials
 * count, source_roots gives the folders of the sources, and a join of periods and commercials
 * gives the rows that schedule_record turns into records. The groups, the channels and the explode
 * flag settled first are returned together with the records.
 */
#include "catalog/mysql/sheet_db/commercials_of_day.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/source_roots.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nuv::catalog::mysql::sheet_db {

namespace {

// The export groups and channels of the request: a channel that explodes its days reads its
// group's commercials and the common ones, any other its own.
commsched::ExportSelection select_channels(Backend& backend, db::Connection& conn, std::string_view channel) {
    // The whole channel table is read, not just the requested row, because the groups are built
    // from the RefChannel_ExportAdv of every channel. With an empty channel name or a failed
    // query, explode stays false and no groups are built.
    bool explode = false;
    std::vector<std::pair<std::string, std::string>> references;
    if (!channel.empty()) {
        if (auto rows = conn.query("SELECT * FROM " + db::quote_ident(plain_sql_name(backend.prefix(), "channel")) +
                                   " ORDER BY ID")) {
            bool found = false;
            for (db::Row row : *rows) {
                const std::string acronym = db::column_text_or_empty(row, "Acronym");
                // The first acronym in ID order that matches, ASCII case aside, decides explode. A
                // later match cannot change it, but its row still goes into the references.
                if (!found && domain::equals_ascii_ci(acronym, channel)) {
                    found = true;
                    explode = db::column_i64(row, "Adv_ExplodeDays") != 0;
                }
                references.emplace_back(acronym, db::column_text_or_empty(row, "RefChannel_ExportAdv"));
            }
        }
    }
    std::vector<commsched::ExportGroup> groups;
    if (explode) groups = commsched::build_export_groups(references);
    return commsched::select_export_groups(explode, std::string(channel), std::move(groups));
}

// Columns under a Sched alias come from the period, the rest from its commercial. A commercial
// with two periods therefore gives two records that repeat its own fields, and sched_id, not
// commercial, tells them apart.
CommercialScheduleRecord schedule_record(const db::Row& row, const SourceRoots& roots) {
    CommercialScheduleRecord record;
    record.channel = db::column_text_or_empty(row, "Channel");
    record.days = db::column_text_or_empty(row, "SchedDays");
    record.times = std::string(domain::trim_white_space(db::column_text_or_empty(row, "SchedTimes")));
    record.group_name = db::column_text_or_empty(row, "Groupname");
    record.title = db::column_text_or_empty(row, "Title");
    record.artist = db::column_text_or_empty(row, "Artist");
    record.code = db::column_text_or_empty(row, "Code");
    record.filename = db::column_text_or_empty(row, "Filename");
    record.file_audio = db::column_text_or_empty(row, "Fileaudio");
    record.radio_file_audio = db::column_text_or_empty(row, "RadioFileaudio");
    record.source = db::column_text_or_empty(row, "Source");
    if (const auto modified = db::column_datetime(row, "ModifyDate"))
        record.modify_date = domain::format_date_time_pattern(*modified, "%d/%m/%Y %H:%M:%S");
    record.image = db::column_text_or_empty(row, "Image");
    // The column numbers start at 1: index 0 reads CopyR1, index 1 CopyR2. The size of copy_r
    // decides how many of these columns are read.
    for (std::size_t i = 0; i < record.copy_r.size(); ++i)
        record.copy_r[i] = db::column_text_or_empty(row, "CopyR" + std::to_string(i + 1));
    record.audio_channel = db::column_text_or_empty(row, "AudioChannel");
    record.audio_profile = db::column_text_or_empty(row, "AudioProfile");
    // A stored '0' and an empty profile come out alike, as empty text.
    if (record.audio_profile == "0") record.audio_profile.clear();
    // Only the lookup uses the trimmed source; record.source keeps the column's text. Where the
    // source has no folder, source_path keeps its default.
    if (const auto root = roots.find(domain::trim_white_space(record.source)); root != roots.end())
        record.source_path = root->second;
    record.sched_id = db::column_i64(row, "SchedID");
    record.commercial = db::column_i64(row, "SchedCommercial");
    record.priority = db::column_i64(row, "SchedPriority");
    record.mark_in = db::column_i64(row, "MarkIn");
    record.mark_out = db::column_i64(row, "MarkOut");
    record.volume = db::column_i64(row, "Volume");
    record.crop_l = db::column_i64(row, "CropL");
    record.crop_r = db::column_i64(row, "CropR");
    record.crop_b = db::column_i64(row, "CropB");
    record.crop_t = db::column_i64(row, "CropT");
    record.force_field = db::column_i64(row, "ForceField");
    record.ignore_mark = db::column_i64(row, "IgnoreMark");
    record.start = db::column_datetime(row, "SchedStart");
    record.end = db::column_datetime(row, "SchedEnd");
    record.media_exist = db::column_bool(row, "MediaExist").value_or(false);
    return record;
}


}  // namespace

CatalogResult<std::optional<CommercialSchedule>> read_commercial_schedule(Backend& backend,
                                                                          std::string_view channel, domain::Date day) {
    // The empty optional means a table is missing; a schedule without records means both were read
    // and no period matched.
    if (!backend.has_table("commercials_scheduling") || !backend.has_table("commercials"))
        return std::optional<CommercialSchedule>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    commsched::ExportSelection selection = select_channels(backend, *conn, channel);
    const SourceRoots roots = source_roots(backend, *conn);

    // The day and the channels are bound; a period counts when it has a playing day and
    // covers the day or begins after it.
    const std::string date = db::format_date(day);
    // The period's columns get aliases because c.* already brings the commercial's own, such as
    // ID. A Days of '0000100' passes the LIKE, '0000000' does not. For 10 May, a period of 1 to 20
    // May passes by the first date test, one that starts on 15 May by the second, and one that
    // ended on 9 May by neither.
    std::string sql =
        "SELECT c.*, s.ID AS SchedID, s.IDCommercial AS SchedCommercial, s.DateStart AS SchedStart, "
        "s.DateEnd AS SchedEnd, s.Days AS SchedDays, s.TimeList AS SchedTimes, s.Priority AS SchedPriority FROM " +
        db::quote_ident(plain_sql_name(backend.prefix(), "commercials_scheduling")) + " s INNER JOIN " +
        db::quote_ident(plain_sql_name(backend.prefix(), "commercials")) +
        " c ON s.IDCommercial=c.ID WHERE s.Days LIKE '%1%' AND ((?>=s.DateStart AND ?<=s.DateEnd) OR ?<s.DateStart)";
    // Parameters follow the order of the placeholders: the day three times for the date tests,
    // then the channels appended below.
    std::vector<db::Param> params = {date, date, date};
    const db::BoundSql channels = db::sql_in_condition("c.Channel", selection.channels);
    // Without a channel list there is no channel condition at all, and the commercials of every
    // channel are read.
    if (selection.channels) {
        sql += " AND " + channels.sql;
        for (const db::Param& param : channels.params()) params.push_back(param);
    }
    // The period's ID settles the order among equal priorities, so the same rows come back in the
    // same order each time.
    sql += " ORDER BY s.Priority, s.ID";
    db::Rows rows = NUV_TRY(conn->query(sql, params));

    // The groups and channels are moved out only here, once the condition has been built from
    // them.
    CommercialSchedule schedule{std::move(selection.groups), std::move(selection.channels), selection.explode, {}};
    for (db::Row row : rows) schedule.records.push_back(schedule_record(row, roots));
    return std::optional(std::move(schedule));
}

}  // namespace nuv::catalog::mysql::sheet_db

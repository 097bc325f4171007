/*
 * Reads split clips, automations and media sources from the backend's tables. Each reader checks
 * that its table exists and gives an empty result without it, then takes a pooled connection. They
 * differ in how a failure shows: split_clips hands a failed acquire or query up through NUV_TRY,
 * while the automation and source readers turn it into empty lists. The two readers that take a
 * channel resolve it before anything else, so a channel that cannot be resolved is an error even
 * where the table is absent.
 */
#include "catalog/mysql/sheet_db/clips_sources_automations.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/elements/media_paths.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/source_roots.hpp"
#include "catalog/split/split_artist.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <map>
#include <optional>
#include <string>

namespace nuv::catalog::mysql::sheet_db {

namespace {

// Builds a clip from one row of the clips table. Only a row with a Filename gets a file; for the
// others clip.file keeps its default and the Source is not looked at.
SplitClip split_clip(const db::Row& row, const SourceRoots& roots) {
    SplitClip clip;
    clip.code = db::column_text_or_empty(row, "Code");
    clip.artist = db::column_text_or_empty(row, "Artist");
    clip.title = db::column_text_or_empty(row, "Title");
    const std::string filename = db::column_text_or_empty(row, "Filename");
    if (!filename.empty()) {
        const std::string source = db::column_text_or_empty(row, "Source");
        // The Source is trimmed for the lookup, so padding in the column does not hide its folder.
        // A source without an entry is no error: nullopt goes to resolve_root_path instead of a
        // folder.
        const auto root = roots.find(domain::trim_white_space(source));
        clip.file = resolve_root_path(filename, root == roots.end() ? std::nullopt : std::optional(root->second));
    }
    clip.audio_channel = db::column_text_or_empty(row, "AudioChannel");
    clip.mark_in = db::column_i64(row, "MarkIn");
    clip.mark_out = db::column_i64(row, "MarkOut");
    clip.ignore_mark = db::column_i64(row, "IgnoreMark");
    clip.force_field = db::column_i64(row, "ForceField");
    clip.volume = db::column_i64(row, "Volume");
    clip.crop_left = db::column_i64(row, "CropL");
    clip.crop_right = db::column_i64(row, "CropR");
    clip.crop_bottom = db::column_i64(row, "CropB");
    clip.crop_top = db::column_i64(row, "CropT");
    return clip;
}

// The automations a condition selects, by name; none when they cannot be read.
std::vector<AutomationName> automations_where(db::Connection& conn, const std::string& table,
                                              const db::BoundSql& condition) {
    std::vector<AutomationName> found;
    // The condition's text is spliced in and its values travel as parameters. The statement has no
    // placeholder of its own, so the two stay in step.
    auto rows = conn.query("SELECT CAST(ID AS SIGNED) AS ID,Name FROM " + table + " WHERE " + condition.sql +
                               " ORDER BY Name",
                           condition.params());
    if (!rows) return found;
    for (db::Row row : *rows) found.push_back({db::column_i64(row, "ID"), db::column_text_or_empty(row, "Name")});
    return found;
}

}  // namespace

CatalogResult<std::vector<SplitClip>> split_clips(Backend& backend, std::string_view channel) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    std::vector<SplitClip> clips;
    // Besides giving the empty result, this return guards the dereferences of selection.channel
    // below.
    if (!selection.channel || !backend.has_table("clips")) return clips;
    // The reference replaces the channel, it does not add to it: channel A with RefChannel_Clip B
    // reads the rows of Channel='B' and none of its own.
    const std::string clips_channel =
        ref_setting(*selection.channel, "RefChannel_Clip").value_or(selection.channel->acronym);

    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const auto roots = source_roots(backend, *conn);
    // The channel is bound; the LIKE finds the candidates and the split Artist's own rule
    // keeps the genuine ones (an area and a label).
    db::Rows rows = NUV_TRY(conn->query("SELECT * FROM " + db::quote_ident(plain_sql_name(backend.prefix(), "clips")) +
                                            " WHERE Channel=? AND Artist LIKE '#SPLIT:%'",
                                        {clips_channel}));
    for (db::Row row : rows)
        if (split::parse_split_artist(db::column_text_or_empty(row, "Artist"))) clips.push_back(split_clip(row, roots));
    return clips;
}

// One connection serves the lists of all channels. When none can be had the lists are still made,
// each with its folder and table name but no automations, so the result keeps the same shape as
// after a good read.
std::vector<AutomationList> automations(Backend& backend) {
    std::vector<AutomationList> lists;
    if (!backend.has_table("automation")) return lists;
    auto conn = backend.pool().acquire();
    // The plain name goes into each list for the caller, the quoted one into the statements.
    const std::string sql_name = plain_sql_name(backend.prefix(), "automation");
    const std::string table = db::quote_ident(sql_name);
    const auto list_of = [&](std::string folder, const db::BoundSql& condition) {
        AutomationList list{std::move(folder), sql_name, {}};
        if (conn) list.automations = automations_where(**conn, table, condition);
        lists.push_back(std::move(list));
    };
    // The condition is dereferenced without a test, which relies on channel_condition giving one
    // whenever the selection names a channel.
    for (const db::Channel& channel : backend.channels())
        list_of(channel.acronym, *channel_condition({&channel, false}, "automation"));
    list_of("", db::BoundSql{"channel=''", {}});
    return lists;
}

CatalogResult<ChannelAutomations> channel_automations(Backend& backend, std::string_view channel) {
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    ChannelAutomations result;
    // Without a channel the acronym stays empty: both halves of the OR below then ask for
    // Channel='' and each common row still comes back once.
    const std::string acronym = selection.channel ? selection.channel->acronym : std::string();
    // Set before the table check and the query, so the flag also holds in the results returned
    // early.
    result.type_3_channel = selection.channel && selection.channel->type == 3;
    if (!backend.has_table("automation")) return result;
    auto conn = backend.pool().acquire();
    if (!conn) return result;
    auto rows = (*conn)->query("SELECT CAST(ID AS SIGNED) AS ID,Channel,Name FROM " +
                                   db::quote_ident(plain_sql_name(backend.prefix(), "automation")) +
                                   " WHERE Channel='' OR Channel=? ORDER BY Name",
                               {acronym});
    if (!rows) return result;
    for (db::Row row : *rows) {
        // Common automation 7 comes out as -7 and the channel's own 7 as 7; a caller has to drop
        // the sign to find the row again.
        const std::int64_t id = db::column_i64(row, "ID");
        // A common automation keeps apart from the channel's own one of the same number.
        result.automations.push_back({db::column_text_or_empty(row, "Channel").empty() ? -id : id, db::column_text_or_empty(row, "Name")});
    }
    return result;
}

// A missing table, a failed acquire and a failed query give the same empty list as a table without
// a matching source; the caller cannot tell them apart.
std::vector<MediaSource> media_sources(Backend& backend) {
    std::vector<MediaSource> sources;
    if (!backend.has_table("source")) return sources;
    auto conn = backend.pool().acquire();
    if (!conn) return sources;
    auto rows = (*conn)->query("SELECT ID, Name, Path FROM " + db::quote_ident(plain_sql_name(backend.prefix(), "source")) +
                               " WHERE ID>0 AND Type=0 ORDER BY ID");
    if (!rows) return sources;
    for (db::Row row : *rows) sources.push_back({db::column_i64(row, "ID"), db::column_text_or_empty(row, "Name"), db::column_text_or_empty(row, "Path")});
    return sources;
}

}  // namespace nuv::catalog::mysql::sheet_db

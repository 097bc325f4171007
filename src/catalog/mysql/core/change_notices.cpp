/*
 * Tells the desktop program which elements changed, by adding rows to table_commands.
 * write_change_notices first composes the arguments for the subjects and channels concerned, then
 * passes them in slices to insert_notices, which builds one multi-row statement per slice. It
 * opens no transaction of its own, so when a later slice fails, undoing the earlier ones is up to
 * the caller.
 */
#include "catalog/mysql/core/change_notices.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace nuv::catalog::mysql {

// The size is part of the type and is repeated in the header, so a new name needs both changed. A
// size larger than the list would leave empty names at the end, and an empty column name would
// then count as a marker column.
const std::array<std::string_view, 66> kMarkerColumns = {
    "Category",         "GroupName",         "ValidMonths",           "ValidHoursWeekly1",      "ValidHoursWeekly2",
    "ValidHoursWeekly3", "ValidHoursWeekly4", "ValidHoursWeekly5",     "ValidHoursWeekly6",      "ValidHoursWeekly7",
    "Title",            "Image",             "Source",                "Duration",               "TimeExtension",
    "ValidityFrom",     "ValidityTo",        "ID_EpgCategory",        "AgeTarget",              "CopyR1",
    "CopyR2",           "CopyR3",            "CopyR4",                "CopyR5",                 "CopyR6",
    "CopyR7",           "CopyR8",            "CopyR9",                "CopyR10",                "ID_AutomationDefault",
    "Filename",         "Fileaudio",         "RadioFileaudio",        "VideoFPS",               "ForceField",
    "KeepAspect",       "IgnoreMark",        "ExecutionMode",         "VideoAspectRatio",       "VideoWidth",
    "VideoHeight",      "MarkIn",            "MarkOut",               "Intro",                  "Outtro",
    "RefrainIn",        "RefrainOut",        "ShortMarkIn",           "ShortMarkOut",           "MixIn",
    "MixOut",           "FadeInOffset",      "FadeOutOffset",         "ShortMarkFadeInOffset",  "ShortMarkFadeOutOffset",
    "ShortMarkMixIn",   "ShortMarkMixOut",   "RefrainFadeInOffset",   "RefrainFadeOutOffset",   "RefrainMixIn",
    "RefrainMixOut",    "Volume",            "CropB",                 "CropL",                  "CropR",
    "CropT",
};

bool is_marker_column(std::string_view name) {
    return std::any_of(kMarkerColumns.begin(), kMarkerColumns.end(),
                       [&](std::string_view column) { return domain::equals_ascii_ci(column, name); });
}

namespace {

// Rows of one INSERT: a station with many channels changing thousands of elements sends a
// handful of statements, each well within the server's packet and placeholder limits.
constexpr std::size_t kNoticesPerStatement = 500;

// Two arguments give "(UTC_TIMESTAMP(),?,?),(UTC_TIMESTAMP(),?,?)" with four parameters: command,
// argument, command, argument. The span must not be empty, or the statement would end at VALUES;
// the calling loop guarantees this.
db::DbResult<void> insert_notices(db::Connection& conn, std::string_view command,
                                  std::span<const std::string> arguments) {
    std::string sql = "INSERT INTO table_commands (UpdateTime,Command,Argument) VALUES ";
    std::vector<db::Param> params;
    params.reserve(arguments.size() * 2);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        sql += i == 0 ? "(UTC_TIMESTAMP(),?,?)" : ",(UTC_TIMESTAMP(),?,?)";
        params.emplace_back(command);
        params.emplace_back(arguments[i]);
    }
    NUV_TRY(conn.execute(sql, params));
    return {};
}

}  // namespace

db::DbResult<std::uint64_t> write_change_notices(db::Connection& conn, std::span<const db::Channel> channels,
                                                  std::string_view command, std::span<const NoticeSubject> subjects) {
    std::vector<std::string> arguments;
    for (const NoticeSubject& subject : subjects) {
        const std::optional<std::string_view> setting = ref_channel_setting(subject.table);
        for (const db::Channel& channel : channels) {
            std::string reference = channel.acronym;
            if (setting) {
                if (auto ref = ref_setting(channel, *setting)) reference = std::move(*ref);
            }
            // For an element of channel "AAA", a channel "BBB" whose reference for the table is
            // "AAA" is told as well, while "CCC" without a reference is skipped. The comparison is
            // exact, case included, unlike the lookup in resolve_channel.
            if (!subject.record_channel.empty() && subject.record_channel != channel.acronym &&
                subject.record_channel != reference)
                continue;
            // The channel written is the receiver's own acronym, not its reference. Element 7 of
            // table songs for channel BBB gives "/TBL:songs" /ID:7 /CH:BBB, with the quotes around
            // the first part.
            std::string argument = "\"/TBL:";
            argument.append(subject.sql_table).append("\" /ID:").append(std::to_string(subject.id));
            argument.append(" /CH:").append(channel.acronym);
            arguments.push_back(std::move(argument));
        }
    }
    std::uint64_t written = 0;
    for (std::size_t first = 0; first < arguments.size(); first += kNoticesPerStatement) {
        // 1200 arguments go as 500, 500 and 200. Without arguments the loop does not run and the
        // answer is 0.
        const std::size_t count = std::min(kNoticesPerStatement, arguments.size() - first);
        auto inserted = insert_notices(conn, command, std::span<const std::string>(arguments).subspan(first, count));
        if (!inserted) {
            // An installation without the desktop program's tools has no table to tell.
            if (inserted.error().has_sqlstate(db::kNoSuchTable)) break;
            return fail(std::move(inserted).error());
        }
        written += count;
    }
    return written;
}

}  // namespace nuv::catalog::mysql

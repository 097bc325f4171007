/*
 * Announces a changed record by inserting one row into table_commands for each channel the change
 * concerns, and tells whether a column name belongs to a fixed list. The rows go in one at a time
 * on the caller's connection and no transaction is opened here, so what happens to rows already
 * inserted when a later one fails depends on the caller's transaction.
 */
#include "catalog/mysql/change_notices.hpp"

#include "catalog/channel_refs.hpp"
#include "db/connection.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <string>

namespace nuv::catalog::mysql {

// The size is part of the type and must follow the list: with fewer names than 66 the spare
// entries would be empty and match an empty column name.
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

db::DbResult<std::uint64_t> write_change_notices(db::Connection& conn, std::span<const db::Channel> channels,
                                                 std::string_view command, const NoticeSubject& subject) {
    // Depends on the table alone, so it is looked up once for all channels.
    const std::optional<std::string_view> setting = ref_channel_field(subject.table);
    std::uint64_t notices = 0;
    for (const db::Channel& channel : channels) {
        // The channel whose rows this one uses for the table: itself, unless its setting names
        // another.
        std::string reference = channel.acronym;
        if (setting) {
            if (auto ref = ref_setting(channel, *setting)) reference = std::move(*ref);
        }
        // A record tied to a channel concerns that channel and those that refer to it. With record
        // channel A, A is told, B is told if its reference is A, and C with neither is skipped. An
        // empty record channel concerns every channel.
        if (!subject.record_channel.empty() && subject.record_channel != channel.acronym &&
            subject.record_channel != reference)
            continue;
        // For table songs, ID 42 and channel B this gives "/TBL:songs" /ID:42 /CH:B, the quotes
        // included. The channel is the one being told, not its reference.
        std::string argument = "\"/TBL:";
        argument.append(subject.sql_table).append("\" /ID:").append(std::to_string(subject.id));
        argument.append(" /CH:").append(channel.acronym);
        auto written = conn.execute("INSERT INTO table_commands (UpdateTime,Command,Argument) VALUES (UTC_TIMESTAMP(),?,?)",
                                    {command, argument});
        if (!written) {
            // An installation without the desktop program's tools has no table to tell.
            if (written.error().has_sqlstate(db::kNoSuchTable)) break;
            // Any other error ends the call, and the count so far is not reported.
            return fail(std::move(written).error());
        }
        ++notices;
    }
    // Counts inserted rows, so a missing table gives success with 0 when the first insert meets
    // it.
    return notices;
}

}  // namespace nuv::catalog::mysql

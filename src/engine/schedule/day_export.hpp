#pragma once
// The export of a channel's day for the playout system: its playlist document and its song
// listings, written into the shared folder ({shared}/Data[/{acronym}]/Playlist/{YYYY}/
// {YYYYMMDD}.xml, .txt and _Detail.txt) after the rows of REPLACE filters are left out and
// every block row is replaced by the rows of the block it mirrors. Called after a save of the
// day, after a generation and by "export_playlists".
//
// The catalog is read per table with all the ids the day needs, so the number of statements
// of an export does not grow with its rows. The playout system may read the files at any
// moment: each is replaced by a rename, never rewritten in place.

#include "config/config_error.hpp"
#include "domain/date.hpp"
#include "domain/result.hpp"
#include "schedule/daily/daily_row.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog {
struct ChannelPlaylistSettings;
}

namespace nuv::config {
class OpenFolder;
}

namespace nuv::protocol {
struct ScheduleExportOut;
}

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The day's playlist document: {shared}/Data, the acronym when it is not empty, "Playlist",
// the year in four digits and "{YYYYMMDD}.xml". None when the acronym is not one plain folder
// name: a channel's text never leads the files out of the shared folder's own tree.
std::optional<std::filesystem::path> day_playlist_path(const std::filesystem::path& shared, std::string_view acronym,
                                                       const domain::Date& date);

// Exports the channel's day of these rows (in playlist order; not changed). `overwrite`
// replaces a document already written without asking even when the channel wants to be
// asked. Never fails: every failure is told in the result's message. Nothing is written
// without a shared folder, for no rows, after a failed catalog read or when the answer asks
// before replacing; the log tells the start and the end of every export that gets that far.
protocol::ScheduleExportOut export_day_playlist(Engine& engine, const SessionContext& context,
                                                const catalog::ChannelPlaylistSettings& settings,
                                                const domain::Date& date, std::span<const catalog::DailyRow> rows,
                                                bool overwrite);

// Writes each line followed by CR LF into the file under one name of the folder (an empty list
// gives an empty file; bytes that are no UTF-8 are written as U+FFFD). The playout system may
// read the file at any moment, so it is replaced in one rename, never rewritten in place.
config::ConfigResult<void> write_crlf_lines(const config::OpenFolder& folder, std::string_view name,
                                            std::span<const std::string> lines);

// Deletes the file under one name of the folder (a link there is removed itself); a file that
// is not there is no failure. Otherwise "{path}: {reason}".
Result<void, std::string> remove_file_if_present(const config::OpenFolder& folder, std::string_view name);

}  // namespace nuv::engine
